#!/usr/bin/env bash
# Builds and runs every test: the normal suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then short fuzz runs of the
# parsers that take outside input.  Set QM_SKIP_FUZZ=1 to leave the fuzz runs out.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== normal build and tests"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

echo "== sanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

if [ "${QM_SKIP_FUZZ:-0}" != 1 ] && command -v clang++ >/dev/null; then
  echo "== fuzz targets, short runs"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  fuzz/run-short.sh build/fuzz
fi
echo "== all test stages passed"
