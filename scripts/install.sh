#!/usr/bin/env bash
# Installs what building needs, builds Zandor and installs it like a desktop
# program: into /usr/local, or into the prefix given (for example ~/.local).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
prefix="${1:-/usr/local}"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
sudo=""
if ! { mkdir -p "$prefix" 2>/dev/null && [ -w "$prefix" ]; }; then
  sudo="sudo"
fi
$sudo cmake --install "$top/build" --prefix "$prefix"
