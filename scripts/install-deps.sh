#!/usr/bin/env bash
# Installs every Debian package Tovimar needs to build, run and test.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

PACKAGES=(
  # build
  cmake g++ make pkg-config git ccache clang-format
  # fuzz targets (scripts/fuzz.sh): clang with its sanitizer and libFuzzer runtimes
  clang-14 libclang-rt-14-dev
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools
  libqt5sql5-sqlite libqt5svg5-dev qtmultimedia5-dev libqt5multimedia5-plugins
  libqt5opengl5-dev
  libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev
  libsqlite3-dev libssl-dev libcpp-httplib-dev libgtest-dev
  python3 python3-fonttools
  # run and test
  ffmpeg openssl sqlite3 xvfb xauth x11-utils imagemagick libgl1-mesa-dri
  pulseaudio pulseaudio-utils dbus dbus-x11 fonts-dejavu-core
  # a standard web server for the media of the byte-range tests, and in front of the
  # reference server as its deployment guide sets it up; systemd-analyze checks its unit
  nginx-light systemd
  # benchmark
  mpv time libxcb1-dev
  # Debian package: build, check, validate
  dpkg-dev lintian appstream desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
