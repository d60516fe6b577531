#!/usr/bin/env bash
# Configures and builds Zandor into build/ (Release with debug information),
# through ccache when it is there.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
cmake --build "$top/build" -j"$(nproc)"
