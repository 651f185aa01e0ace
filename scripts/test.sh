#!/usr/bin/env bash
# Every test: native (CTest, which also runs the interface and end-to-end suites),
# JOBS at a time (as many as the machine has cores unless set).
set -euo pipefail
BUILD=${1:-build}
cd "$BUILD"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 900
