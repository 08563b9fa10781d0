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
work=$(mktemp -d)
socket="qm-memory-$$"
simpid=
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null
  wait
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

screen() { tmux -L "$socket" capture-pane -p -t qm; }
fail() { echo "FAIL: $*"; echo "-- screen:"; screen; exit 1; }
keep() { [ -n "$screens" ] && screen >"$screens/$1.txt"; return 0; }
# Waits up to 30 s for a text on the screen.
wait_for() {
  for _ in $(seq 300); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  fail "never shown: $1"
}
wait_gone() {
  for _ in $(seq 300); do screen | grep -qF -- "$1" || return 0; sleep 0.1; done
  fail "still shown: $1"
}
# Clicks on the middle of a text on the screen (X10 mouse report).
click() {
  local at row col
  at=$(screen | awk -v t="$1" '{ i = index($0, t); if (i) { print NR - 1, i - 1; exit } }')
  [ -n "$at" ] || fail "no '$1' to click on"
  read -r row col <<<"$at"
  col=$((col + ${#1} / 2))
  tmux -L "$socket" send-keys -t qm -H 1b 5b 4d 20 "$(printf %02x $((col + 33)))" "$(printf %02x $((row + 33)))" \
    1b 5b 4d 23 "$(printf %02x $((col + 33)))" "$(printf %02x $((row + 33)))"
  sleep 0.3  # the next click is no double click
}

# 40 samples of 5 channels: some 4 KB, about four seconds at 9600 baud.
printf 'title TMUXCARD\nfile SLOW 40 1-5\nfile DATA01 120 1-10 skip=9\n' >card.txt
"$sim" --baud 9600 --channels 10 --card card.txt 2>sim.err &
simpid=$!
for _ in $(seq 100); do [ -L COM2 ] && break; sleep 0.05; done
[ -L COM2 ] || { cat sim.err; echo "FAIL: recorder-sim made no COM2"; exit 1; }

printf 'set -g status off\nset -g default-terminal tmux-256color\n' >tmux.conf
tmux -L "$socket" -f tmux.conf new-session -d -s qm -c "$work" -x 80 -y 24 \
  "env LANG=C.UTF-8 '$qm'; echo \"qm ended with \$?\"; sleep 60"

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
