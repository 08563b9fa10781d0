#!/usr/bin/env bash
# Runs qm-script in a fresh temporary directory for one case and checks its
# transcript, standard output and exit status.
# Usage: app_e2e.sh QM_SCRIPT CASE [RECORDER_SIM]
set -u
qm=$1
case=$2
sim=${3:-}
simpid=
work=$(mktemp -d)
trap '[ -n "$simpid" ] && kill "$simpid" 2>/dev/null; wait; rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL ($case): $*"; echo "-- stdout:"; cat out.txt; echo "-- stderr:"; cat err.txt; exit 1; }

case $case in
  about)
    printf 'event 0\nexpect open 35\nevent 12\nexpect close 35\nevent 7\n' | "$qm" >out.txt 2>err.txt
    status=$?
    [ $status -eq 0 ] || fail "status $status, expected 0"
    grep -qx 'open 35' out.txt || fail "About was not opened"
    grep -qx 'close 35' out.txt || fail "About was not closed"
    [ -s err.txt ] && fail "unexpected standard error"
    ;;
  broken-resource)
    printf 'panel 0 "Main" size 90x12\nend\n' >VUVOR.UIR
    "$qm" </dev/null >out.txt 2>err.txt
    status=$?
    [ $status -eq 1 ] || fail "status $status, expected 1"
    grep -qx 'Error in reading VUVOR.UIR' out.txt || fail "no 'Error in reading VUVOR.UIR'"
    ;;
  script-fault)
    printf 'event 0\nevent 99\n' | "$qm" >out.txt 2>err.txt
    status=$?
    [ $status -eq 2 ] || fail "status $status, expected 2"
    grep -qx 'qm-script: script line 2: panel 35 has no control 99' err.txt || fail "no precise fault"
    # The program left About and the main panel by their ways out, saving
    # nothing: Exit's qm.cfg is not written.
    tr '\n' '|' <out.txt | grep -qF 'popdown 35|close 35|' || fail "About was not left"
    [ -e qm.cfg ] && fail "qm.cfg was written after the fault"
    ;;
  link-to-recorder)
    # With the emulator on COM2 (the default port) the channel display
    # choice opens the link, asks the recorder's status, shows its menu
    # (left with its Return button, 2) and closes the link again.
    "$sim" --baud 0 --log sim.log 2>sim.err &
    simpid=$!
    for _ in $(seq 100); do [ -L COM2 ] && break; sleep 0.05; done
    [ -L COM2 ] || { cat sim.err; fail "recorder-sim made no COM2"; }
    printf 'event 4\nexpect popup 11\nevent 2\nevent 0\nexpect open 35\nevent 12\nevent 7\n' | "$qm" >out.txt 2>err.txt
    status=$?
    [ $status -eq 0 ] || fail "status $status, expected 0"
    grep -q '^message' out.txt && fail "a message was shown"
    grep -qx 'STATUS' sim.log || { cat sim.log; fail "the recorder was not asked for its status"; }
    # The link was closed: the port can be opened again at once.
    printf 'event 4\nevent 2\nevent 7\n' | "$qm" >out.txt 2>err.txt
    status=$?
    [ $status -eq 0 ] || fail "second run: status $status, expected 0"
    grep -q '^message' out.txt && fail "the second run showed a message"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok ($case)"
