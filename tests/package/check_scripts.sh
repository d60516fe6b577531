#!/usr/bin/env bash
# The start and package scripts of a checkout, run in a copy of scripts/ whose
# install and build steps are stand-ins that leave a mark: start.sh without a
# display says so in one line and stops before building; package.sh builds
# first only when there is no build.
# Usage: check_scripts.sh SOURCE_DIR
set -euo pipefail
source=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/data" "$work/bin"
cp "$source/scripts/start.sh" "$source/scripts/package.sh" "$work/scripts/"
for step in install-deps build; do
  printf '#!/bin/sh\necho ran >>"%s/%s.ran"\nmkdir -p "%s/build" && touch "%s/build/CPackConfig.cmake"\n' \
    "$work" "$step" "$work" "$work" >"$work/scripts/$step.sh"
  chmod +x "$work/scripts/$step.sh"
done
# cpack stands in too: it leaves one package where -B says.
printf '#!/bin/sh\nwhile [ "$1" != -B ]; do shift; done\nmkdir -p "$2" && touch "$2/zandor_1_all.deb"\n' >"$work/bin/cpack"
chmod +x "$work/bin/cpack"

# No display: one line on standard error, a failure status, nothing built.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$work/scripts/start.sh" \
  </dev/null >"$work/out" 2>"$work/err" || status=$?
[ "$status" -ne 0 ] || fail "start.sh without a display: status 0"
[ "$status" -ne 134 ] || fail "start.sh without a display aborted (134)"
[ ! -s "$work/out" ] || fail "start.sh wrote to standard output: $(cat "$work/out")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "start.sh said: $(cat "$work/err")"
grep -q 'Anzeige' "$work/err" || fail "start.sh said: $(cat "$work/err")"
[ ! -e "$work/build.ran" ] && [ ! -e "$work/install-deps.ran" ] || fail "start.sh built without a display"

# With a display it installs and builds (the program itself is not there).
DISPLAY=:99 bash "$work/scripts/start.sh" </dev/null >/dev/null 2>&1 || true
[ -e "$work/build.ran" ] || fail "start.sh with a display did not build"

# package.sh: no build yet, so it builds once; then the build is there.
rm -rf "$work/build" "$work"/*.ran
PATH="$work/bin:$PATH" bash "$work/scripts/package.sh" "$work/out-1" </dev/null >/dev/null ||
  fail "package.sh without a build"
[ "$(cat "$work/build.ran")" = ran ] || fail "package.sh without a build did not build"
[ -e "$work/out-1/zandor_1_all.deb" ] || fail "package.sh made no package"
rm "$work/build.ran"
PATH="$work/bin:$PATH" bash "$work/scripts/package.sh" "$work/out-2" </dev/null >/dev/null ||
  fail "package.sh with a build"
[ ! -e "$work/build.ran" ] || fail "package.sh built again over a build"
echo "start.sh and package.sh: as expected"
