#!/usr/bin/env bash
# Builds the package twice from this tree's files, copied into two scratch folders of different
# names and depths, with SOURCE_DATE_EPOCH from the last commit: the two packages must be the same
# byte for byte, and no file in them may hold the folder it was built in.
set -euo pipefail
cd "$(dirname "$0")/.."
unset MAKEFLAGS MFLAGS MAKELEVEL
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(./scripts/source-date-epoch.sh)}
export SOURCE_DATE_EPOCH
jobs=${JOBS:-$(nproc)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trees=("$scratch/a" "$scratch/a-longer-name/and/deeper")
for tree in "${trees[@]}"; do
  mkdir -p "$tree"
  # What a clone of this tree would hold, uncommitted changes included.
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$tree"
  echo "building in $tree"
  make -C "$tree" -s deb JOBS="$jobs" >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; exit 1; }
done
debs=()
status=0
for tree in "${trees[@]}"; do
  deb=$(ls "$tree"/build/release/wurzelix_*_amd64.deb)
  debs+=("$deb")
  dpkg-deb -x "$deb" "$tree.unpacked"
  if grep -rlaF "$tree" "$tree.unpacked" "$deb"; then
    echo "check-reproducible: the package built in $tree holds that folder's name" >&2
    status=1
  fi
done
if cmp -s "${debs[0]}" "${debs[1]}"; then
  echo "ok: the two packages are the same ($(sha256sum <"${debs[0]}" | cut -c1-16)..., SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
else
  echo "check-reproducible: the two packages differ" >&2
  (cd "${trees[0]}.unpacked" && find . -type f) | while read -r file; do
    cmp -s "${trees[0]}.unpacked/$file" "${trees[1]}.unpacked/$file" || echo "  differs: $file" >&2
  done
  status=1
fi
exit $status
