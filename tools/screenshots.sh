#!/usr/bin/env bash
# Takes a screenshot of each window of Zandor under a virtual X server and
# writes them as PNG files (doc/screenshots by default), for the README.
#
#   tools/screenshots.sh [BUILD_DIR] [OUT_DIR]
#
# Needs a built tree (build/ by default) and Xvfb, xdotool and ImageMagick's
# import (Debian: xvfb xdotool imagemagick); it installs nothing. The program
# runs in a temporary start directory with sample files, its settings in a
# temporary configuration directory; nothing of yours is read or written.
# There is no window manager, so the pictures show the windows without
# title bars; document windows show inside the main window.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=$(mkdir -p "${2:-$top/doc/screenshots}" && cd "${2:-$top/doc/screenshots}" && pwd)

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool fehlt (Debian: xvfb xdotool imagemagick)" >&2; exit 1; }
done
[ -x "$build/zandor" ] || { echo "screenshots.sh: $build/zandor fehlt; erst bauen (scripts/build.sh)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
zandor_pid=""
finish() {
  if [ -n "$zandor_pid" ]; then kill "$zandor_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# The start directory: the shipped files and three sample inputs.
mkdir -p "$work/start" "$work/config" "$work/data"
cp -r "$top/data/." "$work/start/"
for n in $(seq 1001 1040); do printf 'KUNDE %d Musterstrasse %d 12345 Musterstadt\r\n' "$n" "$((n % 97))"; done \
  > "$work/start/KUNDEN.DAT"
# A dBase III table: NAME C 20, ORT C 15, two records.
{
  printf '\003\176\014\031\002\000\000\000\141\000\044\000'; head -c 20 /dev/zero
  printf 'NAME\0\0\0\0\0\0\0C\0\0\0\0\024\0'; head -c 14 /dev/zero
  printf 'ORT\0\0\0\0\0\0\0\0C\0\0\0\0\017\0'; head -c 14 /dev/zero
  printf '\r'
  printf ' %-20s%-15s' 'Meier GmbH' 'Hamburg' 'Schulze & Sohn' 'München'
  printf '\032'
} > "$work/start/KUNDEN.DBF"
printf '12\r\n8\r\n30\r\n' > "$work/start/KUNDEN.std"
# The customers' copybook: where a house number has one digit, the fields
# after it no longer match, which the field window and the bands show.
cat > "$work/start/KUNDEN.cpy" <<'COPYBOOK'
       01  KUNDE.
           05  ART         PIC X(6).
           05  NUMMER      PIC 9(4).
           05  FILLER      PIC X.
           05  STRASSE     PIC X(14).
           05  HAUSNR      PIC 99.
           05  FILLER      PIC X.
           05  PLZ         PIC 9(5).
           05  FILLER      PIC X.
           05  ORT         PIC X(11).
COPYBOOK

display=""
for n in $(seq 91 120); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { echo "screenshots.sh: keine freie Anzeige" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# The newest shown window whose title is exactly $1.
window() {
  local id
  for id in $(xdotool search --onlyvisible --name ".*" 2>/dev/null); do
    if [ "$(xdotool getwindowname "$id")" = "$1" ]; then echo "$id"; fi
  done | tail -1
}
waitfor() {
  for _ in $(seq 100); do
    id=$(window "$1"); [ -n "$id" ] && { sleep 0.6; echo "$id"; return; }
    sleep 0.1
  done
  echo "screenshots.sh: Fenster \"$1\" erscheint nicht" >&2
  for w in $(xdotool search --onlyvisible --name '.*'); do echo "  [$(xdotool getwindowname "$w")]" >&2; done
  exit 1
}
shoot() { import -window "$1" -strip PNG8:"$out/$2.png"; echo "$out/$2.png"; }
key() { xdotool key --clearmodifiers "$@"; sleep 0.5; }
main_title="Zandor v1.5d - TextMode "
# "&Öffnen" by a click: a key the server's keymap lacks reaches Qt as another.
openfile() {
  xdotool mousemove --window "$main" 120 12 click 1; sleep 0.5
  waitfor "Zandor v1.5d" >/dev/null
  xdotool type --delay 20 "$work/start/$1"; key Return
}

(cd "$work/start" && XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" LANG=de_DE.UTF-8 \
  exec "$build/zandor") >/dev/null 2>&1 &
zandor_pid=$!

main=$(waitfor "$main_title")
# The splash screen comes with the first paint and goes after 13 seconds.
sleep 1; shoot "$(waitfor "Zandor v1.5cd")" splash >/dev/null
sleep 13
shoot "$main" main >/dev/null
key alt+d;            shoot "$(waitfor FileTyp)" filetype
key alt+v;            shoot "$(waitfor Delimiter)" delimiter;   key Return
key alt+f;            key Return
key alt+udiaeresis;   shoot "$(waitfor Translate)" translate;   key alt+z; key Return
key alt+n;            shoot "$(waitfor Options)" options
key alt+b;            waitfor Satzbeschreibung >/dev/null;      key alt+d; sleep 0.5
xdotool type --delay 20 "$work/start/KUNDEN.cpy"; key Return;    sleep 0.5; key alt+c
shoot "$(waitfor Satzbeschreibung)" layout;                     key alt+a; key Return
key alt+a;            shoot "$(waitfor ZdAbout)" about;         key Escape
key alt+h;            shoot "$(waitfor 'Zandor Hilfe')" help;   key Escape

openfile KUNDEN.DAT
sleep 1;              shoot "$main" data-show
key alt+f;            waitfor Satzbeschreibung >/dev/null
xdotool type --delay 20 "$work/start/KUNDEN.cpy"; key Return
sleep 1;              shoot "$main" fields;                     key ctrl+F4
key alt+i;            sleep 0.5; shoot "$main" infoform
key ctrl+Tab
key alt+t;            shoot "$(waitfor Position)" position;     key Escape
key alt+m;            waitfor Information >/dev/null;           key Return
shoot "$(waitfor Sample_Form)" sample;                          key alt+a
key F6; key alt+v;    shoot "$(waitfor Convert)" convert;       key alt+a

openfile KUNDEN.DBF
sleep 1;              shoot "$main" dbase
key alt+i;            sleep 0.5; shoot "$main" dbase-info
openfile KUNDEN.std
sleep 1;              shoot "$main" structure-file
key F6; key alt+e;    sleep 0.5; shoot "$main" tiled
