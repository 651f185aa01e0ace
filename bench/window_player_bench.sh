#!/usr/bin/env bash
# Player frame figures in the window program: bash bench/window_player_bench.sh [build]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
cd "$(dirname "$0")"
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  python3 window_player_bench.py "$BUILD/tessaline" "$BUILD/bench/bench_player"
