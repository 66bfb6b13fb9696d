#!/usr/bin/env bash
# The scale benchmark: installs what is missing, builds the program and tovimar-scale,
# starts a virtual display and a private session bus, and runs it (big libraries made on
# the spot, the big course opened offline). Arguments go to tovimar-scale:
# [--launches N] [--shots DIR].
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
BUILD_DIR=$build TARGETS="tovimar tovimar-scale" "$top/scripts/build.sh" >/dev/null

RUN_DIR=$(mktemp -d /tmp/tovimar-scale.XXXXXX)
# shellcheck source=scripts/services.sh
. "$top/scripts/services.sh"
trap 'stop_services; rm -rf "$RUN_DIR"' EXIT
start_xvfb
start_dbus
"$build/bench/tovimar-scale" --program "$build/app/tovimar" "$@"
