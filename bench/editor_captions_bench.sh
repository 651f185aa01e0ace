#!/usr/bin/env bash
# The caption list on 5,000 cues with a 5,000-cue translation track, each
# figure beside its anchor from the same run: first the export text, list
# assembly, search, warnings and bytes to native in node, then the real
# program under a virtual display (keystrokes, search, scrolling, export,
# merge and split, opening and playback):
#   bash bench/editor_captions_bench.sh [build]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$root/frontend"
npx rolldown editor/captions/bench/captions_bench.ts --platform node --format esm --file "$out/bench.mjs" >/dev/null
echo "In node:"
node "$out/bench.mjs"
echo
cd "$root/bench"
export NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  python3 editor_captions_bench.py "$BUILD/tests/shell_plugins/tessaline-scripted" "$root/frontend"
