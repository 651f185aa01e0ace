#!/usr/bin/env bash
# Every test: native (CTest, which also runs the interface and end-to-end suites).
set -euo pipefail
BUILD=${1:-build}
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" --timeout 900
