#!/usr/bin/env bash
# Installs what building and testing Zandor needs on Debian 12 (apt-get).
set -euo pipefail

packages=(
  build-essential cmake
  qt6-base-dev qt6-translations-l10n libgl-dev
  qt6-multimedia-dev
  libx11-dev
  libgtest-dev
  fonts-liberation fonts-dejavu-core
  poppler-utils
  python3-dbfread
  desktop-file-utils
  lintian
  gnucobol3
  pybind11-dev python3-dev python3-numpy python3-pandas
  python3-pytest
  python3-dask python3-distributed
  ccache
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
