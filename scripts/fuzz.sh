#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer)
# into BUILD_DIR (default build-fuzz/) and runs each for SECONDS (default 60) from its
# corpus in fuzz/corpus/NAME, with its dictionary fuzz/dict/NAME.dict when there is one.
# Prints each target's executions, coverage and findings; exits non-zero when any target
# found something (the input is kept as fuzz-findings/NAME/crash-* in the build folder).
# FUZZ_TARGETS (space-separated names) limits the run to those targets.
# New inputs go to a scratch folder, not into the corpus of the checkout. Leaks are not
# looked for (Qt and the font and media libraries keep allocations for the process); the
# sanitizers' quarantine is kept small, so that long runs do not grow past the memory limit.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-fuzz}
seconds=${1:-60}

"$top/scripts/install-deps.sh"
CC=clang-14 CXX=clang++-14 BUILD_DIR=$build TARGETS=fuzz "$top/scripts/build.sh" \
  -DTOVIMAR_FUZZ=ON -DBUILD_TESTING=OFF

names=${FUZZ_TARGETS:-$(cat "$build/fuzz/targets.txt")}
work=$(mktemp -d /tmp/tovimar-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
findings=$build/fuzz-findings
rc=0
printf '%-10s %12s %8s %8s %8s  %s\n' target executions cov ft corpus findings
for name in $names; do
  mkdir -p "$work/$name" "$findings/$name"
  # Rich text is fitted to a budget before layout: an input that takes a second is a finding.
  timeout=25
  [ "$name" = richtext ] && timeout=1
  args=(-max_total_time="$seconds" -print_final_stats=1 -timeout="$timeout" -rss_limit_mb=4096
    -artifact_prefix="$findings/$name/")
  dict=$top/fuzz/dict/$name.dict
  [ -f "$dict" ] && args+=(-dict="$dict")
  log=$work/$name.log
  status=0
  # The working corpus first: libFuzzer writes new inputs there and only reads the others.
  (cd "$work" && ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=32 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$name" "${args[@]}" "$work/$name" "$top/fuzz/corpus/$name") \
    >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.*corp: \([0-9]*\).*/\1/p' <<<"$last")
  found=none
  if [ "$status" != 0 ]; then
    found=$(ls "$findings/$name" | tr '\n' ' ')
    [ -n "$found" ] || found="exit $status"
    rc=1
  fi
  printf '%-10s %12s %8s %8s %8s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
  if [ "$status" != 0 ]; then
    grep -E -A30 '==ERROR|runtime error|==fuzz==|Timeout|out-of-memory' "$log" | head -60 || tail -40 "$log"
  fi
done
exit $rc
