#!/usr/bin/env bash
# The settings road end to end: qm-script and recorder-sim as separate
# programs in a fresh directory, the recorder's state compared through its
# dump (--dump, written when recorder-sim ends).
# Usage: settings_e2e.sh QM_SCRIPT RECORDER_SIM CASE [LINK]
# LINK: pty (the default), tcp or gpib-tcp, the recorder on a TCP port
# (e2e_common.sh).
set -u
[ -n "${QM_E2E_TRACE:-}" ] && set -x
qm=$1
sim=$2
case=$3
link=${4:-pty}
. "$(dirname "$0")/e2e_common.sh"

fail() { echo "FAIL ($case): $*"; for f in out.txt err.txt; do [ -f $f ] && { echo "-- $f:"; cat $f; }; done; exit 1; }

# Settings with values that are easy to lose on the way: texts with leading
# and trailing blanks and commas, a start date and time while the start is
# OFF, constants of many digits, a user table with its degree sign, a
# user-table channel, alarms, zones and partial recording.
printf '%b' 'SGTITLE,  TITLE WITH BLANKS   \r\nSGPANEL,SIXTEEN CHARS 16\r\nSGCONT-1,A,B,C\r\n' \
  'SH1,HEADER WITH TRAILING BLANKS     \r\nSSLOGGING,CHANGE,FIX\r\n' \
  'SISTART,05min,10min,OFF,27/01/02,09:30:15\r\n' \
  'SK01,1234.5678\r\nSK02,0.000123456\r\nSK04,123456789\r\n' \
  'SR01,TC,TYPE-K,-2000,13700\r\nST01,SEVENCH\r\nSF01,ON,ON,7\r\nSA01,1,ON,dL,-50,ON,S10\r\nSZ01,3,97\r\n' \
  'UL2,ON,INT-\xe1C,20mV,3,unit5678\r\nDT2,1,-20000,-1234\r\nSR02,UL,UL2,-1500,2500\r\nSP02,ON,99,2000\r\n' \
  'SO33,ON,K01*01,-12345,12345,2,m/s\r\nEN\r\n' >rich.RNG
# Another recorder's settings.
printf '%b' 'SC300\r\nSE60,1h\r\nSR01,VOLT,20V,-20000,20000\r\nSR05,SKIP\r\nSK01,7.5\r\nSO31,OFF\r\n' \
  'SH1,OTHER\r\nST07,OTHER\r\nEN\r\n' >other.RNG

start_sim() {  # start_sim DUMP OPTIONS...
  local dump=$1
  shift
  start_recorder --baud 0 --log sim.log --dump "$dump" "$@"
}
run_qm() {  # run_qm SCRIPT
  printf '%b' "$1" | "$qm" "${qm_options[@]}" >out.txt 2>err.txt
  local status=$?
  [ $status -eq 0 ] || fail "qm-script ended with status $status"
  grep -q '^list 23.1 insert' out.txt && fail "the recorder refused a command"
  grep -q '^message' out.txt && fail "a message was shown"
  return 0
}
# The settings part of a dump: the probes leave the lower display on the
# last channel they asked for, which is no setting.
settings_of() { grep -v '^LD1,\|^UD1,' "$1"; }

