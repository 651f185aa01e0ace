#!/usr/bin/env bash
# The timeline playhead's cost during playback on the editor page with 5,000
# cues: turns with it shown and hidden in one session, beside a bare
# requestAnimationFrame loop: bash bench/editor_playhead_bench.sh [build] [turns]
EDITOR_BENCH_SCRIPT=editor_playhead_bench.py exec bash "$(dirname "$0")/editor_page_bench.sh" "$@"
