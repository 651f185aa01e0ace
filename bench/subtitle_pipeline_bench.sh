#!/usr/bin/env bash
# Subtitle pipeline figures (apply 15,000 tokens, translate 1,000 groups at 200 ms
# latency, status requests over 10 simulated minutes): bash bench/subtitle_pipeline_bench.sh [build]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
cd "$(dirname "$0")/../frontend"
TESSALINE_INVOKE="$BUILD/tools/tessaline-invoke" exec npx vitest run --project bench --silent=false bench/subtitle_pipeline.bench.ts
