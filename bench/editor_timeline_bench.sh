#!/usr/bin/env bash
# The editor timeline with 5,000 cues and a translation track: a cue drag,
# rendered blocks, a zoom step, playback with the timeline following and the
# first paint, each beside its anchor from the same run:
#   bash bench/editor_timeline_bench.sh [build]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
cd "$(dirname "$0")"
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  python3 editor_timeline_bench.py "$BUILD/tests/shell_plugins/tessaline-scripted" "$(realpath ../frontend)"
