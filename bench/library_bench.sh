#!/usr/bin/env bash
# Library figures for 1,000 projects in the real window (start to first cards,
# search keystroke, clearing the search, idle memory), each beside its anchor:
#   bash bench/library_bench.sh [build]   (LIBRARY_BENCH_PROJECTS changes the count;
#   LIBRARY_BENCH_KEEP=<folder> keeps the made library there for later runs)
set -euo pipefail
BUILD=$(realpath "${1:-build}")
cd "$(dirname "$0")"
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  python3 library_window_bench.py "$BUILD/tests/shell_plugins/tessaline-scripted" "$(realpath ../frontend)"