case $case in
  round-trip-changed | round-trip-full)
    # The recorder's state as it starts.
    start_sim before.txt --computation --settings rich.RNG
    stop_recorder
    start_sim after.txt --computation --settings rich.RNG
    # Settings menu, edit the recorder's settings (download), the editor
    # (left at once through its menu bar, nothing edited), then send from the
    # transfer panel; in full mode after a save that is given up.
    full=
    [ $case = round-trip-full ] && full='event 1\nchoose cancel\n'
    run_qm "event 5\nevent 2\nmenu 1024\n${full}event 2\nevent 0\nevent 4\nevent 7\n"
    stop_recorder
    grep -qx 'LF01,30' sim.log || fail "nothing was downloaded"
    grep -qx 'SSLOGGING,CHANGE,FIX' sim.log || fail "nothing was sent back"
    if [ $case = round-trip-changed ]; then
      diff <(settings_of before.txt) <(settings_of after.txt) || fail "the recorder's settings changed"
    else
      grep -qx 'SR30,.*' sim.log || fail "the send was not in full mode"
      # A constant goes back in the program's text form, with as many digits
      # as that keeps: that and nothing else may differ.
      diff <(settings_of before.txt | grep -v '^SK') <(settings_of after.txt | grep -v '^SK') ||
        fail "the recorder's settings changed"
      grep -qx 'SK01,1234.6' after.txt || fail "SK01 not in the program's text form"
    fi
    ;;
  file-to-second-recorder)
    # Save the first recorder's settings to a file.
    start_sim first.txt --computation --settings rich.RNG
    run_qm 'event 5\nevent 0\nchoose A.RNG\nevent 4\nevent 7\n'
    stop_recorder
    [ "$(tail -c 4 A.RNG)" = "$(printf 'EN\r\n')" ] || fail "A.RNG does not end with EN"
    # Send it to a second recorder with other settings, with the partial
    # option on (communication panel, switch 13).
    start_sim second.txt --computation --settings other.RNG
    run_qm 'event 1\nset 13 1\nevent 14\nevent 5\nevent 1\nchoose A.RNG\nevent 0\nevent 4\nevent 7\n'
    stop_recorder
    grep -qx 'SP02,ON,99,2000' sim.log || fail "the partial lines were not sent"
    # Every line the file holds is now the second recorder's, as it is the
    # first's.
    tr -d '\r' <A.RNG | sed '/^EN$/,$d' >saved.txt
    [ -s saved.txt ] || fail "A.RNG holds no settings"
    missing=$(grep -vxF -f first.txt saved.txt) && fail "not the first recorder's: $missing"
    missing=$(grep -vxF -f second.txt saved.txt) && fail "not taken by the second recorder: $missing"
    grep -qx 'SGTITLE,  TITLE WITH BLANKS   ' first.txt || fail "the first recorder's title is not as loaded"
    grep -q '^SG' A.RNG && fail "a title or message line was saved"
    ;;
  save-full-disk)
    # The disk fills part way through a save over an existing file: the file
    # stays byte for byte as it was, with its permissions, and nothing is
    # left beside it.  With room again the same save replaces it whole.
    start_sim dump.txt --computation --settings rich.RNG
    printf 'OLD\r\n' >A.RNG
    cp A.RNG old.RNG
    chmod 640 A.RNG
    printf 'event 5\nevent 0\nchoose A.RNG\nconfirm yes\nexpect Error in writing data to disk\nchoose cancel\nevent 4\nevent 7\n' \
      >script.txt
    run_script_on_full_disk 1000
    grep -q 'LF31,60' sim.log || fail "nothing was listed"
    cmp -s A.RNG old.RNG || fail "A.RNG changed: $(od -c A.RNG | head -3)"
    [ "$(stat -c %a A.RNG)" = 640 ] || fail "A.RNG lost its permissions"
    leftover=$(ls -A | grep '^A\.RNG.') && fail "left beside A.RNG: $leftover"
    printf 'event 5\nevent 0\nchoose A.RNG\nconfirm yes\nevent 4\nevent 7\n' >script.txt
    run_script
    grep -q '^message' out.txt && fail "a message was shown"
    [ "$(tail -c 4 A.RNG)" = "$(printf 'EN\r\n')" ] || fail "A.RNG does not end with EN"
    [ "$(stat -c %a A.RNG)" = 640 ] || fail "the saved A.RNG lost the permissions"
    ;;
  compare)
    # A bench script checks the recorder before a run.  A save and a compare
    # find nothing; someone then changes the chart speed at the recorder's
    # front panel (after the save's and the compare's twelve commands), and
    # the next compare finds it.  Then a file is sent, one of whose commands
    # the recorder takes and does not keep, and the sending panel's compare
    # finds exactly that item.
    start_sim dump.txt --computation --settings rich.RNG --ignore SR05 --change-after 12 --change SC600
    printf 'SR05,VOLT,2V,-10000,10000\r\nST05,NEWTAG\r\nEN\r\n' >B.RNG
    run_qm 'event 5\nevent 0\nchoose A.RNG\nevent 5\nchoose A.RNG\nevent 0\nevent 5\nchoose A.RNG\nevent 0\n'\
'event 1\nchoose B.RNG\nevent 5\nevent 0\nevent 0\nevent 4\nevent 7\n'
    stop_recorder
    grep '^list 41\.1 insert' out.txt >listed.txt
    printf '%s\n' 'list 41.1 insert 0 "The recorder holds every item of A.RNG"' \
      'list 41.1 insert 0 "Chart speed: file 20, recorder 600"' \
      'list 41.1 insert 0 "Channel 05 span: sent -1.0000 .. 1.0000, recorder -2.0000 .. 2.0000"' >expected.txt
    diff expected.txt listed.txt || fail "not the differences expected"
    grep -qx 'ST05,NEWTAG' dump.txt || fail "the recorder did not take ST05"
    grep -qx 'SR05,VOLT,2V,-20000,20000' dump.txt || fail "the recorder kept the ignored SR05"
    [ "$(grep -v '^STATUS$' sim.log | tail -1)" = ';LD0' ] || fail "the send did not end with ;LD0"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok ($case)"
