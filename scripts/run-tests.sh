#!/usr/bin/env bash
# make test: the four stages side by side, so that a machine with few cores is kept busy while one
# stage waits on terminals and another compiles: the plain suite, the install and package check,
# the suite under ASan + UBSan, the fuzz targets' check. Each stage's output goes to a log of its
# own, printed whole as the stage ends; then one line a stage with its time and its outcome. The
# status is 0 when every stage passed.
#   JOBS     compiler jobs in all (default: the cores), a quarter of them (at least one) to each
#            stage's build, so that the four builds together keep to JOBS; each suite runs
#            JOBS x 8 tests at a time, as most of them wait on a program at a terminal.
#   STAGES   the stages to run (default: all four)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
# The stages are make runs of their own, not part of a caller's: no jobserver passed down.
unset MAKEFLAGS MFLAGS MAKELEVEL
jobs=${JOBS:-$(nproc)}
stage_jobs=$(((jobs + 3) / 4))
read -r -a stages <<<"${STAGES:-test-plain test-install test-sanitize test-fuzz}"
# Everything every stage needs, installed once: apt-get takes one caller at a time.
./scripts/install-deps.sh deb man lintian fuzz || exit 1
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
declare -A pid_stage
for stage in "${stages[@]}"; do
  (
    start=$EPOCHREALTIME
    status=0
    make -s "$stage" JOBS="$stage_jobs" TEST_JOBS=$((jobs * 8)) >"$logs/$stage.log" 2>&1 || status=$?
    # The wall time, and the processor time of everything the stage ran: the second line of
    # `times` (written by this shell itself; a command substitution would count its own children).
    times >"$logs/$stage.times"
    processor=$(sed -n 2p "$logs/$stage.times" |
      awk '{ t = 0; for (i = 1; i <= 2; ++i) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }; print t }')
    echo "$status $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }') $processor" >"$logs/$stage.result"
  ) &
  pid_stage[$!]=$stage
done
# Each log as its stage ends.
left=${#stages[@]}
while [ "$left" -gt 0 ]; do
  wait -n -p done_pid || true
  stage=${pid_stage[$done_pid]:-}
  [ -n "$stage" ] || continue
  left=$((left - 1))
  echo "=== $stage"
  cat "$logs/$stage.log"
done
status=0
echo "=== stages (wall time; processor time, user + system)"
for stage in "${stages[@]}"; do
  read -r result wall processor <"$logs/$stage.result" 2>/dev/null || { result=1 wall=0 processor=0; }
  outcome=passed
  if [ "$result" -ne 0 ]; then
    outcome="failed (status $result)"
    status=1
  fi
  printf '%-14s %7.1f s wall %8.1f s processor  %s\n' "$stage" "$wall" "$processor" "$outcome"
done
exit $status
