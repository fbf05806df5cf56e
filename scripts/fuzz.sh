#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each target, starting from the seeds
# in tests/fuzz/corpus/<target>. Crashes, timeouts and leaks go to build/fuzz/findings/<target>.
# Prints the executions and findings of every target and exits non-zero when one found something.
#
# Two ways to run:
#   a search (the default): FUZZ_SECONDS per target, from the seeds and from what earlier searches
#     kept in build/fuzz/corpus, where the new inputs go too; what it finds depends on time and luck.
#   a check (FUZZ_RUNS set): first every seed once, then a search of a fixed number of executions
#     from a fixed seed, starting from the seeds alone; the same sources give the same inputs, so a
#     finding is the change's and can be run again.
#   FUZZ_SECONDS  seconds per target of a search (default 60)
#   FUZZ_RUNS     executions per target of a check after the seeds: a number, or "default" for each
#                 target's own count (default_check_runs below)
#   FUZZ_SEED     the random seed of a check (default 1)
#   FUZZ_TARGETS  the targets to run (default: all)
#   FUZZ_FORKS    parallel fuzzing processes per target of a search (default 1; more use libFuzzer's -fork)
#   FUZZ_BUILD    the build directory (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
check_runs=${FUZZ_RUNS:-}
seed=${FUZZ_SEED:-1}
jobs=${JOBS:-$(nproc)}
forks=${FUZZ_FORKS:-1}
build=${FUZZ_BUILD:-build/fuzz}

# Keep in step with tests/fuzz/CMakeLists.txt.
all_targets=(parse_number decode_keys edit_line format_picture whole_pass symmetry)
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
    symmetry) echo 256 ;;
    *) echo 1024 ;;
  esac
}
# A whole pass whose factor never settles is slow: slow inputs get less of the search. Not in a
# check: it weighs inputs by how long they took, which differs from run to run.
extra_options() {
  case "$1" in
    whole_pass) if [ -z "$check_runs" ]; then echo -entropic_scale_per_exec_time=1; fi ;;
  esac
}
# The executions of a check, a few seconds per target on one core: a whole pass runs the program's
# dialogue and root finder, keys and lines go through the decoder and the editor, a number or a
# picture is one call; a symmetry check solves four polynomials at the exact stage's edges.
default_check_runs() {
  case "$1" in
    parse_number) echo 100000 ;;
    format_picture) echo 60000 ;;
    decode_keys | edit_line) echo 20000 ;;
    whole_pass) echo 5000 ;;
    symmetry) echo 300 ;;
  esac
}

cmake -S tests/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

# A check runs without address randomisation where the system allows it: libFuzzer learns from the
# values its comparisons see, pointers among them, and a pointer that moves from run to run would
# steer the same seed elsewhere.
launcher=()
if [ -n "$check_runs" ] && setarch -R true 2>/dev/null; then
  launcher=(setarch -R)
fi

# Every seed once: a crash, a check that fails or a leak on one of them is a finding.
replay_seeds() { # replay_seeds TARGET LOG
  local seeds
  mapfile -t seeds < <(find "tests/fuzz/corpus/$1" -type f | sort)
  [ ${#seeds[@]} -eq 0 ] && return 0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "${launcher[@]}" "$build/bin/${1}_fuzz" -timeout=10 -artifact_prefix="$build/findings/$1/" "${seeds[@]}" >"$2" 2>&1
}

# One target, its report on standard output; the status says whether it found something.
run_target() { # run_target TARGET
  local target=$1 status=0 findings log stamp options result start count corpus elapsed runs found rate
  findings="$build/findings/$target"
  log="$build/$target.log"
  stamp="$build/$target.start"
  mkdir -p "$findings"
  touch "$stamp"
  options=(-max_len="$(max_len "$target")" -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/"
           $(extra_options "$target"))
  result=0
  start=$(date +%s)
  set +e
  if [ -n "$check_runs" ]; then
    count=$check_runs
    [ "$count" = default ] && count=$(default_check_runs "$target")
    # A scratch folder for the inputs the check keeps, empty each time: the seeds alone are its start.
    corpus="$build/check-corpus/$target"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    echo "=== $target: every seed, then $count executions from seed $seed"
    replay_seeds "$target" "$build/$target.seeds.log"
    result=$?
    if [ "$result" -ne 0 ]; then
      log="$build/$target.seeds.log"
      grep -E '^Running: ' "$log" | tail -n 1 | sed 's/^Running: /the seed that fails: /' || true
    fi
    # -reload=0: no look, once a second, for inputs other processes left in the folder.
    options+=(-seed="$seed" -runs="$count" -reload=0)
  else
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    echo "=== $target: $seconds s, $forks process(es)"
    options+=(-max_total_time="$seconds")
    [ "$forks" -gt 1 ] && options+=(-fork="$forks" -ignore_crashes=1 -ignore_timeouts=1)
  fi
  if [ "$result" -eq 0 ]; then
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "${launcher[@]}" "$build/bin/${target}_fuzz" "${options[@]}" "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1
    result=$?
  fi
  set -e
  elapsed=$(($(date +%s) - start))
  if [ -z "$check_runs" ] && [ "$forks" -gt 1 ]; then
    # The parent's progress lines count the executions of all its jobs.
    runs=$(grep -oE '^#[0-9]+:' "$log" | tail -n 1 | tr -d '#:')
  else
    runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -n 1)
  fi
  runs=${runs:-0}
  found=$(find "$findings" -type f -newer "$stamp" | wc -l)
  rate=$((runs / (elapsed > 0 ? elapsed : 1)))
  echo "executions: $runs in $elapsed s ($rate/s), findings: $found"
  grep -E '^whole_pass: error' "$log" | sort -u | head -n 5 || true
  if [ "$result" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    grep -E 'ERROR|SUMMARY|runtime error|deadly signal|timeout' "$log" | head -n 5 || true
    find "$findings" -type f -newer "$stamp" | head -n 5
  fi
  printf '%-16s %12s executions %6s findings\n' "$target" "$runs" "$found" >"$build/$target.summary"
  return $status
}

# The targets side by side, at most JOBS at a time, each report printed whole in the targets' order.
status=0
pids=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  (
    result=0
    run_target "$target" >"$build/$target.report" 2>&1 || result=$?
    echo "$result" >"$build/$target.status"
  ) &
  pids+=($!)
done
wait "${pids[@]}" || true
summary=()
for target in "${targets[@]}"; do
  cat "$build/$target.report"
  [ "$(cat "$build/$target.status" 2>/dev/null || echo 1)" -eq 0 ] || status=1
  summary+=("$(cat "$build/$target.summary" 2>/dev/null || printf '%-16s did not run' "$target")")
done
if [ -n "$check_runs" ]; then
  echo "=== summary (every seed, then a fixed number of executions from seed $seed)"
else
  echo "=== summary ($seconds s per target)"
fi
printf '%s\n' "${summary[@]}"
exit $status
