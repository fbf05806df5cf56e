#!/usr/bin/env bash
# check-runpath.sh FOLDER...: no ELF program or library below the folders has a run path entry
# (RUNPATH or RPATH) that is empty or relative, which the loader reads from the working directory:
# every entry is absolute or starts with $ORIGIN. Counts the files checked; fails on a folder
# without any ELF file, and on every such entry.
set -euo pipefail
failures=0
for folder in "$@"; do
  checked=0
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    paths=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
    [ -n "$paths" ] || continue
    while IFS= read -r path; do
      # Each entry of the colon-separated list; a leading, trailing or doubled colon is an empty
      # one (the colon appended keeps a trailing empty entry, which read would drop).
      IFS=: read -r -a entries <<<"$path:"
      for entry in "${entries[@]}"; do
        case "$entry" in
          /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
          *)
            echo "check-runpath: $file: run path [$path] has the entry '$entry'" >&2
            failures=$((failures + 1))
            ;;
        esac
      done
    done <<<"$paths"
  done < <(find "$folder" -type f \( -perm -u+x -o -name '*.so*' \) -print0)
  if [ "$checked" -eq 0 ]; then
    echo "check-runpath: no program or library under $folder" >&2
    failures=$((failures + 1))
  else
    echo "check-runpath: $checked files under $folder"
  fi
done
[ "$failures" -eq 0 ]
