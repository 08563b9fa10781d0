#!/usr/bin/env bash
# Installs what the build needs (scripts/setup.sh), builds the three
# programs (qm, qm-script and the recorder emulator recorder-sim), then runs
# qm against the emulator in a scratch working directory (scratch/demo), so a
# first run has a recorder.  The emulator makes the link file COM2 there,
# which is what qm uses by default.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/setup.sh demo
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target qm qm-script recorder-sim
bin="$top/build/default/bin"
work="$top/scratch/demo"
mkdir -p "$work"
cd "$work"
"$bin/recorder-sim" --log recorder.log >recorder-sim.out 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
# recorder-sim makes COM2 once the recorder is ready; stop here with its
# message when it cannot start (COM2 taken by another file, say).
for _ in $(seq 100); do
  [ -e COM2 ] && break
  if ! kill -0 "$sim" 2>/dev/null; then cat recorder-sim.out >&2; exit 1; fi
  sleep 0.1
done
[ -e COM2 ] || { echo "recorder-sim made no COM2; see scratch/demo/recorder-sim.out" >&2; exit 1; }
"$bin/qm"
