#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zandor with data/ as its start
# directory (where the code tables and the help file lie).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
cd "$top/data"
exec "$top/build/zandor" "$@"
