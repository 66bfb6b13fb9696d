#!/usr/bin/env bash
# Builds the Debian package of the player: installs what is missing, builds the program in
# BUILD_DIR (default build/ in the checkout), validates the desktop entry and the AppStream
# metainfo, packs it with cpack into BUILD_DIR/package and checks the package with lintian
# (any error fails). Prints the package's path last.
# Install it with: apt install ./build/package/tovimar_<version>_amd64.deb
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
BUILD_DIR=$build TARGETS=tovimar "$top/scripts/build.sh"
desktop-file-validate "$top/resources/tovimar.desktop"
appstreamcli validate --no-net "$top/resources/org.example.tovimar.metainfo.xml" >/dev/null
# An older build folder may predate the packaging rules: configure again before packing.
cmake "$build" >/dev/null
rm -f "$build"/package/tovimar_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
deb=$(ls "$build"/package/tovimar_*.deb)
# lintian prints its findings (warnings too) and says so when it runs as root; that is fine.
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2) ||
  { echo "lintian found errors in $deb" >&2; exit 1; }
echo "$deb"
