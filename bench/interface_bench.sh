#!/usr/bin/env bash
# Interface record figures (serialisation, summaries through the real commands): bash bench/interface_bench.sh [build]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
cd "$(dirname "$0")/../frontend"
TESSALINE_INVOKE="$BUILD/tools/tessaline-invoke" exec npx vitest run --project bench --silent=false
