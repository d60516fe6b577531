#!/usr/bin/env bash
# Builds the Debian packages of Zandor, zandor-convert (the command line) and
# zandor (the window program), into the directory given (default:
# build/package), building first when there is no build yet. Install them with
# `sudo apt install ./build/package/*.deb`.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$top/build/package}"
[ -f "$top/build/CPackConfig.cmake" ] || "$top/scripts/build.sh"
mkdir -p "$out"
# cpack brings the build up to date before it installs.
cpack -G DEB --config "$top/build/CPackConfig.cmake" -B "$out"
ls "$out"/*.deb
