#!/usr/bin/env bash
# Runs every benchmark program of a build folder; each prints its figures and its ratios.
set -euo pipefail
dir=${1:-build/bench}
status=0
for program in "$dir"/bin/*_bench; do
  [ -x "$program" ] || continue
  echo "=== $(basename "$program")"
  "$program" || status=1
done
exit $status
