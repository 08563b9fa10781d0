#!/usr/bin/env bash
# scripts/setup.sh against a stubbed package manager: stand-ins for dpkg,
# apt-get, sudo and id on a PATH of their own say which packages are there
# and log what would be installed, so no package is touched.
# Usage: setup_e2e.sh SETUP_SCRIPT
set -u
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# stubs/  dpkg, apt-get, sudo, id; tools/ grep only (no sudo of the machine's)
mkdir -p "$work/stubs" "$work/nosudo" "$work/nodpkg" "$work/tools"
ln -s "$(command -v grep)" "$work/tools/grep"
cat >"$work/stubs/dpkg" <<'STUB'
#!/bin/bash
[ "$1" = -s ] || exit 2
for p in $STUB_MISSING; do [ "$p" = "$2" ] && exit 1; done
echo "Package: $2"; echo "Status: install ok installed"
STUB
cat >"$work/stubs/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $*" >>"$STUB_LOG"
[ "$1" = install ] && [ "${STUB_APT_FAILS:-0}" = 1 ] && exit 100
exit 0
STUB
cat >"$work/stubs/sudo" <<'STUB'
#!/bin/bash
echo "sudo:" >>"$STUB_LOG"
exec "$@"
STUB
cat >"$work/stubs/id" <<'STUB'
#!/bin/bash
echo "$STUB_UID"
STUB
chmod +x "$work"/stubs/*
for tool in dpkg apt-get id; do ln -s "$work/stubs/$tool" "$work/nosudo/$tool"; done
for tool in apt-get sudo id; do ln -s "$work/stubs/$tool" "$work/nodpkg/$tool"; done

# check NAME STUBS MODE UID MISSING APT_FAILS WANT_STATUS WANT_OUTPUT WANT_LOG
# (outputs and log as one line each, lines joined by '|').
check() {
  local name=$1 stubs=$2 mode=$3 uid=$4 missing=$5 fails=$6 want_status=$7 want_out=$8 want_log=$9
  local log="$work/$name.log" out status
  : >"$log"
  env -i PATH="$work/$stubs:$work/tools" STUB_LOG="$log" STUB_UID="$uid" STUB_MISSING="$missing" \
    STUB_APT_FAILS="$fails" "$BASH" "$setup" $mode >"$work/out" 2>&1
  status=$?
  out=$(tr '\n' '|' <"$work/out")
  local got_log
  got_log=$(tr '\n' '|' <"$log")
  if [ "$status" != "$want_status" ] || [ "$out" != "$want_out" ] || [ "$got_log" != "$want_log" ]; then
    echo "FAIL ($name): status $status (want $want_status)"
    echo "  output: $out"
    echo "    want: $want_out"
    echo "  log:    $got_log"
    echo "    want: $want_log"
    failures=$((failures + 1))
  fi
}

check all-there stubs test 0 "" 0 0 "" ""
check root-installs stubs test 0 "tmux clang" 0 0 \
  "setup: installing clang tmux|" \
  "apt-get update -q|apt-get install -y -q clang tmux|"
check demo-needs-no-tmux stubs demo 0 "tmux clang" 0 0 "" ""
check demo-installs-ncurses stubs demo 0 "libncurses-dev" 0 0 \
  "setup: installing libncurses-dev|" \
  "apt-get update -q|apt-get install -y -q libncurses-dev|"
check user-with-sudo stubs test 1000 "g++" 0 0 \
  "setup: installing g++ (with sudo)|" \
  "sudo:|apt-get update -q|sudo:|apt-get install -y -q g++|"
check user-without-sudo nosudo test 1000 "cmake tmux" 0 1 \
  "setup: these packages are missing: cmake tmux|setup: run this as root, or install them with: apt-get install cmake tmux|" \
  ""
check install-fails stubs demo 0 "cmake" 1 100 \
  "setup: installing cmake|" \
  "apt-get update -q|apt-get install -y -q cmake|"
check not-debian nodpkg demo 0 "cmake" 0 0 \
  "setup: no dpkg and apt-get here (not Debian); the build needs: cmake ninja-build g++ libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev|" \
  ""
check bad-argument stubs "" 0 "" 0 2 "usage: $setup demo|test|" ""

[ $failures -eq 0 ] && echo "ok (setup script)"
exit $((failures > 0))
