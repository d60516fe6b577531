#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zandor with data/ as its start
# directory (where the code tables and the help file lie).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# Without a display the window program cannot start; say so before spending
# minutes on a build. A platform chosen by QT_QPA_PLATFORM (offscreen, vnc)
# needs none.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "start.sh: keine Anzeige (weder DISPLAY noch WAYLAND_DISPLAY gesetzt); Zandor braucht eine grafische Oberfläche." >&2
  exit 1
fi
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
cd "$top/data"
exec "$top/build/zandor" "$@"
