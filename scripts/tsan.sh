#!/usr/bin/env bash
# The pipeline's test programs under ThreadSanitizer: builds them into BUILD_DIR (default
# build-tsan/) with TOVIMAR_TSAN, starts the same services as the test command and runs them
# with the suppressions of tests/player/tsan.supp (Debian's libraries are not instrumented).
# Exits non-zero on a failure or a race report. Extra arguments go to ctest.
# Not part of the test command: with it the whole run would pass 30 minutes on 2 cores.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-tsan}
tests="tst_decoder tst_downloader tst_audiofail tst_playback tst_captioning"

"$top/scripts/install-deps.sh"
BUILD_DIR=$build TARGETS="$tests" "$top/scripts/build.sh" -DTOVIMAR_TSAN=ON

RUN_DIR=$(mktemp -d /tmp/tovimar-tsan.XXXXXX)
# shellcheck source=scripts/services.sh
. "$top/scripts/services.sh"
trap 'stop_services; rm -rf "$RUN_DIR"' EXIT
start_xvfb
start_pulse
start_dbus
export TOVIMAR_TEST_STRICT=1
export TSAN_OPTIONS="suppressions=$top/tests/player/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
(cd "$build" && ctest --output-on-failure -j2 -R "^($(tr ' ' '|' <<<"$tests"))\$" "$@")
