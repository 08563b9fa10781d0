#!/usr/bin/env bash
# Live acquisition end to end: qm-script against recorder-sim on a pty, in a
# fresh temporary directory.  The script's virtual clock starts at
# 12-21-1993 10:35:00, so the data files' names are known and minutes of
# recorder time pass in seconds.
# Usage: acquire_e2e.sh QM_SCRIPT RECORDER_SIM CASE [LINK]
# LINK: pty (the default), tcp or gpib-tcp, the recorder on a TCP port
# (e2e_common.sh).
set -u
qm=$1
sim=$2
case=$3
link=${4:-pty}
. "$(dirname "$0")/e2e_common.sh"

fail() {
  echo "FAIL ($case): $*"
  echo "-- stderr:"; cat err.txt 2>/dev/null
  echo "-- recorder-sim:"; cat sim.err 2>/dev/null
  echo "-- transcript (without table and chart lines):"; grep -v '^set 20\.\|^chart ' out.txt 2>/dev/null | tail -40
  exit 1
}

# Every data file: CR LF line ends, a header "Date","Time",1,2,..., and
# every line with as many fields as the header (the trailing comma gives
# each an empty last field, as a spreadsheet shows it), a date and a time
# in quotes and numbers in every channel column.  Prints the line count of
# each file and the values of channel 1, one line each, for the case to
# check.
check_files() {
  python3 - "$@" <<'PY' || fail "the data files do not read back"
import csv, sys
for name in sys.argv[1:]:
    raw = open(name, "rb").read()
    assert raw.count(b"\r\n") == raw.count(b"\n"), name + ": a line does not end with CR LF"
    rows = list(csv.reader(open(name, newline="")))
    header = rows[0]
    assert header[:2] == ["Date", "Time"] and header[-1] == "", name + ": header " + repr(header)
    channels = [int(c) for c in header[2:-1]]
    assert channels == sorted(channels), name + ": channels out of order"
    for n, row in enumerate(rows[1:], 2):
        assert len(row) == len(header), "%s:%d: %d fields, the header has %d" % (name, n, len(row), len(header))
        assert row[0] == "12-21-1993" and len(row[1]) == 8, "%s:%d: date and time %r" % (name, n, row[:2])
        for value in row[2:-1]:
            float(value)
    print(name, len(rows) - 1)
    for row in rows[1:]:
        print("value", row[2])
PY
}

case $case in
  recording)
    # 60 readings a file: after 5 minutes at 2 s the third file is being
    # written; stopping and leaving close it.
    start_recorder --baud 0 --log sim.log --channels 10 --computation
    recording_script '12-21-1993 10:35:00' 12211035.PRN 300
    run_script
    check_files 12211035.PRN 12211037.PRN 12211039.PRN >files.txt
    grep -qx '12211035.PRN 60' files.txt || fail "first file: $(grep PRN files.txt)"
    grep -qx '12211037.PRN 60' files.txt || fail "second file: $(grep PRN files.txt)"
    third=$(awk '$1 == "12211039.PRN" { print $2 }' files.txt)
    [ "$third" -ge 25 ] || fail "third file holds $third lines"
    grep -q '^value -99999' files.txt && fail "a reading failed"
    # With computation channels all 60 are asked for.
    grep -qx 'FM0,01,60' sim.log || fail "the readings did not ask for channels 1 to 60"
    ;;
  unplug)
    # The line goes away part way through a reply and comes back after 3 s:
    # every line written before stays, the gap is written as failed
    # readings, and the readings resume in the same file.
    start_recorder --baud 0 --log sim.log --channels 10 --unplug-after 300 --unplug-for 3
    cat >script.txt <<'S'
clock 12-21-1993 10:35:00
event 3
event 121
event 0
choose 12211035.PRN
wait 300
expect Error in communicating with recorder
event 1
wait 100
event 121
event 0
event 1
event 122
event 7
S
    run_script
    grep -q 'recorder-sim: plugged in again' sim.err || fail "the recorder was not plugged in again"
    check_files 12211035.PRN >files.txt
    # The values of channel 1 in order: good ones, then failed ones, then
    # good ones again, nothing else.
    pattern=$(awk '$1 == "value" { print ($2 ~ /^-99999\.898438$/) ? "F" : "G" }' files.txt | uniq | tr -d '\n')
    [ "$pattern" = GFG ] || fail "readings before, during and after the gap: $pattern"
    [ "$(grep -c '^message\|^set 19.0 = "Error in communicating' out.txt)" -eq 1 ] ||
      fail "the operator was not told exactly once"
    ;;
  channel-display)
    # 7 for the upper display, a text without a number and 61 (refused,
    # nothing sent), LD5 with 123, and three key presses.
    start_recorder --baud 0 --log sim.log --channels 10
    cat >script.txt <<'S'
event 4
event 0
event 1
set 1 7
event 1
event 4
set 1 "no number"
event 1
event 4
set 1 61
event 1
expect Invallid channel number selected
event 1
event 8
set 1 123
event 0
event 10
event 1
event 0
event 14
event 0
event 22
event 2
event 7
S
    run_script
    grep -v '^STATUS$' sim.log >commands.txt
    expected=$(printf ';UD1,07\n;LD1,07\n;LD5,123\n;PS0\n;MC0\n;PS0\n')
    [ "$(cat commands.txt)" = "$expected" ] || { cat commands.txt; fail "the recorder got other commands"; }
    ;;
  *) fail "unknown case" ;;
esac
echo "ok ($case)"
