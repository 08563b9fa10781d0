#!/usr/bin/env bash
# Installs the Debian packages the build needs and the machine lacks, so that
# scripts/demo.sh and scripts/test-all.sh are all a user types on a fresh
# Debian machine.  Both run it first.
#
# Usage: scripts/setup.sh demo|test
#   demo  what the normal build needs (compiler, CMake, Ninja, ncursesw,
#         GoogleTest, Google Benchmark)
#   test  that, and what the whole test command needs besides (clang with
#         its sanitizer and fuzzer runtime, tmux, rsvg-convert; groff for
#         the manual pages, file and dpkg-dev for building the Debian
#         package)
#
# It says what it installs before it installs it, with apt-get, through sudo
# when it does not run as root.  Nothing is installed when nothing is
# missing.  Without dpkg and apt-get (not Debian) it names the packages and
# leaves the rest to the user; without root and without sudo it names them
# and stops.  Exit status 0 when everything needed is there afterwards.
set -euo pipefail

demo_packages=(cmake ninja-build g++ libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev)
test_packages=(clang libclang-rt-14-dev tmux groff-base file dpkg-dev librsvg2-bin)

case "${1:-}" in
  demo) wanted=("${demo_packages[@]}") ;;
  test) wanted=("${demo_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 demo|test" >&2; exit 2 ;;
esac

if ! command -v dpkg >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "setup: no dpkg and apt-get here (not Debian); the build needs: ${wanted[*]}"
  exit 0
fi

missing=()
for package in "${wanted[@]}"; do
  # dpkg -s also knows packages that were removed but not purged.
  if ! dpkg -s "$package" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: these packages are missing: ${missing[*]}" >&2
  echo "setup: run this as root, or install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}${as_root:+ (with sudo)}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q "${missing[@]}"
