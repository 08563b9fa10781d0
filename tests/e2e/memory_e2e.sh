#!/usr/bin/env bash
# The memory menu and the constants writer end to end: qm-script against
# recorder-sim on a pty, in a fresh temporary directory.
# Usage: memory_e2e.sh QM_SCRIPT RECORDER_SIM CASE [LINK]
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
  echo "-- transcript:"; tail -40 out.txt 2>/dev/null
  exit 1
}

# A card with a file of 2000 samples of 30 channels (9 skipped) on
# recorder-sim, and script.txt: from the main panel Memory, the read-out
# panel, Read out into BIG.PRN, then the lines on standard input.
big_card_readout() {
  printf 'title BIGCARD\nfile BIG 2000 1-30 skip=9\n' >card.txt
  start_recorder --baud 0 --log sim.log --card card.txt
  {
    printf 'clock 12-21-1993 10:35:00\nevent 2\nexpect open 2\nevent 1\nexpect insert 0 "BIG"\nevent 5\n'
    printf 'choose BIG.PRN\n'
    cat
  } >script.txt
}

case $case in
  readout)
    # From the main panel: Memory downloads the settings and opens the menu;
    # a file of 2000 samples of 30 channels is read out; a second Memory
    # works from the settings already read.
    big_card_readout <<'S'
expect set 9.0 = 100
event 6
event 4
event 2
expect open 2
event 4
event 7
S
    run_script
    [ "$(grep -c '^LF01,30$' sim.log)" -eq 1 ] || fail "the settings were not downloaded exactly once"
    grep -qx ';MF1,BIG,01,30,1,2000' sim.log || fail "the range was not asked for"
    # Read back as a spreadsheet would: CR LF line ends, three quoted head
    # lines, the channels and their fields, then 2000 lines of 29 numbers
    # (channel 9 was skipped), each line ended by a comma.
    python3 - BIG.PRN <<'PY' || fail "the read-out file does not read back"
import csv, sys
name = sys.argv[1]
raw = open(name, "rb").read()
assert raw.count(b"\r\n") == raw.count(b"\n"), "a line does not end with CR LF"
assert not raw.endswith(b"\r\n"), "a line end after the last sample"
rows = list(csv.reader(open(name, newline="")))
assert rows[0] == ["26/12/01"] and rows[1] == ["08:00:00"] and rows[2] == ["BIG"], rows[:3]
channels = [c for c in range(1, 31) if c != 9]
assert rows[3] == [str(c) for c in channels] + [""], rows[3]
assert len(rows[4]) == len(channels) + 1 and all(len(f) == 6 for f in rows[4][:-1]), rows[4]
samples = rows[5:]
assert len(samples) == 2000, len(samples)
for n, row in enumerate(samples, 6):
    assert len(row) == len(channels) + 1 and row[-1] == "", "line %d: %r" % (n, row)
    for value in row[:-1]:
        float(value)
PY
    ;;
  readout-full-disk)
    # The disk fills part way through a read-out: the message, and a file
    # cut back to its last line end, every sample line in it whole.
    big_card_readout <<'S'
expect Error in writing to file
event 6
event 4
event 7
S
    run_script_on_full_disk 20000
    python3 - BIG.PRN <<'PY' || fail "the read-out file is not cut at a line end"
import csv, sys
name = sys.argv[1]
raw = open(name, "rb").read()
assert 0 < len(raw) <= 20000, len(raw)
assert raw.endswith(b"\r\n"), raw[-40:]
assert raw.count(b"\r\n") == raw.count(b"\n"), "a line does not end with CR LF"
rows = list(csv.reader(open(name, newline="")))
samples = rows[5:]
assert len(samples) > 10, len(samples)
for n, row in enumerate(samples, 6):
    assert len(row) == 30 and row[-1] == "", "line %d: %r" % (n, row)
    for value in row[:-1]:
        float(value)
PY
    ;;
  readout-stopped)
    # Ctrl-C once the progress reaches 17 % (sample 340 begun): the file
    # keeps the 339 samples whose lines all came and reads back as a
    # read-out of them; the rest of the reply is read away, so the memory
    # menu's next command is answered as it should (the read-out panel
    # lists the card again on a second visit).
    big_card_readout <<'S'
key ctrl-c after "set 9.0 = 17"
expect Read-out stopped after 339 of 2000 samples: BIG.PRN keeps them
event 6
event 1
expect insert 0 "BIG"
event 6
event 4
event 7
S
    run_script
    grep -qF '> key ctrl-c -> stop' out.txt || fail "the key did not stop the read-out"
    python3 - BIG.PRN <<'PY' || fail "the stopped read-out's file does not read back"
import csv, sys
name = sys.argv[1]
raw = open(name, "rb").read()
assert raw.count(b"\r\n") == raw.count(b"\n"), "a line does not end with CR LF"
assert not raw.endswith(b"\r\n"), "a line end after the last sample"
rows = list(csv.reader(open(name, newline="")))
channels = [c for c in range(1, 31) if c != 9]
assert rows[3] == [str(c) for c in channels] + [""], rows[3]
samples = rows[5:]
assert len(samples) == 339, len(samples)
for n, row in enumerate(samples, 6):
    assert len(row) == len(channels) + 1 and row[-1] == "", "line %d: %r" % (n, row)
    for value in row[:-1]:
        float(value)
PY
    ;;
  constants)
    # From the main panel: Constants at a period of 5 s from a data file of
    # acquisition; two lines are sent, the header is not.
    start_recorder --baud 0 --log sim.log --computation
    printf '"Date","Time",1,2,\r\n"12-21-1993","10:35:02",25.5,-3.25,\r\n"12-21-1993","10:35:04",26,-3,\r\n' \
      >12211035.PRN
    cat >script.txt <<'S'
clock 12-21-1993 10:35:00
event 6
set 0 5
event 0
event 1
choose 12211035.PRN
wait 16
event 2
event 7
S
    run_script
    grep '^;CMC' sim.log >constants.txt
    [ "$(wc -l <constants.txt)" -eq 60 ] || fail "$(wc -l <constants.txt) constants sent, not 2 x 30"
    [ "$(head -2 constants.txt | tr '\n' ' ')" = ";CMC01=25.500000 ;CMC02=-3.250000 " ] || fail "first set: $(head -3 constants.txt)"
    [ "$(sed -n '31,32p' constants.txt | tr '\n' ' ')" = ";CMC01=26.000000 ;CMC02=-3.000000 " ] || fail "second set"
    grep -q '^;CMC30=1.000000$' constants.txt || fail "K30 was not sent as 1.0"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok ($case)"
