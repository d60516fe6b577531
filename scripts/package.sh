#!/usr/bin/env bash
# Builds the Debian package of Zandor from the build tree into the directory
# given (default: build/package); install it with `sudo apt install ./zandor_*.deb`.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$top/build/package}"
mkdir -p "$out"
cpack -G DEB --config "$top/build/CPackConfig.cmake" -B "$out"
ls "$out"/*.deb
