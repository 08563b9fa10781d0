#!/usr/bin/env bash
# Builds and runs every test: the normal suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then short fuzz runs of the
# parsers that take outside input.  Set QM_SKIP_FUZZ=1 to leave the fuzz runs out.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs one ctest preset, keeping its summary line for the closing count.
run_tests() {
  ctest --preset "$1" -j "$jobs" 2>&1 | tee -a "$log"
  return "${PIPESTATUS[0]}"
}

echo "== normal build and tests"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
run_tests default

echo "== sanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
run_tests asan

if [ "${QM_SKIP_FUZZ:-0}" != 1 ] && command -v clang++ >/dev/null; then
  echo "== fuzz targets, short runs"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  fuzz/run-short.sh build/fuzz
fi
echo "== all test stages passed"
# One closing line for both suites: "tests: N passed, N failed".
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
     END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$log"
