#!/usr/bin/env bash
# Runs every fuzz target built in the given build folder, one after the other,
# on a copy of its seed corpus (the corpus in the repo is never changed).  The
# targets share one budget of seconds, split evenly, so a new target makes
# each run shorter, not the whole longer.
# Usage: fuzz/run-short.sh BUILD_DIR [TOTAL_SECONDS]   (default 300)
set -euo pipefail
build=$1
total=${2:-300}
here=$(cd "$(dirname "$0")" && pwd)
status=0
shopt -s nullglob
targets=()
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/bin"; exit 1; }
seconds=$((total / ${#targets[@]}))
[ "$seconds" -ge 1 ] || seconds=1
echo "-- ${#targets[@]} targets, ${seconds}s each (${total}s in all)"
for target in "${targets[@]}"; do
  name=$(basename "$target")
  work=$(mktemp -d)
  if [ -d "$here/corpus/$name" ]; then cp -r "$here/corpus/$name/." "$work/"; fi
  echo "-- $name for ${seconds}s"
  # A fault's input is kept where the run started (crash-*, timeout-*).
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$PWD/" "$work" >"$work.log" 2>&1; then
    tail -n 60 "$work.log"
    status=1
  else
    grep -E '^(#[0-9]+.*DONE|Done)' "$work.log" | tail -n 1 || true
  fi
  rm -rf "$work" "$work.log"
done
exit $status
