#!/bin/bash
# No include under src/ reaches round the layers by a path: none climbs out of its folder ("../")
# or names a file by an absolute path. A module sees another's headers only through what it links.
# Usage: check-includes.sh <source folder>
set -euo pipefail
src=$1
if found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](/|([^">]*/)?\.\.(/|["> ]))' "$src" \
           --include='*.cpp' --include='*.h'); then
  echo "includes by a path out of their module:"
  echo "$found"
  exit 1
fi
echo "no include under $src climbs out of its module"
