#!/usr/bin/env bash
# The link trace of the programs: qm-script --trace against recorder-sim on
# its pty, a second run appending to the same file, no file at all without
# --trace, and a --trace file the programs refuse (status 73 before they
# start, nothing written).
# Usage: trace_e2e.sh QM_SCRIPT RECORDER_SIM QM CASE
set -u
qm=$1
sim=$2
qm_terminal=$3
case=$4
fail() {
  echo "FAIL ($case): $*"
  for f in out.txt err.txt trace.txt sim.log; do [ -f "$f" ] && { echo "-- $f:"; cat "$f"; }; done
  exit 1
}
source "$(dirname "$0")/e2e_common.sh"

stamp='[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\.[0-9][0-9][0-9]'
# The channel display opens the link, shows its menu, and Return (2) leaves.
printf 'event 4\nexpect popup 11\nevent 2\nevent 7\n' >script.txt

case $case in
  rs232-exchange)
    start_recorder --baud 0 --log sim.log
    run_script --trace trace.txt
    timeout 100 "$qm" --trace=trace.txt <script.txt >out.txt 2>err.txt || fail "second run: status $?"
    [ -s err.txt ] && fail "unexpected standard error"
    [ "$(grep -c '^# qm-script [0-9.]* link trace, started [0-9-]* [0-9:]*$' trace.txt)" = 2 ] ||
      fail "not two head lines"
    # Each run: open, the status request and its reply, close.
    body=$(grep -v '^#' trace.txt | sed "s/^$stamp //" | tr '\n' '|')
    want='open COM2 9600 8N1|write ";\x1BS"|read "ER0"|close|'
    [ "$body" = "$want$want" ] || fail "trace body: $body"
    [ "$(grep -vc "^# \|^$stamp " trace.txt)" = 0 ] || fail "a line without its time stamp"
    [ "$(grep -c '^STATUS$' sim.log)" = 2 ] || fail "the recorder was not asked twice"
    ;;
  off-by-default)
    start_recorder --baud 0
    run_script
    left=$(ls -A | grep -vx 'COM2\|qm.cfg\|script.txt\|out.txt\|err.txt\|sim.err')
    [ -z "$left" ] || fail "files left without --trace: $left"
    ;;
  refused-files)
    echo "the operator's notes" >notes.txt
    ln -s notes.txt link.txt
    mkfifo fifo
    for program in "$qm" "$qm_terminal"; do
      name=$(basename "$program")
      for target in link.txt fifo missing/trace.txt; do
        timeout 10 "$program" --trace "$target" <script.txt >out.txt 2>err.txt
        status=$?
        [ $status -eq 73 ] || fail "$name --trace $target: status $status, expected 73"
        grep -q "^$name: cannot write the trace $target: " err.txt || fail "$name --trace $target: no message"
        [ -s out.txt ] && fail "$name --trace $target: the program started"
        [ -e qm.cfg ] && fail "$name --trace $target: qm.cfg was written"
      done
    done
    [ "$(cat notes.txt)" = "the operator's notes" ] || fail "the file behind the link was changed"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok ($case)"
