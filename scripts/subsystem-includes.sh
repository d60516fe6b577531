#!/usr/bin/env bash
# Lists the includes from one folder of src/ to another (a subsystem, app,
# platform, state, toolkit), one line per pair with the files that make it:
#   viewers -> sample   viewers/forms/teditform.cpp
# With --pairs only the pairs. The build keeps the subsystems in the order
# ZANDOR_SUBSYSTEMS in CMakeLists.txt gives; this shows what that order rests on.
set -euo pipefail
src="$(cd "$(dirname "$0")/../src" && pwd)"
pairs_only=0
[ "${1:-}" = "--pairs" ] && pairs_only=1

cd "$src"
find . -mindepth 2 \( -name '*.h' -o -name '*.cpp' \) | sort | while read -r file; do
  file="${file#./}"
  from="${file%%/*}"
  { grep -oE '^#include "[a-z_]+/' "$file" || true; } | sed -E 's/^#include "([a-z_]+)\//\1/' | sort -u |
    while read -r to; do
      if [ "$to" != "$from" ]; then printf '%s -> %s\t%s\n' "$from" "$to" "$file"; fi
    done
done | sort | awk -F'\t' -v pairs_only="$pairs_only" '
  $1 != pair { if (pair != "") print (pairs_only ? pair : pair "\t" files); pair = $1; files = $2; next }
  { files = files " " $2 }
  END { if (pair != "") print (pairs_only ? pair : pair "\t" files) }'
