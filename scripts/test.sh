#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts Xvfb, PulseAudio with a null
# sink and a private D-Bus session bus, runs the whole suite with ctest and stops them.
# Extra arguments go to ctest (e.g. -R server -V).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
BUILD_DIR=$build "$top/scripts/build.sh"

RUN_DIR=$(mktemp -d /tmp/tovimar-test.XXXXXX)
# shellcheck source=scripts/services.sh
. "$top/scripts/services.sh"
trap 'stop_services; rm -rf "$RUN_DIR"' EXIT
start_xvfb
start_pulse
start_dbus

start=$(date +%s)
set +e
(cd "$build" && ctest --output-on-failure -j2 "$@")
rc=$?
set -e
echo "suite wall time: $(( $(date +%s) - start )) s"
exit $rc
