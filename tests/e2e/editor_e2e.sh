#!/usr/bin/env bash
# The settings editor end to end, against recorder-sim:
# - edit-and-send: qm-script downloads the recorder's settings (Settings,
#   Edit the recorder's settings), the operator changes the right span and
#   the first alarm's setpoint of channel 3 (60mV, 2 decimals) and sends;
#   the recorder then receives the lines only-changed sending always sends
#   and exactly channel 3's lines, with 1.15 written as 115.
# - terminal: qm in tmux at 80x24: the range panel under its menu bar, the
#   range ring stepped with an arrow key, a refused span's message, the
#   alarm popup opened and closed, and the range ring going round at its
#   ends (Left on its first item reaches the last range that can be had).
# Usage: editor_e2e.sh CASE PROGRAM RECORDER_SIM (PROGRAM: qm-script, or qm)
set -u
case=$1
qm=$2
sim=$3
socket="qm-editor-$$"
tmux="tmux -L $socket"
. "$(dirname "$0")/e2e_common.sh"
touch out.txt err.txt sim.log

fail() { echo "FAIL ($case): $*"; echo "-- stdout:"; cat out.txt; echo "-- stderr:"; cat err.txt; echo "-- log:"; cat sim.log; exit 1; }

printf 'SR03,VOLT,60mV,-6000,6000\r\nSA03,1,ON,H,1000,ON,S03\r\nEN\r\n' >start.RNG
start_recorder --baud 0 --log sim.log --settings start.RNG

# A wait until the screen shows a text (20 s at most).
await() {
  for _ in $(seq 200); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  screen >out.txt
  fail "the screen never showed '$1'"
}
keys() { $tmux send-keys -t qm "$@"; }

if [ "$case" = terminal ]; then
  # No status line, so the pane is the whole 80x24 window.
  printf 'set -g status off\nset -g default-terminal tmux-256color\n' >tmux.conf
  $tmux -f tmux.conf new-session -d -x 80 -y 24 -s qm "'$qm' 2>err.txt" || fail "no tmux session"
  await "Choose a function"
  keys Tab Tab Tab Tab Tab Enter            # Settings
  await "Choose what to do with the settings"
  keys Tab Tab Enter                        # Edit the recorder's settings
  await "Channel ranges"
  screen | head -1 | grep -q "Channels.*Computation.*Recorder.*User tables.*Exit editor" ||
    { screen >out.txt; fail "no menu bar above the range panel"; }
  [ "$(screen | wc -l)" -le 24 ] || fail "more than 24 rows"
  await "TYPE-J"                            # channel 1 of the emulator
  keys Tab Right                            # the range ring, one step up
  await "TYPE-T"
  keys Tab 5000 Enter                       # left span, outside -328 .. 752 (Fahrenheit)
  await "The left span must be between -328 and 752"
  keys Enter
  await "-328.0"
  keys M-a                                  # Alarms (its marked letter presses it)
  await "Level 6"
  keys Escape                               # Close, the popup's one way out
  for _ in $(seq 100); do screen | grep -q "Level 6" || break; sleep 0.1; done
  screen | grep -q "Level 6" && { screen >out.txt; fail "the alarm popup stayed"; }
  screen | grep -q "Channel ranges" || { screen >out.txt; fail "the range panel went away"; }
  # The range ring goes round: channel 2 (TYPE-T) stepped down to the first
  # item, then Left once more reaches the last, RRJC (channel 1 is an
  # unscaled thermocouple, and the recorder has user tables), and Right
  # on it the first again.
  keys M-l 0 2 Enter                        # the channel list: show channel 2
  await "Channel 02"
  keys Tab                                  # the range ring
  for _ in $(seq 15); do keys Left; done
  await "DI VOLT"
  keys Left
  await "RRJC"
  screen | grep -q "Reference ch  1 " || { screen >out.txt; fail "RRJC without channel 1 as its reference"; }
  keys Right
  await "DI VOLT"
  echo "ok ($case)"
  exit 0
fi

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

# What reached the recorder after its listing: the lines only-changed
# sending always sends (chart speeds, system, title, interval), exactly
# channel 3's lines, and the display command last.
sed -n '/^LF01,30$/,$p' sim.log | grep -v -x -e STATUS -e LF01,30 >sent.txt
grep -E '^(SR|SA|WC|SV|SB|SF|ST|SZ|SP|SO)[0-9][0-9],' sent.txt >channels.txt
cat >expected.txt <<'SENT'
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
SENT
diff expected.txt channels.txt >diff.txt || { cat diff.txt; fail "the recorder received other channel lines"; }
for head in SC SE SS SGTITLE SI; do
  [ "$(grep -c "^$head" sent.txt)" -eq 1 ] || fail "no single $head line"
done
[ "$(wc -l <sent.txt)" -eq 20 ] || fail "$(wc -l <sent.txt) lines sent, expected 20"
[ "$(tail -1 sent.txt)" = ";LD0" ] || fail "the send did not end with the display command"
echo "ok ($case)"
