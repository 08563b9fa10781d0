#!/usr/bin/env bash
# qm-view browsing on an 80x24 terminal (tmux), on the two runs of
# view_chart.py's fixtures: the first run drawn whole (its one-reading spike
# kept), the times of day under the chart, the legend in the traces'
# colours and the hint line at the bottom; zoom, scroll and the ends by the
# chart's keys; channels, a time and another run typed; the view saved as
# SVG; Esc leaving with status 0 and the data files as they were.  Then
# qm-view on a window too small, and with its output in a pipe.
# Usage: view_tmux.sh QM_VIEW
set -u
view=$1
here=$(cd "$(dirname "$0")" && pwd)
socket="qm-view-$$"
qm=$view sim=/bin/false
. "$here/e2e_common.sh"

fail() { echo "FAIL: $*"; echo "-- screen:"; screen; exit 1; }
keys() { tmux -L "$socket" send-keys -t qm "$@"; sleep 0.2; }
# A braille cell of the chart (U+2801 to U+28FF), matched by its UTF-8 bytes.
braille=$'\xe2[\xa0-\xa3][\x80-\xbf]'
# The chart's top row of dots (screen row 3; nothing else there is braille).
chart_top() { screen | sed -n 4p; }
# The screen with its wrapped lines joined.
joined() { tmux -L "$socket" capture-pane -p -J -t qm; }

start_view() {
  printf 'set -g status off\nset -g default-terminal tmux-256color\n' >tmux.conf
  tmux -L "$socket" -f tmux.conf new-session -d -s qm -c "$work" -x "$1" -y "$2" \
    "env LANG=C.UTF-8 '$view' runs; echo \"qm-view ended with \$?\"; sleep 60"
}

mkdir runs
python3 "$here/view_chart.py" fixtures runs || fail "no fixtures"
sums=$(cd runs && md5sum -- *)

start_view 80 24
wait_for "Run 1 of 2: 12-21-1993 10:00:00 to 12-21-1993 11:39:58 (3000 readings, 2 s)"
wait_for "Shown 12-21-1993 10:00:00 to 12-21-1993 11:39:58 (1 h 39 min)"
s=$(screen)
[ "$(wc -l <<<"$s")" -eq 24 ] || fail "not 24 rows"
tail -1 <<<"$s" | grep -q "←→ cursor  PgUp PgDn scroll  +- zoom" || fail "the hint line is not the last line"
LC_ALL=C grep -q "$braille" <<<"$s" || fail "no trace drawn"
grep -q "┴10:00.*┴10:30.*┴11:00.*┴11:30" <<<"$s" || fail "no times of day under the chart"
grep -q "┌─ 1  2  5 ─" <<<"$s" || fail "no legend of the channels"
# Each name of the legend in its own colour.
colours=$(tmux -L "$socket" capture-pane -e -p -t qm | sed -n 3p | LC_ALL=C grep -oE $'\e\\[[0-9;]*m [125] ' | sort -u | wc -l)
[ "$colours" -eq 3 ] || fail "the legend's names are not in three colours ($colours)"
grep -qF " 1: 10  (9.0 .. 11.0)" <<<"$s" || fail "no reading of channel 1 at the cursor"
# The whole run: 3000 readings on 132 dot columns, channel 2's one reading
# of 80 among them reaches the top of its range.
LC_ALL=C grep -q "$braille" <<<"$(chart_top)" || fail "the spike of one reading is lost"

# Zoom in, to the end and back, scroll.
keys +
wait_for "Shown 12-21-1993 10:00:00 to 12-21-1993 10:49:59 (49 min 59 s)"
LC_ALL=C grep -q "$braille" <<<"$(chart_top)" && fail "a spike where there is none"
keys End
wait_for "Cursor 12-21-1993 11:39:58, reading 3000 of 3000"
wait_for "Shown 12-21-1993 10:49:59 to 12-21-1993 11:39:58"
keys Home PageDown
wait_for "Shown 12-21-1993 10:25:00 to 12-21-1993 11:14:59"
keys - -
wait_for "Shown 12-21-1993 10:00:00 to 12-21-1993 11:39:58 (1 h 39 min)"

# A time (Alt and the field's letter), then the cursor by Left and Right.
keys M-g 1 0 : 3 5 Enter
wait_for "Cursor 12-21-1993 10:35:00, reading 1051 of 3000"
wait_for " 1: failed"
keys Tab Tab Tab  # from Go to: Save, Exit, round to the chart
keys Right
wait_for "reading 1098 of 3000"
# Channels typed; a refused run number; the other run.
keys M-c 5 Enter
wait_for "Channels 5 "
wait_for " 5: 30"
keys M-r 3 Enter
wait_for "There are 2 runs: type 1 to 2"
keys Enter
keys M-r 2 Enter
wait_for "Run 2 of 2: 12-21-1993 13:00:00 to 12-21-1993 13:09:58 (300 readings, 2 s)"
wait_for "┌─ 5 ─"

# The view as SVG.
keys M-s
wait_for "Save the chart as SVG"
keys v i e w Enter
wait_for "written to"
screen | grep -qF "Chart of channels 5 from 12-21-1993 13:00:00 to 12-21-1993" || fail "the message says not what"
keys Enter
python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' view.svg || fail "the chart is no XML"
grep -q 'id="trace-5"' view.svg || fail "the chart has not channel 5"

keys Escape
wait_for "qm-view ended with 0"
screen | grep -q "^run 2: " || fail "the runs listed are not there after leaving"
[ "$(cd runs && md5sum -- *)" = "$sums" ] || fail "the data files changed"
tmux -L "$socket" kill-server

# Too small a window: said, with the size, and status 1 (a server of its
# own: the last one may still be on its way out).
socket="$socket-small"
start_view 79 24
wait_for "qm-view ended with 1"
joined | grep -qF "qm-view: the terminal is 79 x 24; qm-view needs at least 80 x 24 (columns x rows)" ||
  fail "the size is not said"
tmux -L "$socket" kill-server

# A terminal that cannot position the cursor, and standard input that is no
# terminal: said in qm-view's name, status 1.
for case in "TERM=dumb|qm-view: TERM=dumb cannot position the cursor; qm-view needs a terminal that can" \
            "</dev/null|qm-view: standard input is not a terminal; qm-view needs one"; do
  how=${case%%|*} said=${case#*|}
  socket="$socket-x"
  command="'$view' runs; echo \"qm-view ended with \$?\"; sleep 60"
  case $how in TERM=*) command="env $how $command" ;; *) command="'$view' runs $how; echo \"qm-view ended with \$?\"; sleep 60" ;; esac
  tmux -L "$socket" -f tmux.conf new-session -d -s qm -c "$work" -x 80 -y 24 "$command"
  wait_for "qm-view ended with 1"
  joined | grep -qxF "$said" || fail "not said: $said"
  tmux -L "$socket" kill-server
done

# No terminal: the runs listed, and why there is no browsing.
"$view" runs >list.out 2>list.err </dev/null || fail "qm-view in a pipe: status $?"
[ "$(grep -c '^run ' list.out)" -eq 2 ] || fail "the runs are not listed"
grep -qx "qm-view: browsing the runs needs a terminal (standard output is none): they are only listed" list.err ||
  fail "no word of the terminal it needs"
echo "ok"
