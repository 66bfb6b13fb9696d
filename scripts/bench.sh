#!/usr/bin/env bash
# The playback benchmark: installs what is missing, builds, starts a virtual display and
# PulseAudio with a null sink, and runs bench/run.sh (the real pipeline beside mpv and the
# ffmpeg floor on generated 720p30 and 1080p30 clips). Arguments: [SECONDS] [WxH ...].
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
BUILD_DIR=$build "$top/scripts/build.sh"

RUN_DIR=$(mktemp -d /tmp/tovimar-bench.XXXXXX)
# shellcheck source=scripts/services.sh
. "$top/scripts/services.sh"
trap 'stop_services; rm -rf "$RUN_DIR"' EXIT
start_xvfb
start_pulse
sh "$top/bench/run.sh" "$build" "$@"
