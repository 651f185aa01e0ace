#!/bin/sh
# Caption list and export figures on 5,000 cues with a 5,000-cue translation
# track (export text, list assembly, search per keystroke, warnings, bytes
# sent to native per keystroke), each beside its anchor from the same run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$root/frontend"
npx rolldown editor/captions/bench/captions_bench.ts --platform node --format esm --file "$out/bench.mjs" >/dev/null
node "$out/bench.mjs"
