#!/usr/bin/env bash
# qm itself on an 80x24 terminal (tmux) against recorder-sim at 9600 baud:
# the keys that are the same everywhere.  Esc stops a card read-out part
# way (the file keeps its whole samples, the rest of the reply is read away
# so the next read-out gets its own), Ctrl-C stops a send of a setting file
# before its next command, Enter on the card's file list reads the file
# out as its hint says, the channel display's popups are left without
# sending, a focused empty list shows its focus, the sending
# panel's Close has its letter, Ctrl-C leaves a panel and, on the main
# panel, ends qm; every bottom line fits the 80 columns.
# Usage: keys_tmux.sh QM RECORDER_SIM
set -u
qm=$1
sim=$2
socket="qm-keys-$$"
. "$(dirname "$0")/e2e_common.sh"

fail() { echo "FAIL: $*"; echo "-- screen:"; screen; exit 1; }
keys() { tmux -L "$socket" send-keys -t qm "$@"; }
# The bottom line ends inside the screen: its last cell is blank, so no
# hint runs into the edge.
hints_fit() {
  local cells
  cells=$(screen | tail -1 | python3 -c 'import sys; print(len(sys.stdin.buffer.read().decode().rstrip("\n")))')
  [ "$cells" -le 79 ] || fail "the bottom line runs to the edge ($cells cells)"
}

# SLOW: 100 samples of 5 channels, some 14 s at 9600 baud; ONE: 2 samples.
printf 'title KEYCARD\nfile SLOW 100 1-5\nfile ONE 2 1-2\n' >card.txt
# 1000 commands, none refused: some seconds of statuses at 9600 baud.
{
  for _ in $(seq 100); do
    for ch in 01 02 03 04 05 06 07 08 09 10; do printf 'WC%s,OFF\r\n' $ch; done
  done
  printf 'EN\r\n'
} >SEND.RNG
start_recorder --baud 9600 --channels 10 --card card.txt --log sim.log
start_qm

wait_for "Recorder Operator Program"
hints_fit
click "Memory"
wait_for "Choose what to do with the memory or IC card"
click "Read out a card file to a file"
wait_for "KEYCARD"
# The focus is on the list of files: Enter reads the selected one out.
screen | tail -1 | grep -qF "Enter Read out" || fail "the list's hint does not say what Enter does"
screen | tail -1 | grep -qF "Esc Close" || fail "the hint line does not offer Esc"
hints_fit
# The last channel by its letter: 5; then back round to the list.
keys a
keys -l 5
keys Enter Tab Tab Tab
screen | tail -1 | grep -qF "Enter Read out" || fail "the focus is not back on the list"
keys Enter
wait_for "SLOW.PRN"
keys Enter
wait_for "Esc or Ctrl-C stops the read-out"
screen | tail -1 | grep -qF "Esc or Ctrl-C stops" || fail "the bottom line does not say how to stop"
# Esc once a tenth has come: what is left is read away, the popup says so.
for _ in $(seq 300); do
  grep -q 'Done .* [1-9][0-9] ' <<<"$(screen)" && break
  sleep 0.05
done
keys Escape
wait_for "Stopped: reading the rest of the reply"
screen | tail -1 | grep -qF "Stopping ..." || fail "the bottom line does not say the read-out is stopping"
wait_gone "Reading out"
note=$(screen | tail -1)
samples=$(sed -n 's/.*Read-out stopped after \([0-9]*\) of 100 samples: SLOW.PRN keeps them.*/\1/p' <<<"$note")
[ -n "$samples" ] || fail "no note of the stopped read-out"
[ "$samples" -gt 5 ] && [ "$samples" -lt 100 ] || fail "$samples samples kept"
hints_fit
python3 - SLOW.PRN "$samples" <<'PY' || fail "the stopped read-out's file does not read back"
import csv, sys
name, kept = sys.argv[1], int(sys.argv[2])
raw = open(name, "rb").read()
assert not raw.endswith(b"\r\n"), "a line end after the last sample"
rows = list(csv.reader(open(name, newline="")))
assert rows[3] == ["1", "2", "3", "4", "5", ""], rows[3]
assert len(rows) == 5 + kept, len(rows)
for row in rows[5:]:
    assert len(row) == 6 and row[-1] == "", row
    [float(v) for v in row[:-1]]
