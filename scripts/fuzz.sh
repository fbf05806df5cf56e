#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for FUZZ_SECONDS (default 60),
# starting from the seeds in tests/fuzz/corpus/<target>. New inputs go to build/fuzz/corpus, crashes
# to build/fuzz/findings. Exits non-zero when a target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
build=build/fuzz
cmake -S tests/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
status=0
for target in parse_number decode_keys; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  log="$build/$target.log"
  echo "=== $target: $seconds s"
  set +e
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/${target}_fuzz" -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1
  result=$?
  set -e
  grep -E '^Done [0-9]+ runs|stat::number_of_executed_units|cov: ' "$log" | tail -n 2 || true
  found=$(find "$findings" -type f | wc -l)
  echo "findings: $found"
  if [ "$result" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    grep -E 'ERROR|SUMMARY|runtime error|deadly signal' "$log" | head -n 5 || true
    find "$findings" -type f | head -n 5
  fi
done
exit $status
