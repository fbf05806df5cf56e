#!/usr/bin/env bash
# uninstall.sh BUILD DESTDIR PREFIX: removes what `cmake --install BUILD` puts under DESTDIR/PREFIX,
# and nothing else. The list comes from installing the same build into a scratch folder, so it
# needs no record of an earlier install; the stage's own folder goes too once it is empty.
set -euo pipefail
build=$1 destdir=$2 prefix=$3
case "$prefix" in /*) ;; *) echo "uninstall: PREFIX must be an absolute path" >&2; exit 2 ;; esac
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" "${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null
root="$destdir$prefix"
(cd "$scratch$prefix" && find . \( -type f -o -type l \) -printf '%P\n') | sort | while read -r file; do
  if [ -e "$root/$file" ] || [ -L "$root/$file" ]; then
    echo "-- Removing: $root/$file"
    rm -f "$root/$file"
  fi
done
for dir in lib/wurzelix share/doc/wurzelix; do
  [ -d "$root/$dir" ] && rmdir --ignore-fail-on-non-empty "$root/$dir"
done
exit 0