PY
# The next request on the same link gets its own reply.  Enter pressed
# Read out for the list, so the focus is there: round to the list again.
keys Tab Tab Down Enter
wait_for "ONE.PRN"
keys Enter
wait_gone "ONE.PRN"
# A read-out of two samples is over before its popup may be seen: done
# when the bottom line no longer says how to stop it.
wait_gone "Esc or Ctrl-C stops"
[ "$(tr -cd '\n' <ONE.PRN | wc -c)" -eq $((5 + 2 - 1)) ] || fail "ONE.PRN: $(cat ONE.PRN)"
# Ctrl-C is the panel's way out: Close, then the memory menu's Return.
keys C-c
wait_for "Choose what to do with the memory or IC card"
keys C-c
wait_for "Recorder Operator Program"

# The channel display's popups that send on their way out can be left
# without sending: Esc undoes what was typed, then presses Cancel; Ctrl-C
# at once.
mark=$(wc -l <sim.log)
click "Channel display"
wait_for "Recorder keys"
keys d
wait_for "Upper display"
keys u
wait_for "Enter channel number to be displayed"
screen | tail -1 | grep -qF "Esc Cancel" || fail "the input popup does not offer Esc"
keys -l 5
wait_for "Esc undo"
keys Escape
wait_for "Esc Cancel"
keys Escape
wait_gone "Enter channel number to be displayed"
keys m
wait_for "Number for LD6"
keys -l 3
keys C-c
wait_gone "Number for LD6"
keys Escape
wait_for "Recorder keys"
keys Escape
wait_gone "Recorder keys"

# A send of 1000 commands stopped by Ctrl-C before its next command, once
# some have gone.  First Ctrl-C in a file chooser: it is the chooser's Esc.
click "Settings"
wait_for "Choose what to do with the settings"
click "Send a setting file"
wait_for "SEND.RNG"
keys C-c
wait_gone "SEND.RNG"
wait_for "Choose what to do with the settings"
click "Send a setting file"
wait_for "SEND.RNG"
keys -l SEND.RNG
keys Enter
for _ in $(seq 300); do
  grep -q 'Sent .* [1-9][0-9]\? ' <<<"$(screen)" && break
  sleep 0.05
done
keys C-c
wait_for "Send stopped after"
note=$(screen | tail -1)
grep -q "Send stopped after [0-9]* of 1000 commands: the recorder holds some new settings" <<<"$note" ||
  fail "the note of the stopped send: '$note'"
hints_fit
# The refused commands' list, empty, shows the focus when it has it (the
# focus colour on its first row), as every control does.
tmux -L "$socket" capture-pane -p -e -t qm >focused.txt
grep -A1 "Commands refused by the recorder:" focused.txt | tail -1 | grep -q $'\e\\[43m  *\e' ||
  { cat -v focused.txt; fail "the empty list shows no focus"; }
# Close has its letter.
screen | grep -qF "Close" || fail "no Close"
keys c
wait_for "Choose what to do with the settings"
keys C-c
wait_for "Recorder Operator Program"
keys C-c
wait_for "qm ended with 0"
# What reached the recorder since the channel display: none of the popups
# left sent anything, and the stopped send still ended with LD0.
tail -n +$((mark + 1)) sim.log >after.log
grep -q "UD1\|LD6" after.log && fail "a popup left without sending sent: $(grep "UD1\|LD6" after.log)"
grep -q '^WC01,OFF$' after.log || fail "the send's commands are not in the log"
[ "$(grep -v '^STATUS$' after.log | tail -1)" = ";LD0" ] || fail "the stopped send did not end with LD0"
echo "ok"
