#!/usr/bin/env bash
# Run by make install before it copies anything: would the installed program load its stage there?
# It trusts the stage and the folders on its way (the prefix, lib, lib/wurzelix) as far as it trusts
# itself: anyone else who may write one of them (its owner when that is not root, its group, every
# user) must be able to change the program as well, through bin/wurzelix or bin. Folders that are
# still missing count as the install makes them (755, its user's). Says what would be refused and how
# to mend it, and ends with status 1 then; nothing is installed.
# Usage: check-install-target.sh TARGET (the prefix below DESTDIR)
set -euo pipefail
prefix=$(realpath -m -- "$1")
installer=$(id -u)

# writers PATH: who besides root may write PATH, as words: u:UID for its owner, g:GID for a group
# that may write it, o for every user; a folder with the sticky bit counts for its owner alone.
writers() {
  local path=$1 uid gid mode bits
  if [ -e "$path" ] || [ -L "$path" ]; then
    read -r uid gid mode < <(stat -c '%u %g %a' -- "$path")
  else
    uid=$installer gid=0 mode=755
  fi
  bits=$((8#$mode))
  [ "$uid" -eq 0 ] || printf 'u:%s\n' "$uid"
  if [ -d "$path" ] && ((bits & 01000)); then return; fi
  if ((bits & 020)); then printf 'g:%s\n' "$gid"; fi
  if ((bits & 002)); then printf 'o\n'; fi
}

# The program's side: its file (the install's, its user's) and its folder.
program_side=$( (writers "$prefix/bin"; [ "$installer" -eq 0 ] || printf 'u:%s\n' "$installer") | sort -u)

problems=()
mends=()
open_to_all=false
if grep -qx o <<<"$program_side"; then open_to_all=true; fi
for path in "$prefix" "$prefix/lib" "$prefix/lib/wurzelix"; do
  if [ -L "$path" ]; then
    problems+=("$path: a symbolic link, which the program does not follow")
    continue
  fi
  $open_to_all && continue
  while read -r who; do
    [ -n "$who" ] || continue
    grep -qxF -- "$who" <<<"$program_side" && continue
    case $who in
      u:*) problems+=("$path: owned by uid ${who#u:}, who could change the stage but not the program")
        mends+=("chown root '$path'") ;;
      g:*) problems+=("$path: writable by its group (gid ${who#g:}), which cannot write $prefix/bin")
        mends+=("chmod g-w '$path'") ;;
      o) problems+=("$path: writable by every user, who cannot write $prefix/bin")
        mends+=("chmod o-w '$path'") ;;
    esac
  done < <(writers "$path")
done
if [ -L "$prefix/bin" ]; then
  problems+=("$prefix/bin: a symbolic link: the program would look for its stage beside the folder it leads to")
fi

[ ${#problems[@]} -eq 0 ] && exit 0
{
  echo "make install: the program in $prefix/bin would refuse its stage in $prefix/lib/wurzelix,"
  echo "since others may write where they cannot change the program itself:"
  printf '  %s\n' "${problems[@]}"
  echo "Nothing is installed. Mend it with one of:"
  if [ ${#mends[@]} -gt 0 ]; then
    printf '  %s\n' "$(printf '%s; ' "${mends[@]}" | sed 's/; $//')"
  fi
  echo "  make install PREFIX=<a folder that only root, or only you, can write>"
  echo "  make deb, then install build/release/wurzelix_<version>_amd64.deb (it installs to /usr)"
} >&2
exit 1
