#!/usr/bin/env bash
# qm-view end to end, in a fresh temporary directory:
# - chart: two runs of data files the test writes (a roll-over, failed
#   readings, a spike, a file name with XML's special characters, a card
#   read-out beside them) listed, drawn as SVG, the SVG read with Python's
#   XML parser and rendered with rsvg-convert, and pixels looked at where
#   the traces must be and must not be; the data files stay as they were;
#   a chart past a file-size limit is said and leaves nothing.
# - recording: a recording across midnight with roll-overs, made by
#   qm-script against recorder-sim, listed as one run and drawn.
# Without rsvg-convert (Debian: librsvg2-bin) the rendering is not checked
# and the test ends as skipped (status 77) after the other checks.
# Usage: view_e2e.sh QM_VIEW QM_SCRIPT RECORDER_SIM CASE
set -u
view=$1
qm=$2
sim=$3
case=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_common.sh"

fail() {
  echo "FAIL ($case): $*"
  for f in view.out view.err err.txt sim.err; do
    [ -s "$f" ] && { echo "-- $f:"; tail -20 "$f"; }
  done
  exit 1
}

chart() { python3 "$here/view_chart.py" "$@" || fail "python3 view_chart.py $*"; }

# Renders SVG to PNG, or says why not; false when rsvg-convert is missing.
render() {
  if ! command -v rsvg-convert >/dev/null; then
    echo "rsvg-convert is missing (Debian package librsvg2-bin): $1 is not rendered"
    return 1
  fi
  rsvg-convert "$1" -o "$2" || fail "rsvg-convert could not render $1"
}

rendered=1
case $case in
  chart)
    mkdir runs
    chart fixtures runs
    sums=$(cd runs && md5sum -- *; ls -l --time-style=full-iso)
    "$view" --svg both.svg runs >view.out 2>view.err || fail "qm-view status $?"
    grep -qx 'run 1: 12-21-1993 10:00:00 to 12-21-1993 11:39:58, 3000 readings every 2 s, channels 1-2,5, 2 files (12211000.PRN to 12211050.PRN)' view.out ||
      fail "run 1 is not listed"
    grep -qx 'run 2: 12-21-1993 13:00:00 to 12-21-1993 13:09:58, 300 readings every 2 s, channels 1-2,5, 1 file (13&00<B>.PRN)' view.out ||
      fail "run 2 is not listed"
    grep -qx 'qm-view: runs/CARD.PRN: no data file (its first line is no "Date","Time",... header); passed over' view.err ||
      fail "the read-out file is not named"
    chart check both.svg
    "$view" --svg second.svg --run 2 --channels 1,2,5 runs >view.out 2>view.err || fail "qm-view --run 2 status $?"
    chart check second.svg run2
    # Under a file-size limit (ulimit -f) the chart's write fails as on a full
    # disk: said, status 1, nothing left behind; its signal does not end
    # qm-view part way.
    (exec env --default-signal=XFSZ prlimit --fsize=1000 "$view" --svg small.svg runs >view.out 2>view.err)
    status=$?
    [ $status = 1 ] || fail "qm-view under a file-size limit: status $status"
    grep -qx 'qm-view: cannot write the chart to small.svg' view.err || fail "the failed write is not said"
    leftover=$(ls -A | grep '^small\.svg') && fail "left behind: $leftover"
    if render both.svg both.png; then chart render both.svg both.png; else rendered=0; fi
    [ "$(cd runs && md5sum -- *; ls -l --time-style=full-iso)" = "$sums" ] || fail "the data files changed"
    ;;
  recording)
    # 60 readings a file at 2 s from 23:58:00: three files, midnight in the
    # second.
    start_recorder --baud 0 --channels 10
    recording_script '12-21-1993 23:58:00' 12212358.PRN 300
    run_script
    readings=$(cat 12212358.PRN 12220000.PRN 12220002.PRN | grep -vc '^"Date"')
    "$view" --svg chart.svg . >view.out 2>view.err || fail "qm-view status $?"
    [ "$(grep -c '^run ' view.out)" = 1 ] || fail "not one run"
    grep -Eqx "run 1: 12-21-1993 23:58:0[0-9] to 12-22-1993 00:0[23]:[0-9]{2}, $readings readings every 2 s, channels [-0-9,]+, 3 files \(12212358.PRN to 12220002.PRN\)" view.out ||
      fail "the run is not listed as one of $readings readings"
    [ -s view.err ] && fail "qm-view said something"
    python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' chart.svg || fail "the chart is no XML"
    if render chart.svg chart.png; then :; else rendered=0; fi
    ;;
  *) fail "unknown case" ;;
esac
[ $rendered = 1 ] || exit 77
echo "ok ($case)"
