#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with. Idempotent.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev libqt6opengl6-dev
  qt6-image-formats-plugins libqt6sql6-sqlite
  libproj-dev proj-bin proj-data
  libsqlite3-dev sqlite3 libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libzip-dev libxlsxwriter-dev libfreexl-dev
  libboost-dev libmuparser-dev libshp-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth x11-utils imagemagick fonts-dejavu-core adwaita-icon-theme
  geographiclib-tools python3 python3-pyftpdlib gdal-bin python3-ezdxf
  libgeos-dev python3-shapely python3-sqlglot libxml2-utils
  python3-openpyxl python3-xlrd
  libjpeg-dev libpng-dev libtiff-dev
  poppler-utils libreoffice-writer-nogui libreoffice-calc-nogui
  libemf-dev emf2svg
  qhull-bin libqhull-dev
  mapserver-bin cgi-mapserver
  libeigen3-dev python3-numpy python3-networkx
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
