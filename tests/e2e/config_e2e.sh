#!/usr/bin/env bash
# Runs qm-script in a fresh temporary directory for one case and checks its
# transcript, exit status and the qm.cfg it leaves.
# Usage: config_e2e.sh QM_SCRIPT CASE
set -u
qm=$1
case=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$(mktemp)
err=$(mktemp)
trap 'rm -rf "$work" "$out" "$err"' EXIT
cd "$work"

fail() { echo "FAIL ($case): $*"; echo "-- stdout:"; cat "$out"; echo "-- stderr:"; cat "$err"; exit 1; }
hex() { od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

case $case in
  first-start-and-reload)
    # No qm.cfg: the defaults are shown; GPIB address 7 and a rate of 30.5 s
    # (kept as 30) are chosen, and Exit writes the file.
    printf '%s\n' 'event 1' 'expect set 1.7 = 2' 'set 0 GPIB' 'event 0' 'set 1 7' 'set 7 30.5' \
      'event 14' 'event 7' | "$qm" >"$out" 2>"$err"
    status=$?
    [ $status -eq 0 ] || fail "status $status, expected 0"
    # The main panel is hidden while the communication panel is up.
    tr '\n' '|' <"$out" | grep -qF '> event 0.1|hide 0|open 1|' || fail "main panel not hidden before panel 1"
    tr '\n' '|' <"$out" | grep -qF 'close 1|show 0|' || fail "main panel not shown again after panel 1"
    [ "$(stat -c %s qm.cfg)" = 52 ] || fail "qm.cfg is not 52 bytes"
    want='01 00 05 00 08 00 01 00 00 00 02 00 07 00 01 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 c8 00 00 00 00 00 96 00 00 00 01 00 00 00 00 00 00 00 3e 40'
    [ "$(hex qm.cfg)" = "$want" ] || fail "qm.cfg holds $(hex qm.cfg)"
    # The next start shows what the file holds.
    printf '%s\n' 'event 1' 'event 14' 'event 7' | "$qm" >"$out" 2>"$err"
    status=$?
    [ $status -eq 0 ] || fail "second run: status $status, expected 0"
    for line in 'set 1.0 = #1 "GPIB"' 'set 1.1 = 7' 'set 1.7 = 30' 'dim 1.2' 'undim 1.1'; do
      grep -qxF "$line" "$out" || fail "second run did not show '$line'"
    done
    [ "$(hex qm.cfg)" = "$want" ] || fail "the second Exit changed qm.cfg"
    ;;
  unwritable-directory)
    # A working directory that has been removed takes no file, even for root.
    rmdir "$work"
    printf 'event 7\n' | "$qm" >"$out" 2>"$err"
    status=$?
    [ $status -eq 0 ] || fail "status $status, expected 0"
    grep -qx 'message "Cannot save configuration to disk"' "$out" || fail "no 'Cannot save configuration to disk'"
    ;;
  channel-display-without-recorder)
    # Nothing answers on the configured port; the program reports it and
    # the main menu carries on.
    printf '%s\n' 'event 4' 'expect Error in communicating with recorder' 'event 0' 'expect open 35' 'event 12' \
      'event 7' | "$qm" >"$out" 2>"$err"
    status=$?
    [ $status -eq 0 ] || fail "status $status, expected 0"
    grep -qx 'message "Error in communicating with recorder"' "$out" || fail "no 'Error in communicating with recorder'"
    grep -q '^hide 0$' "$out" && fail "the main panel was hidden"
    [ -s "$err" ] && fail "unexpected standard error"
    ;;
  repaired-address-and-partial-option)
    # A qm.cfg with RS-232 chosen, GPIB address 99 and partial option 7: both
    # take their defaults on loading, so OK leaves at once (no refusal of the
    # dimmed address field) and Exit writes them back sound.
    printf '\x00\x00\x05\x00\x08\x00\x01\x00\x00\x00\x02\x00\x63\x00\x01\x00' >qm.cfg
    printf '\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00\x07\x00\x08\x00' >>qm.cfg
    printf '\xc8\x00\x00\x00\x00\x00\x96\x00\x07\x00\x01\x00' >>qm.cfg
    printf '\x00\x00\x00\x00\x00\x00\x00\x40' >>qm.cfg
    [ "$(stat -c %s qm.cfg)" = 52 ] || fail "the test's qm.cfg is not 52 bytes"
    printf '%s\n' 'event 1' 'expect set 1.1 = 1' 'expect set 1.13 = 0' 'event 14' 'expect close 1' 'event 7' \
      | "$qm" >"$out" 2>"$err"
    status=$?
    [ $status -eq 0 ] || fail "status $status, expected 0"
    grep -q 'Address must be between 0 and 15' "$out" && fail "the address was refused"
    grep -q '^focus 1.1$' "$out" && fail "the focus went to the dimmed address"
    grep -qx 'dim 1.1' "$out" || fail "the address field was not dimmed for RS-232"
    want='00 00 05 00 08 00 01 00 00 00 02 00 01 00 01 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 c8 00 00 00 00 00 96 00 00 00 01 00 00 00 00 00 00 00 00 40'
    [ "$(hex qm.cfg)" = "$want" ] || fail "qm.cfg holds $(hex qm.cfg)"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok ($case)"
