#!/usr/bin/env bash
# qm on a terminal (tmux) that goes away: the tmux server ends, so qm's
# terminal hangs up.  qm must end as Exit does, soon and by itself: qm.cfg
# written, and a data file being recorded closed with whole lines.
# Usage: terminal_gone_tmux.sh QM RECORDER_SIM CASE   (CASE: main-panel, recording)
set -u
qm=$1
sim=$2
case=$3
socket="qm-gone-$$"
. "$(dirname "$0")/e2e_common.sh"

fail() { echo "FAIL ($case): $*"; echo "-- screen:"; screen 2>/dev/null; exit 1; }
keys() { tmux -L "$socket" send-keys -t qm "$@"; sleep 0.2; }

# qm as the pane's own process (the session leader the hang-up goes to), its
# process number in qm.pid.
printf 'set -g status off\nset -g default-terminal tmux-256color\n' >tmux.conf
tmux -L "$socket" -f tmux.conf new-session -d -s qm -c "$work" -x 80 -y 24 \
  "echo \$\$ >qm.pid; exec env LANG=C.UTF-8 '$qm'"

# Ends the terminal and waits up to 10 s for qm to end by itself.
hang_up() {
  local pid
  pid=$(cat qm.pid)
  tmux -L "$socket" kill-server
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill "$pid"
  fail "qm did not end within 10 s of its terminal going away"
}

case $case in
  main-panel)
    wait_for "Recorder Operator Program"
    hang_up
    [ "$(stat -c %s qm.cfg 2>/dev/null)" = 52 ] || fail "qm.cfg was not written"
    ;;
  recording)
    start_recorder --baud 0
    wait_for "Recorder Operator Program"
    keys Down Down Down Enter
    wait_for "Leave acquisition"
    keys s
    wait_for "Samples per file"
    keys M-f
    wait_for "Data Acquisition File Location"
    keys Enter
    wait_gone "Samples per file"
    data=$(ls ./*.PRN 2>/dev/null | head -1)
    [ -n "$data" ] || fail "no data file was started"
    # The header and two readings are on the disk, then the terminal goes.
    for _ in $(seq 100); do [ "$(wc -l <"$data")" -ge 3 ] && break; sleep 0.1; done
    [ "$(wc -l <"$data")" -ge 3 ] || fail "no readings were written"
    hang_up
    [ "$(stat -c %s qm.cfg 2>/dev/null)" = 52 ] || fail "qm.cfg was not written"
    head -1 "$data" | grep -q '^"Date","Time",1,' || fail "the data file lost its header"
    [ "$(tail -c 2 "$data" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "the data file does not end with a whole line"
    if grep -qv $'\r$' "$data"; then fail "a line of the data file is cut"; fi
    ;;
  *)
    fail "unknown case"
    ;;
esac
echo "ok"
