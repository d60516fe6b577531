#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (no display needed):
# first in build/, then once more in build-asan/, a second tree built with the
# address and undefined-behaviour sanitizers, where any report fails the run.
# ZANDOR_FAST=1 runs only the first, fast build.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
(cd "$top/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

[ "${ZANDOR_FAST:-0}" = 1 ] && exit 0

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
# A sanitizer report ends the test program with a failure status: ASan stops at
# the first error, undefined behaviour is not recovered from, leaks are checked
# at exit.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Only what libraries outside the program keep for good is left out (tests/lsan.supp).
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
cmake --build "$top/build-asan" -j"$jobs"
(cd "$top/build-asan" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

# -j converts the inputs on threads of one process: the executable built with
# the thread sanitizer runs the tests of -j and of signals, and any report
# (its own exit status, its lines on standard error) fails them.
cmake -S "$top" -B "$top/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$top/build-tsan" -j"$jobs" --target zandor-convert
(cd "$top/build" && ZANDOR_CONVERT_UNDER_TEST="$top/build-tsan/src/cli/zandor-convert" \
  TSAN_OPTIONS="halt_on_error=1:exitcode=66" ./tests/test_cli --gtest_filter='CliJobs.*:CliSignals.*')
