#!/usr/bin/env bash
# The time a build of this tree stands for, in seconds since 1970: the last commit's, or outside a
# git checkout the date of the changelog's latest entry.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1 && time=$(git log -1 --format=%ct 2>/dev/null) &&
  [ -n "$time" ]; then
  echo "$time"
else
  dpkg-parsechangelog -l packaging/changelog -STimestamp
fi
