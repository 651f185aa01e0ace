#!/usr/bin/env bash
# Dubbing in the real program (the test build) against the loopback double:
# the dubbing state's upkeep after one text edit at 1,500 clause groups, dub
# clips for 300 takes and the dub mix of 300 takes over 10 minutes, each
# beside its anchor from the same run: bash bench/editor_dubbing_bench.sh [build]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
cd "$(dirname "$0")"
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  python3 editor_dubbing_bench.py "$BUILD/tests/shell_plugins/tessaline-scripted" "$(realpath ../frontend)"
