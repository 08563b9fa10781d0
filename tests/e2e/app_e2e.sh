#!/usr/bin/env bash
# Runs qm-script in a fresh temporary directory for one case and checks its
# transcript, standard output and exit status.
# Usage: app_e2e.sh QM_SCRIPT CASE
set -u
qm=$1
case=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
    ;;
  *) fail "unknown case" ;;
esac
echo "ok ($case)"
