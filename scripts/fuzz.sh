#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for FUZZ_SECONDS (default 60),
# starting from the seeds in tests/fuzz/corpus/<target>. New inputs go to build/fuzz/corpus, crashes,
# timeouts and leaks to build/fuzz/findings/<target>. Prints the executions and findings of every
# target and exits non-zero when one found something.
#   FUZZ_SECONDS  seconds per target
#   FUZZ_TARGETS  the targets to run (default: all)
#   FUZZ_FORKS    parallel fuzzing processes per target (default 1; more use libFuzzer's -fork)
#   FUZZ_BUILD    the build directory (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
forks=${FUZZ_FORKS:-1}
build=${FUZZ_BUILD:-build/fuzz}

# Keep in step with tests/fuzz/CMakeLists.txt.
all_targets=(parse_number decode_keys edit_line format_picture whole_pass)
sources=$(cd tests/fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||' | sort | tr '\n' ' ')
listed=$(printf '%s\n' "${all_targets[@]}" | sort | tr '\n' ' ')
if [ "$sources" != "$listed" ]; then
  echo "fuzz.sh: the target list ($listed) differs from tests/fuzz ($sources)" >&2
  exit 2
fi
read -r -a targets <<<"${FUZZ_TARGETS:-${all_targets[*]}}"

# The longest input per target: an entry has 255 characters; a whole pass is kept to a few passes.
max_len() {
  case "$1" in
    whole_pass) echo 512 ;;
    *) echo 1024 ;;
  esac
}
# A whole pass whose factor never settles is slow: slow inputs get less of the search.
extra_options() {
  case "$1" in
    whole_pass) echo -entropic_scale_per_exec_time=1 ;;
  esac
}

cmake -S tests/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

status=0
summary=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  log="$build/$target.log"
  stamp="$build/$target.start"
  touch "$stamp"
  echo "=== $target: $seconds s, $forks process(es)"
  options=(-max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 -print_final_stats=1
           -artifact_prefix="$findings/" $(extra_options "$target"))
  [ "$forks" -gt 1 ] && options+=(-fork="$forks" -ignore_crashes=1 -ignore_timeouts=1)
  set +e
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/${target}_fuzz" "${options[@]}" "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1
  result=$?
  set -e
  if [ "$forks" -gt 1 ]; then
    # The parent's progress lines count the executions of all its jobs.
    runs=$(grep -oE '^#[0-9]+:' "$log" | tail -n 1 | tr -d '#:')
  else
    runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -n 1)
  fi
  runs=${runs:-0}
  found=$(find "$findings" -type f -newer "$stamp" | wc -l)
  rate=$((runs / (seconds > 0 ? seconds : 1)))
  echo "executions: $runs ($rate/s), findings: $found"
  grep -E '^whole_pass: error' "$log" | sort -u | head -n 5 || true
  if [ "$result" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    grep -E 'ERROR|SUMMARY|runtime error|deadly signal|timeout' "$log" | head -n 5 || true
    find "$findings" -type f -newer "$stamp" | head -n 5
  fi
  summary+=("$(printf '%-16s %12s executions %6s findings' "$target" "$runs" "$found")")
done
echo "=== summary ($seconds s per target)"
printf '%s\n' "${summary[@]}"
exit $status
