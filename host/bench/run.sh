#!/usr/bin/env bash
# Host benchmarks (not part of `make test`): page decode against `brotli -d`, start-up against a
# minimal WebKitGTK view. Usage: bash host/bench/run.sh   (RUNS=n for more start-up runs)
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --build build -j2 --target host-benchmarks >/dev/null
echo "== serving the page"
./build/host/bench_decode "${DECODE_RUNS:-15}"
echo
echo "== start-up"
node host/bench/startup.mjs
