#!/usr/bin/env bash
# The editor end to end: qm-script and recorder-sim as separate programs in a
# fresh directory.  The operator downloads the recorder's settings, edits
# them on the editor's panels and sends them; the recorder's command log
# (--log) and its state (--dump) show what arrived.
# Usage: editor_panels_e2e.sh QM_SCRIPT RECORDER_SIM CASE
set -u
[ -n "${QM_E2E_TRACE:-}" ] && set -x
qm=$1
sim=$2
case=$3
. "$(dirname "$0")/e2e_common.sh"

fail() { echo "FAIL ($case): $*"; for f in out.txt err.txt sent.txt; do [ -f $f ] && { echo "-- $f:"; cat $f; }; done; exit 1; }

# Computation channel 31 starts off, without an equation.
printf '%b' 'SO31,OFF\r\nEN\r\n' >start.RNG
start_recorder --baud 0 --computation --settings start.RNG --log sim.log --dump after.txt

# Settings menu (5), edit the recorder's settings (2): the download, then the
# editor on its range panel.  The edits end with the exit entry (1024);
# then send from the transfer panel (2), close the progress panel (0), leave
# the settings menu (4) and the program (7).
case $case in
  computation-chart-header)
    edits='menu 257\nset 1 on\nevent 1\nset 4 01+02\nevent 4\nset 2 -100.5\nevent 2\nset 8 C\nevent 8\n'
    edits+='set 6 10\nevent 6\nevent 17\nset 2 2.5\nevent 2\nevent 30\n'
    edits+='menu 515\nset 0 300\nevent 0\n'
    edits+='menu 513\nset 0 NEW HEADER ONE\nevent 0\n' ;;
  header-only)
    edits='menu 513\nset 1 ONLY THE SECOND HEADER\n' ;;
  *) fail "unknown case" ;;
esac
printf '%b' "event 5\nevent 2\n${edits}menu 1024\nevent 2\nevent 0\nevent 4\nevent 7\n" | "$qm" >out.txt 2>err.txt
status=$?
stop_recorder
[ $status -eq 0 ] || fail "qm-script ended with status $status"
grep -q '^list 23.1 insert' out.txt && fail "the recorder refused a command"
grep -q '^message' out.txt && fail "a message was shown"

# What was sent: the lines after the last listing command of the download,
# without the status requests between them.
awk '/^L[A-Z]/ { sent = ""; next } /^STATUS$/ { next } { sent = sent $0 "\n" } END { printf "%s", sent }' sim.log >sent.txt
has() { grep -qxF "$1" "$2" || fail "$2 lacks: $1"; }
lacks() { grep -q "$1" "$2" && fail "$2 holds: $(grep "$1" "$2" | head -1)"; return 0; }

case $case in
  computation-chart-header)
    # Span -100.5 .. 200 with one decimal: -1005 .. 2000.
    has 'SO31,ON,01+02,-1005,2000,1,C' sent.txt
    has 'SZ31,10,100' sent.txt
    has 'SK03,2.5000' sent.txt
    has 'SC300' sent.txt
    has 'SH1,NEW HEADER ONE' sent.txt
    # Only what changed goes out: no other computation channel, constant or
    # header.
    lacks '^SO3[2-9]\|^SO[4-6]' sent.txt
    lacks '^SK0[124-9]\|^SK[1-3]' sent.txt
    lacks '^SH[2-5]' sent.txt
    has 'SO31,ON,01+02,-1005,2000,1,C' after.txt
    has 'SZ31,10,100' after.txt
    has 'SC300' after.txt
    has 'SH1,NEW HEADER ONE' after.txt ;;
  header-only)
    has 'SH2,ONLY THE SECOND HEADER' sent.txt
    lacks '^SH[134-5]\|^SO\|^SR\|^SK\|^SZ' sent.txt
    has 'SH2,ONLY THE SECOND HEADER' after.txt
    has 'SH1,HEADER 1' after.txt ;;
esac
echo "ok ($case)"
