#!/usr/bin/env bash
# Library figures for 1,000 projects (summaries, first grid render, one search keystroke): bash bench/library_bench.sh [build]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
cd "$(dirname "$0")/../frontend"
TESSALINE_INVOKE="$BUILD/tools/tessaline-invoke" exec npx vitest run --project bench --silent=false bench/library.bench.tsx
