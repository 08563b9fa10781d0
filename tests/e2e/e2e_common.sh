# The opening the end-to-end scripts share, sourced by them once they have
# set qm and sim (the programs) and, for a run of qm in tmux, socket (the
# tmux server's name):
# - a fresh work directory as the current directory, removed at the end
#   with recorder-sim stopped and the tmux server ended first;
# - start_recorder OPTIONS... starts recorder-sim with those options (its
#   messages in sim.err) and waits up to 5 s for its link file COM2;
#   stop_recorder stops it and waits for it (so its --dump file is written);
# - with link=tcp (set by the sourcing script, e.g. from an argument; pty
#   when unset) start_recorder starts recorder-sim on a free TCP port of
#   loopback instead, as a serial device server, waits for it to tell the
#   port, and sets qm_options to the option that maps COM2 there; with
#   link=gpib-tcp it does the same for a LAN GPIB adapter (--gpib, GPIB0)
#   and writes a qm.cfg that chooses GPIB (the defaults otherwise);
# - run_script [OPTIONS...] runs qm-script (qm) with qm_options and those
#   options on script.txt, its transcript in out.txt and its messages in
#   err.txt, for at most 100 s; a status other than 0 fails;
#   run_script_on_full_disk BYTES does the same (with qm_options) on a disk
#   that fills up: every file qm-script writes
#   is limited to BYTES (a write past the limit puts in what fits and fails;
#   SIGXFSZ at its default, as under an operator's ulimit -f, so the program
#   must not be ended by it), its transcript and messages both reach out.txt
#   through a pipe, which is not limited; recording_script 'MM-DD-YYYY HH:MM:SS'
#   NAME SECONDS writes a script.txt that records from that virtual time, 60
#   readings a file, into the data file NAME (the one started then) for
#   SECONDS, then stops, leaves acquisition and exits;
# - for tmux: start_qm runs qm at 80x24 (no status line, so the pane is the
#   whole window; "qm ended with N" shown when it ends), screen prints what
#   it shows, wait_for and wait_gone wait up to 30 s for a text to appear
#   or go, click TEXT clicks on the middle of a text shown (an X10 mouse
#   report).
# The sourcing script defines fail, which these call when something does
# not come.
simpid=
link=${link:-pty}
qm_options=()
work=$(mktemp -d)
e2e_cleanup() {
  [ -n "${socket:-}" ] && tmux -L "$socket" kill-server 2>/dev/null
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null
  wait
  rm -rf "$work"
}
trap e2e_cleanup EXIT
cd "$work" || exit 1

start_recorder() {
  rm -f COM2
  case $link in
    pty)
      "$sim" "$@" 2>sim.err &
      simpid=$!
      for _ in $(seq 100); do [ -L COM2 ] && return 0; sleep 0.05; done
      cat sim.err
      fail "recorder-sim made no COM2"
      ;;
    tcp | gpib-tcp)
      local name=COM2 gpib=()
      if [ $link = gpib-tcp ]; then
        name=GPIB0 gpib=(--gpib)
        # The defaults of a first start, with interface 1 (GPIB).
        python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("<8h8h6hd",
          1, 5, 8, 1, 0, 2, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 200, 0, 0, 150, 0, 1, 2.0))' >qm.cfg
      fi
      "$sim" --tcp 0 "${gpib[@]}" "$@" 2>sim.err &
      simpid=$!
      local endpoint=
      for _ in $(seq 100); do
        endpoint=$(sed -n 's/^recorder-sim: listening on \([^ ]*\) .*/\1/p' sim.err)
        [ -n "$endpoint" ] && break
        sleep 0.05
      done
      [ -n "$endpoint" ] || { cat sim.err; fail "recorder-sim told no TCP port"; }
      qm_options=(--port "$name=$endpoint")
      ;;
    *) fail "unknown link $link" ;;
  esac
}

stop_recorder() {
  kill "$simpid"
  wait "$simpid"
  simpid=
}

recording_script() {
  cat >script.txt <<S
clock $1
event 3
event 121
set 1 60
event 1
event 0
choose $2
wait $3
event 121
event 0
event 1
event 122
event 7
S
}

run_script() {
  timeout 100 "$qm" "${qm_options[@]}" "$@" <script.txt >out.txt 2>err.txt
  status=$?
  [ $status -eq 0 ] || fail "qm-script status $status"
}

run_script_on_full_disk() {
  : >err.txt
  (exec env --default-signal=XFSZ prlimit --fsize="$1" timeout 100 "$qm" "${qm_options[@]}" <script.txt 2>&1) |
    cat >out.txt
  status=${PIPESTATUS[0]}
  [ $status -eq 0 ] || fail "qm-script status $status"
}

start_qm() {
  printf 'set -g status off\nset -g default-terminal tmux-256color\n' >tmux.conf
  tmux -L "$socket" -f tmux.conf new-session -d -s qm -c "$work" -x 80 -y 24 \
    "env LANG=C.UTF-8 '$qm'; echo \"qm ended with \$?\"; sleep 60"
}

screen() { tmux -L "$socket" capture-pane -p -t qm; }

wait_for() {
  for _ in $(seq 300); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  fail "never shown: $1"
}

wait_gone() {
  for _ in $(seq 300); do screen | grep -qF -- "$1" || return 0; sleep 0.1; done
  fail "still shown: $1"
}

click() {
  local at row col
  at=$(screen | awk -v t="$1" '{ i = index($0, t); if (i) { print NR - 1, i - 1; exit } }')
  [ -n "$at" ] || fail "no '$1' to click on"
  read -r row col <<<"$at"
  col=$((col + ${#1} / 2))
  tmux -L "$socket" send-keys -t qm -H 1b 5b 4d 20 "$(printf %02x $((col + 33)))" "$(printf %02x $((row + 33)))" \
    1b 5b 4d 23 "$(printf %02x $((col + 33)))" "$(printf %02x $((row + 33)))"
  sleep 0.3  # the next click is no double click
}
