#!/usr/bin/env bash
# qm itself on an 80x24 terminal (tmux) against recorder-sim at 4800 baud:
# the settings menu, the progress panel while a setting file is sent, the
# list of the commands the recorder refused, the comparison of what was sent
# with the recorder, Esc on each, and the wait panel while the recorder
# lists its settings.
# Usage: settings_tmux.sh QM RECORDER_SIM
set -u
qm=$1
sim=$2
socket="qm-settings-$$"
. "$(dirname "$0")/e2e_common.sh"

fail() { echo "FAIL: $*"; echo "-- screen:"; screen; exit 1; }

# A file of 120 lines, six of which the recorder refuses.
{
  for ch in 01 02 03 04 05 06 07 08 09 10 01 02 03 04 05 06 07 08 09 10; do
    printf 'SR%s,VOLT,2V,-20000,20000\r\nWC%s,OFF\r\nSV%s,OFF\r\nSB%s,OFF\r\nSF%s,ON,OFF\r\nSZ%s,0,100\r\n' \
      $ch $ch $ch $ch $ch $ch
  done
  printf 'EN\r\n'
} >SEND.RNG
start_recorder --baud 4800 --channels 10 --reject SR03 --reject SB07 --reject SZ10
start_qm

wait_for "Recorder Operator Program"
click "Settings"
wait_for "Choose what to do with the settings"
# Esc returns from the settings menu, and the bottom line says so.
screen | tail -1 | grep -qF "Esc Return" || fail "the hint line does not offer Esc"
tmux -L "$socket" send-keys -t qm Escape
wait_gone "Choose what to do with the settings"
click "Settings"
wait_for "Choose what to do with the settings"
click "Send a setting file"
wait_for "SEND.RNG"
tmux -L "$socket" send-keys -t qm -l SEND.RNG
tmux -L "$socket" send-keys -t qm Enter
# The progress panel is drawn while the lines go out: an indicator below
# 100 with a refused command already listed.
seen=
for _ in $(seq 300); do
  s=$(screen)
  if grep -q 'Sent .* [1-9][0-9]\? ' <<<"$s" && grep -qF 'Range Channel 03' <<<"$s"; then
    seen=yes
    break
  fi
  grep -q 'Sent .* 100 ' <<<"$s" && break
  sleep 0.05
done
[ -n "$seen" ] || fail "the progress panel was not seen during the send"
wait_for "Sent ████████████ 100"
s=$(screen)
for item in "Zone 10" "Interpolation 07" "Range Channel 03"; do
  grep -qF "$item" <<<"$s" || fail "refused command not listed: $item"
done
# Newest first.
[ "$(grep -o 'Zone 10\|Interpolation 07\|Range Channel 03' <<<"$s" | tr '\n' ,)" = \
  "Zone 10,Interpolation 07,Range Channel 03,Zone 10,Interpolation 07,Range Channel 03," ] ||
  fail "the refused commands are not listed newest first"
# Once the transfer has ended, its letter compares what was sent with the
# recorder, on a panel of its own that Esc closes.  Of the refused commands
# only SR03 leaves the recorder holding something else: it already held
# what SB07 and SZ10 would have set.
tmux -L "$socket" send-keys -t qm m
wait_for "Channel 03 input: sent VOLT 2V, recorder RTD Pt100:1"
s=$(screen)
for item in "Channel 03 span: sent -2.0000 .. 2.0000, recorder 0.0 .. 200.0" \
  "The settings sent: 2 of 80 items differ from the recorder"; do
  grep -qF "$item" <<<"$s" || fail "not compared: $item"
done
grep -q "Channel 07\|Channel 10" <<<"$s" && fail "a channel the recorder holds as sent is listed"
screen | tail -1 | grep -qF "Esc Close" || fail "the comparison's hint line does not offer Esc to close"
tmux -L "$socket" send-keys -t qm Escape
wait_gone "Channel 03 input: sent"
# Once the transfer has ended, Esc presses Close.
screen | tail -1 | grep -qF "Esc Close" || fail "the hint line does not offer Esc to close"
tmux -L "$socket" send-keys -t qm Escape
wait_for "Choose what to do with the settings"
# While the recorder lists its settings for a save, the wait panel is up.
click "Save recorder settings"
wait_for "Select file to save setting to"
tmux -L "$socket" send-keys -t qm -l SAVED
tmux -L "$socket" send-keys -t qm Enter
wait_for "Transferring settings, please wait"
wait_gone "Transferring settings, please wait"
[ "$(tail -c 4 SAVED.RNG)" = "$(printf 'EN\r\n')" ] || fail "SAVED.RNG does not end with EN"
click "Return"
wait_for "Recorder Operator Program"
click "Exit"
wait_for "qm ended with 0"
echo "ok"
