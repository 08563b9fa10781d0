#!/usr/bin/env bash
# qm itself on an 80x24 terminal (tmux) against recorder-sim with 60
# channels: the readings table filling live with all 60 channels on one
# screen, the strip chart with its traces, labels and times, the set-up
# popup refusing a value while the readings go on, and leaving.
# Usage: acquire_tmux.sh QM RECORDER_SIM
set -u
qm=$1
sim=$2
socket="qm-acquire-$$"
. "$(dirname "$0")/e2e_common.sh"

fail() { echo "FAIL: $*"; echo "-- screen:"; screen; exit 1; }
keys() { tmux -L "$socket" send-keys -t qm "$@"; sleep 0.2; }
# A braille cell of the chart (U+2801 to U+28FF), matched by its UTF-8 bytes.
braille=$'\xe2[\xa0-\xa3][\x80-\xbf]'

start_recorder --computation --baud 0
start_qm

wait_for "Recorder Operator Program"
keys Down Down Down Enter
wait_for "Leave acquisition"
# Every channel's row on the one screen, and values arriving in them.
wait_for "Skip"
s=$(screen)
for ch in 01 20 21 40 41 60; do grep -qE "(^|[│ ])$ch " <<<"$s" || fail "channel $ch not on the screen"; done
first=$(screen | grep -E '^.01 ')
for _ in $(seq 100); do [ "$(screen | grep -E '^.01 ')" != "$first" ] && break; sleep 0.1; done
[ "$(screen | grep -E '^.01 ')" != "$first" ] || fail "the table does not fill live"
grep -qE '^.01 +-?[0-9]+(\.[0-9]+)? ' <<<"$(screen)" || fail "channel 1 shows no readable number"

# The chart: braille traces in several colours, eleven labels, two times.
keys c  # a button's marked letter presses it
wait_for "Scaling channel"
sleep 3
s=$(screen)
LC_ALL=C grep -q "$braille" <<<"$s" || fail "no trace drawn"
[ "$(grep -oE '[0-9]{2}:[0-9]{2}:[0-9]{2}' <<<"$s" | wc -l)" -eq 2 ] || fail "not two times under the chart"
[ "$(grep -cE '^│ {0,8}-?[0-9]+(\.[0-9]+)? +│' <<<"$s")" -eq 11 ] || fail "not eleven scale labels"
# Only those labels give the scale: the chart's frame shows no axis ends.
grep -qE '[┌└]-?[0-9]' <<<"$s" && fail "the chart's frame shows numbers of its own"
colours=$(tmux -L "$socket" capture-pane -e -p -t qm | LC_ALL=C grep -oE $'\e\\[[0-9;]*m'"$braille" |
  LC_ALL=C sed -E 's/m.*/m/' | sort -u | wc -l)
[ "$colours" -ge 3 ] || fail "the traces are not drawn in their own colours ($colours)"
for slot in "1: 01" "8: 08"; do grep -qF "$slot" <<<"$s" || fail "trace channels not shown: $slot"; done

# The set-up popup over the chart: a refused value, the readings going on.
keys a
wait_for "Samples per file"
keys 5 9 Enter
wait_for "Number of samples must be between 60 - 8000"
before=$(screen | grep -oE '[0-9]{2}:[0-9]{2}:[0-9]{2}' | tail -1)
keys Enter
keys M-a  # Accept
sleep 2.5
after=$(screen | grep -oE '[0-9]{2}:[0-9]{2}:[0-9]{2}' | tail -1)
[ "$before" != "$after" ] || fail "the chart's newest time did not move on"
screen | grep -qF "Samples per file" && fail "the set-up popup did not close"

keys l
wait_for "Recorder Operator Program"
keys x
wait_for "qm ended with 0"
echo "ok ($colours trace colours seen)"
