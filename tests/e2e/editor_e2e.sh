#!/usr/bin/env bash
# The settings editor end to end: qm-script downloads recorder-sim's
# settings (Settings, Edit the recorder's settings), the operator changes the
# right span and the first alarm's setpoint of channel 3 (60mV, 2 decimals)
# and sends; the recorder then receives the lines only-changed sending always
# sends and exactly channel 3's lines, with 1.15 written as 115.
# Usage: editor_e2e.sh QM_SCRIPT RECORDER_SIM
set -u
qm=$1
sim=$2
simpid=
work=$(mktemp -d)
trap '[ -n "$simpid" ] && kill "$simpid" 2>/dev/null; wait; rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; echo "-- stdout:"; cat out.txt; echo "-- stderr:"; cat err.txt; echo "-- log:"; cat sim.log; exit 1; }

printf 'SR03,VOLT,60mV,-6000,6000\r\nSA03,1,ON,H,1000,ON,S03\r\nEN\r\n' >start.RNG
"$sim" --baud 0 --log sim.log --settings start.RNG 2>sim.err &
simpid=$!
for _ in $(seq 100); do [ -L COM2 ] && break; sleep 0.05; done
[ -L COM2 ] || { cat sim.err; echo "FAIL: recorder-sim made no COM2"; exit 1; }

cat >script.txt <<'SCRIPT'
event 5                 # Settings
event 2                 # Edit the recorder's settings: download, then the editor
expect open 26
set 0 03                # show channel 3
event 0
expect set 26.4 = "60.00"
set 4 1.15              # right span
event 4
event 21                # its alarms
expect open 28
set 1 1.15              # level 1 setpoint
event 1
event 24
menu 1024               # leave the editor
expect open 34
event 2                 # send to the recorder
event 0                 # close the progress panel
event 4                 # leave the settings menu
event 7                 # Exit
SCRIPT
"$qm" <script.txt >out.txt 2>err.txt
status=$?
[ $status -eq 0 ] || fail "status $status, expected 0"
grep -q '^message' out.txt && fail "a message was shown"

# What reached the recorder after its listing, status requests left out.
sed -n '/^LF01,30$/,$p' sim.log | grep -v -x -e STATUS -e LF01,30 >sent.txt
cat >expected.txt <<'SENT'
SC20
SE120,10min
SSTREND,PRINT,AUTO
SGTITLE,QM RECORDER EMULATOR
SI01min,05min,10min,OFF,26/12/01,08:00:00
SR03,VOLT,60mV,-6000,115
SA03,1,ON,H,115,ON,S03
SA03,2,OFF
SA03,3,OFF
SA03,4,OFF
SA03,5,OFF
SA03,6,OFF
WC03,ON
SV03,ON
SB03,OFF
SF03,ON,OFF
ST03,TAG03
SZ03,0,100
SP03,OFF
;LD0
SENT
diff expected.txt sent.txt >diff.txt || { cat diff.txt; fail "the recorder received other lines"; }
echo "ok (edit-and-send)"
