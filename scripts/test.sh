#!/usr/bin/env bash
# The test command: installs what is missing, checks the layers (scripts/check-layers.py)
# and the formatting (scripts/check-format.sh), builds, starts Xvfb, PulseAudio with a null
# sink and a private D-Bus session bus, and runs the whole suite with ctest twice: on the
# normal build, then on a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (TOVIMAR_TEST_SANITIZE=0 skips that second pass), then, with the whole suite only, runs
# every fuzz target for 20 s from its corpus (scripts/fuzz.sh; TOVIMAR_TEST_FUZZ=0 skips
# it). Extra arguments go to ctest (e.g. -R server -V) and leave the fuzz step out. Exits
# non-zero when any test fails or a fuzz target finds something. The services are all
# started here, so the tests run strict (TOVIMAR_TEST_STRICT=1): a test that would skip for
# a missing service fails instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
sanitize=${TOVIMAR_TEST_SANITIZE:-1}

"$top/scripts/install-deps.sh"
# The layers first: a broken rule fails at once, before anything is built.
python3 "$top/scripts/check-layers.py"
"$top/scripts/check-format.sh"
BUILD_DIR=$build "$top/scripts/build.sh"
if [ "$sanitize" != 0 ]; then
  BUILD_DIR=$build-sanitize "$top/scripts/build.sh" -DTOVIMAR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
fi

RUN_DIR=$(mktemp -d /tmp/tovimar-test.XXXXXX)
# shellcheck source=scripts/services.sh
. "$top/scripts/services.sh"
trap 'stop_services; rm -rf "$RUN_DIR"' EXIT
start_xvfb
start_pulse
start_dbus
export TOVIMAR_TEST_STRICT=1

rc=0
start=$(date +%s)
(cd "$build" && ctest --output-on-failure -j2 "$@") || rc=1
echo "suite wall time: $(( $(date +%s) - start )) s"

if [ "$sanitize" != 0 ]; then
  start=$(date +%s)
  echo "== the suite again under AddressSanitizer and UndefinedBehaviorSanitizer"
  (cd "$build-sanitize" &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --output-on-failure -j2 "$@") || rc=1
  echo "sanitizer suite wall time: $(( $(date +%s) - start )) s"
fi
# Seven targets of 20 s each keep the step near three minutes with the build: long enough
# for each to replay its corpus (a crash found once stays found) and mutate a little.
if [ "${TOVIMAR_TEST_FUZZ:-1}" != 0 ] && [ $# -eq 0 ]; then
  start=$(date +%s)
  echo "== the fuzz targets, 20 s each"
  BUILD_DIR=$build-fuzz "$top/scripts/fuzz.sh" 20 || rc=1
  echo "fuzz wall time: $(( $(date +%s) - start )) s"
fi
exit $rc
