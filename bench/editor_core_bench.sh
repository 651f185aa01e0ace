#!/bin/sh
# Editor core figures (undo and redo on 5,000 cues, memory of 200 undo steps,
# getVisibleAt per frame, autosave of a 5,000-cue project with its
# translation track), each printed beside its anchor from the same run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$root/frontend"
npx rolldown editor_core/bench/editor_core_bench.ts --platform node --format esm --file "$out/bench.mjs" >/dev/null
node --expose-gc "$out/bench.mjs"
