#!/usr/bin/env bash
# The Debian packages of a build tree, built into a scratch directory and
# checked as a user and the archive tools see them: lintian finds no error, no
# warning and no missing hardening; each package holds its own files
# (dpkg-deb -c), together they hold exactly what `cmake --install` installs,
# and the command line works from its package alone.
# Usage: check_packages.sh BUILD_DIR OUT_DIR CMAKE CPACK VERSION FORTIFIED(yes|no)
set -euo pipefail
build=$1 out=$2 cmake=$3 cpack=$4 version=$5 fortified=$6

fail() { echo "FAIL: $*" >&2; exit 1; }

# What each package must hold (beside its copyright file and changelog).
declare -A holds=(
  [zandor-convert]="usr/bin/zandor-convert usr/share/man/man1/zandor-convert.1.gz usr/share/man/man1/make_code_tables.1.gz usr/bin/make_code_tables
    usr/share/zandor/ebctoans.con usr/share/zandor/customer.con usr/share/zandor/hexlog.ini"
  [zandor]="usr/bin/zandor usr/libexec/zandor/zandor usr/share/man/man1/zandor.1.gz
    usr/share/zandor/korbel.hlp usr/share/zandor/echolot.wav usr/share/zandor/globe16.png
    usr/share/applications/zandor.desktop usr/share/icons/hicolor/128x128/apps/zandor.png"
  [python3-zandor]="usr/lib/python3/dist-packages/zandor/__init__.py usr/lib/python3/dist-packages/zandor/dask.py"
)

command -v lintian >/dev/null || fail "lintian is missing: scripts/install-deps.sh installs it"
rm -rf "$out"
mkdir -p "$out"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; fail "cpack"; }

found=$(find "$out" -maxdepth 1 -name '*.deb' -printf '%f\n' | sort)
wanted=$(for p in "${!holds[@]}"; do echo "${p}_${version}_$(dpkg --print-architecture).deb"; done | sort)
[ "$found" = "$wanted" ] || fail "packages built: $found; wanted: $wanted"

for package in "${!holds[@]}"; do
  deb="$out/${package}_${version}_$(dpkg --print-architecture).deb"
  # -I: the hardening tags are only information to lintian, but a shipped
  # program without them is a fault here.
  report=$(lintian -I --fail-on error,warning "$deb" 2>/dev/null) || fail "lintian on $package:
$report"
  if [ "$fortified" = no ]; then report=$(grep -v hardening-no-fortify-functions <<<"$report" || true); fi
  ! grep -q hardening- <<<"$report" || fail "lintian on $package: $(grep hardening- <<<"$report")"

  contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')
  for file in ${holds[$package]} "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.Debian.gz"; do
    grep -qx "$file" <<<"$contents" || fail "$package lacks $file"
  done
  grep -v "^usr/share/doc/$package/" <<<"$contents" | grep -v '/$' >>"$out/packaged"

  # Every program in the package protects its stack (lintian no longer looks).
  mkdir -p "$out/root/$package"
  dpkg-deb -x "$deb" "$out/root/$package"
  while read -r program; do
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program: no stack protector"
  done < <(find "$out/root/$package" -type f -exec sh -c 'head -c4 "$1" | grep -q ELF' _ {} \; -print)
done

# The command line and the libraries it links: none of the window's.
depends=$(dpkg-deb -f "$out/zandor-convert_${version}_"*.deb Depends)
! grep -Eiq 'libqt6(widgets|multimedia|gui)' <<<"$depends" || fail "zandor-convert depends on: $depends"
depends=$(dpkg-deb -f "$out/zandor_${version}_"*.deb Depends)
grep -q "zandor-convert (= $version)" <<<"$depends" || fail "zandor depends on: $depends"
grep -q "libqt6widgets" <<<"$depends" || fail "zandor depends on: $depends"

# Between them the packages hold what an installation holds, each file once:
# a file installed without a component would be missing from every package.
DESTDIR="$out/installed" "$cmake" --install "$build" --prefix /usr >/dev/null
installed=$(cd "$out/installed" && find . ! -type d | sed 's|^\./||' | sort)
packaged=$(sort "$out/packaged")
twice=$(uniq -d <<<"$packaged")
[ -z "$twice" ] || fail "in more than one package: $twice"
missing=$(comm -23 <(echo "$installed") <(echo "$packaged"))
[ -z "$missing" ] || fail "installed but in no package (give its install rule a COMPONENT): $missing"
extra=$(comm -13 <(echo "$installed") <(echo "$packaged"))
[ -z "$extra" ] || fail "packaged but not installed: $extra"

# The desktop entry starts the launcher where the package puts it.
grep -qx 'Exec=/usr/bin/zandor' "$out/root/zandor/usr/share/applications/zandor.desktop" ||
  fail "desktop entry: $(cat "$out/root/zandor/usr/share/applications/zandor.desktop")"

# The command line from its package alone, stripped, with the tables it carries.
mkdir -p "$out/home" "$out/work"
printf '\xC1\xC2\xC3' >"$out/work/HOST.DAT"
(cd "$out/work" && env -u ZANDOR_DATA_DIR -u XDG_DATA_HOME HOME="$out/home" \
  "$out/root/zandor-convert/usr/bin/zandor-convert" -q -t ebcdic -f 3 --crlf no -T ebctoans HOST.DAT </dev/null) ||
  fail "zandor-convert from its package"
[ "$(od -An -c "$out/work/HOSTc.dat" | tr -d ' ')" = 'ABC\r\n' ] || fail "HOSTc.dat: $(od -c "$out/work/HOSTc.dat")"

# The Python package imports from where its package puts it.
PYTHONPATH="$out/root/python3-zandor/usr/lib/python3/dist-packages" /usr/bin/python3 -c \
  'import zandor, zandor.dask; assert zandor.Error.__mro__[1] is Exception' </dev/null ||
  fail "import zandor from python3-zandor"

rm -rf "$out"
echo "packages: $found"
