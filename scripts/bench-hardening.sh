#!/usr/bin/env bash
# What each hardening measure costs: the benchmarks built with all of them, with none, and with all
# but one, each in a folder of its own; then, in turn over the builds for ROUNDS rounds (default 3),
# Google Benchmark's figures of the root finder at degree 10 and the instructions and wall time
# from exec to the complete first screen.
set -euo pipefail
cd "$(dirname "$0")/.."
unset MAKEFLAGS MFLAGS MAKELEVEL
jobs=${JOBS:-$(nproc)}
rounds=${ROUNDS:-3}
all="stack-protector;fortify;cf-protection;bindnow"
declare -A measures=([all]=$all [none]="")
for measure in ${all//;/ }; do
  measures[without-$measure]=$(tr ';' '\n' <<<"$all" | grep -vx "$measure" | paste -sd';')
done
variants=(all none without-stack-protector without-fortify without-cf-protection without-bindnow)
for variant in "${variants[@]}"; do
  dir=build/hardening/$variant
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DWURZELIX_TESTS=OFF -DWURZELIX_BENCH=ON \
    -DWURZELIX_HARDENING="${measures[$variant]}" >/dev/null
  cmake --build "$dir" -j "$jobs" --target wurzelix rootfinder_bench terminal_bench >/dev/null
done
# Instructions in findRoots (Bairstow and the exact stage, both built with the measures) for two
# passes through a pipe: a degree-10 polynomial with integer coefficients, and (x - 1)^5 (x + 2)^5.
passes=$'10\n1\n-2\n3\n-4\n5\n-6\n7\n-8\n9\n-10\n11\n \n10\n1\n5\n0\n-30\n-15\n81\n30\n-120\n0\n80\n-32\n'
if command -v valgrind >/dev/null; then
  for variant in "${variants[@]}"; do
    out=$(mktemp)
    printf '%s' "$passes" | valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='findRoots*' \
      "build/hardening/$variant/bin/wurzelix" >/dev/null 2>&1 || true
    printf '%-26s instructions in findRoots, two passes: %s\n' "$variant" "$(sed -n 's/^summary: //p' "$out")"
    rm -f "$out"
  done
fi
for round in $(seq "$rounds"); do
  for variant in "${variants[@]}"; do
    dir=build/hardening/$variant
    echo "=== round $round: $variant (${measures[$variant]:-no measures})"
    "$dir/bin/rootfinder_bench" --no-table --benchmark_min_time=0.5 \
      --benchmark_filter='^(findRoots|exactRoots)/degree 10/(uniform|integer coefficients|clusters)' 2>/dev/null |
      grep -E '^(findRoots|exactRoots)/'
    "$dir/bin/terminal_bench" --first-screen
  done
done
