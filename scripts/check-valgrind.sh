#!/usr/bin/env bash
# One end-to-end run under valgrind's memcheck: three passes through a pipe, a rejected entry, a
# refused degree and the end of input inside a line. Any error or leak fails.
set -euo pipefail
binary=${1:?usage: check-valgrind.sh BINARY}
input=$'11\n2\n1\n-3\n2\n \n3\nx\n1\n0\n0\n-8\n \n10\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n \n2\n1'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
printf '%s' "$input" | valgrind --tool=memcheck --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=all --error-exitcode=99 --log-file="$log" \
  --suppressions="$(dirname "$0")/valgrind.supp" "$binary" >/dev/null || status=$?
grep -E 'ERROR SUMMARY|definitely|indirectly|possibly|still reachable|All heap' "$log" || true
# The input ends inside a line: the program's own status is 62 ("Eingabe nach Dateiende").
if [ $status -ne 62 ]; then
  echo "memcheck found errors (exit $status)"; cat "$log"; exit 1
fi
echo "memcheck: no error, no leak"
