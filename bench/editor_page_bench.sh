#!/usr/bin/env bash
# The editor page with 5,000 cues and a translation track: opening, playback
# with the overlay, video frames, one autosave and a panel drag, each beside
# its anchor from the same run: bash bench/editor_page_bench.sh [build]
# (EDITOR_BENCH_SCRIPT runs another script of the page in the same setting.)
set -euo pipefail
BUILD=$(realpath "${1:-build}")
cd "$(dirname "$0")"
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  python3 "${EDITOR_BENCH_SCRIPT:-editor_page_bench.py}" "$BUILD/tests/shell_plugins/tessaline-scripted" \
  "$(realpath ../frontend)" "${@:2}"
