#!/usr/bin/env bash
# Window program figures under a virtual display: bash bench/window_bench.sh [build]
# (WINDOW_BENCH_RUNS sets the number of start-up runs of each program, 5 by default.)
set -euo pipefail
BUILD=$(realpath "${1:-build}")
cd "$(dirname "$0")"
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  python3 window_bench.py "$BUILD/tessaline" "$BUILD/tests/window/tessaline-testhost" "$BUILD/bench/bare-webview"
