#!/usr/bin/env bash
# Requests a second and latency percentiles (p50, p99, max) of the reference server on
# loopback, directly and through the publisher's nginx (server/deploy/tovimar-nginx.conf):
# course synchronisations over TLS and media files over HTTP, on kept-alive connections,
# with several clients and with one. Builds what it needs in build/.
#   bench/server.sh [--seconds S] [--clients N] [--media BYTES] [--server PATH]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
TARGETS="tovimar-server tovimar-server-bench" BUILD_DIR=$build "$top/scripts/build.sh"
echo "$(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
exec "$build/bench/tovimar-server-bench" "$@"
