#!/usr/bin/env bash
# The Debian package, built from the program already in the build folder: lintian finds no
# error; dpkg installs it (its Depends checked against this machine's packages) into a
# scratch root and removes it again; the program, desktop entry, icon, metainfo, manual
# page and licences land where a desktop and a software centre look for them.
# Usage: tst_package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d /tmp/tovimar-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null
deb=$(ls "$work"/pkg/tovimar_*_amd64.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2) ||
  fail "lintian reports errors"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt5widgets5 libqt5dbus5 libavformat59 libavfilter8 libqt5sql5-sqlite \
  libqt5multimedia5-plugins libqt5svg5; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

# A scratch root whose package database is this machine's: dpkg checks the Depends against
# what is installed here and refuses the package when one is missing.
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates"
cp /var/lib/dpkg/status "$admin/status"
touch "$admin/available"
for f in /var/lib/dpkg/info/*.list; do : >"$admin/info/${f##*/}"; done
dpkgr() { dpkg --admindir="$admin" --instdir="$root" --log=/dev/null "$@"; }
dpkgr -i "$deb" >/dev/null || fail "dpkg -i failed"
[ "$(dpkg-query --admindir="$admin" -W -f='${Status}' tovimar)" = "install ok installed" ] ||
  fail "not installed"

exe=$root/usr/bin/tovimar
desktop=$root/usr/share/applications/tovimar.desktop
icon=$root/usr/share/icons/hicolor/scalable/apps/tovimar.svg
metainfo=$root/usr/share/metainfo/org.example.tovimar.metainfo.xml
doc=$root/usr/share/doc/tovimar
for f in "$desktop" "$icon" "$metainfo" "$doc/copyright" "$doc/changelog.gz" \
  "$root/usr/share/man/man1/tovimar.1.gz"; do
  [ -f "$f" ] || fail "missing ${f#"$root"}"
done
[ -x "$exe" ] || fail "missing /usr/bin/tovimar"
! ldd "$exe" | grep -q 'not found' || fail "unresolved libraries: $(ldd "$exe" | grep 'not found')"

desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=tovimar' "$desktop" || fail "Exec is not the installed program"
grep -qx 'Icon=tovimar' "$desktop" || fail "Icon is not the installed icon"
grep -q '<svg' "$icon" || fail "icon is not an SVG file"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The whole tree as a software centre reads it: metainfo, its desktop entry and icon.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo lacks release $version"
zcat "$doc/changelog.gz" | head -1 | grep -qF "tovimar ($version)" || fail "changelog version"
for licence in "License: OFL-1.1" "License: Apache-2.0" "Vazirmatn" "Google Inc."; do
  grep -qF "$licence" "$doc/copyright" || fail "copyright lacks $licence"
done

dpkgr -r tovimar >/dev/null || fail "dpkg -r failed"
[ ! -e "$exe" ] && [ ! -e "$desktop" ] || fail "files left after removal"
echo "PASS"
