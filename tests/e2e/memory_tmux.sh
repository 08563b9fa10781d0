#!/usr/bin/env bash
# qm itself on an 80x24 terminal (tmux) against recorder-sim at 9600 baud:
# the memory menu, the read-out panel with the card's files listed, and the
# progress popup while a card file is read out.
# Usage: memory_tmux.sh QM RECORDER_SIM [SCREENS_DIR]
# With SCREENS_DIR each screen checked is also written there.
set -u
qm=$1
sim=$2
screens=${3:-}
socket="qm-memory-$$"
. "$(dirname "$0")/e2e_common.sh"

fail() { echo "FAIL: $*"; echo "-- screen:"; screen; exit 1; }
keep() { [ -n "$screens" ] && screen >"$screens/$1.txt"; return 0; }

# 40 samples of 5 channels: some 4 KB, about four seconds at 9600 baud.
printf 'title TMUXCARD\nfile SLOW 40 1-5\nfile DATA01 120 1-10 skip=9\n' >card.txt
start_recorder --baud 9600 --channels 10 --card card.txt
start_qm

wait_for "Recorder Operator Program"
click "Memory"
wait_for "Choose what to do with the memory or IC card"
keep menu
click "Read out a card file to a file"
wait_for "TMUXCARD"
wait_for "DATA01"
screen | grep -qF "SLOW" || fail "the first file is not listed"
keep readout
# The last channel: 5, typed over the field's 30.
click "Last channel"
tmux -L "$socket" send-keys -t qm -l 5
tmux -L "$socket" send-keys -t qm Enter
click "Read out    ]"
# The chooser offers the card file's name: Enter takes it.
wait_for "SLOW.PRN"
keep chooser
tmux -L "$socket" send-keys -t qm Enter
# The progress popup while the samples come: a part below 100.
seen=
for _ in $(seq 300); do
  s=$(screen)
  if grep -q 'Done .* [1-9][0-9]\? ' <<<"$s"; then
    seen=yes
    keep progress
    break
  fi
  sleep 0.05
done
[ -n "$seen" ] || fail "the progress popup was not seen during the read-out"
wait_gone "Reading the card file"
[ "$(tr -cd '\n' <SLOW.PRN | wc -c)" -eq $((5 + 40 - 1)) ] || fail "SLOW.PRN: $(wc -l <SLOW.PRN) line ends"
click "Close"
wait_for "Choose what to do with the memory or IC card"
click "Return"
wait_for "Recorder Operator Program"
click "Exit"
wait_for "qm ended with 0"
echo "ok"
