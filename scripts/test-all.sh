#!/usr/bin/env bash
# Installs what the tests need (scripts/setup.sh), then builds and runs every
# test: the normal suite, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then short fuzz runs of the readers of outside
# input (five minutes for all targets together).  Set QM_SKIP_FUZZ=1 to leave the fuzz runs out.  The last
# line says what ran and how it went, stage by stage, also when a stage
# failed and the run stopped there.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
log=$(mktemp)
summary=()
closing_line() {
  rm -f "$log"
  local line="tests:" sep=" "
  for part in "${summary[@]}"; do line+="$sep$part"; sep=", "; done
  [ ${#summary[@]} -gt 0 ] || line+=" none ran"
  echo "$line"
}
trap closing_line EXIT

# Runs one ctest preset and adds "LABEL N passed" (and "M failed") to the
# summary; a failed suite ends the run.
run_tests() {
  local preset=$1 label=$2 status counts
  set +e
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  counts=$(awk '/tests passed, [0-9]+ tests failed out of/ {
                  printf "%d passed", $NF - $4; if ($4 > 0) printf " and %d failed", $4 }' "$log")
  summary+=("$label ${counts:-did not finish}")
  if [ "$status" -ne 0 ]; then
    summary[-1]+=" (stopped here)"
    exit "$status"
  fi
}

scripts/setup.sh test

echo "== normal build and tests"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
run_tests default normal

echo "== sanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
run_tests asan sanitizer

if [ "${QM_SKIP_FUZZ:-0}" != 1 ] && command -v clang++ >/dev/null; then
  echo "== fuzz targets, short runs"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  targets=$(find build/fuzz/bin -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | wc -l)
  if fuzz/run-short.sh build/fuzz 300; then
    summary+=("fuzz $targets targets clean")
  else
    summary+=("fuzz $targets targets, a fault found (stopped here)")
    exit 1
  fi
else
  summary+=("fuzz skipped")
fi
echo "== all test stages passed"
