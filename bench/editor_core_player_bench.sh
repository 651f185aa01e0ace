#!/usr/bin/env bash
# 720p frames per second through the editor core's player bridge, beside the
# bare pull loop in the same run: bash bench/editor_core_player_bench.sh [build]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
cd "$(dirname "$0")"
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  python3 editor_core_player_bench.py "$BUILD/tessaline"
