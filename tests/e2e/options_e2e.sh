#!/usr/bin/env bash
# The command line of each program, run in an empty directory: --help
# (status 0, the usage line first, on standard output only), --version
# ("NAME VERSION"), and an unknown option, an argument given to an option
# that takes none, and a stray argument (for qm-view, which reads the files
# named: none at all) (status 64, the fault and a usage line on standard
# error, and the program does not start: the directory stays empty, no
# qm.cfg, no link file).  Then its manual page NAME.1 in MAN_DIR: groff reads it without a
# warning, and it names every option --help lists.
# Usage: options_e2e.sh VERSION MAN_DIR PROGRAM...
set -u
version=$1
man_dir=$(realpath "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
  echo "FAIL ($name $*)"
  echo "-- stdout:"; cat out.txt
  echo "-- stderr:"; cat err.txt
  failures=$((failures + 1))
}

# run ARGS...: the program in an empty directory of its own, no terminal.
run() {
  mkdir -p run && cd run || exit 1
  timeout 10 "$program" "$@" </dev/null >../out.txt 2>../err.txt
  status=$?
  left=$(ls -A)
  cd .. && rm -rf run
}

for program in "$@"; do
  program=$(realpath "$program")
  name=$(basename "$program")
  run --help
  if [ $status -ne 0 ] || [ -s err.txt ] || ! head -1 out.txt | grep -q "^usage: $name "; then
    fail "--help: status $status"
  fi
  run --version
  if [ $status -ne 0 ] || [ -s err.txt ] || [ "$(cat out.txt)" != "$name $version" ]; then
    fail "--version: status $status"
  fi
  page="$man_dir/$name.1"
  if [ ! -f "$page" ]; then
    fail "no manual page $page"
  else
    groff -man -Tutf8 -ww -z "$page" >out.txt 2>err.txt || fail "groff failed on $page"
    [ -s err.txt ] && fail "groff warns on $page"
    text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
    "$program" --help >out.txt 2>err.txt
    for option in $(grep -o -- '--[a-z][a-z0-9-]*' out.txt | sort -u); do
      grep -q -- "$option\b" <<<"$text" || fail "$name.1 does not name $option"
    done
  fi
  stray=stray
  [ "$name" = qm-view ] && stray=
  for bad in "--no-such-option" "--help=1" "$stray"; do
    run $bad
    if [ $status -ne 64 ] || [ -s out.txt ] || [ -n "$left" ] || ! grep -q "^$name: .*${bad%%=*}" err.txt ||
       ! grep -q "^usage: $name " err.txt; then
      fail "$bad: status $status, left '$left'"
    fi
  done
done
[ $failures -eq 0 ] && echo "ok"
exit $((failures > 0))
