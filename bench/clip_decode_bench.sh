#!/usr/bin/env bash
# The page's side of clip audio: time to the first audible window of a 1-hour
# file and the web process's memory while that hour plays through the clip
# decoder: bash bench/clip_decode_bench.sh [build]
# (The decode itself beside the ffmpeg program: build/bench/bench_clip_decode.)
set -euo pipefail
BUILD=$(realpath "${1:-build}")
cd "$(dirname "$0")"
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  python3 clip_decode_bench.py "$BUILD/tessaline"
