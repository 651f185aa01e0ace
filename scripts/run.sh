#!/usr/bin/env bash
# Starts the program: the window when it is built, otherwise the command tool's ping.
set -euo pipefail
BUILD=${1:-build}
if [ -x "$BUILD/tessaline" ]; then
  exec "$BUILD/tessaline"
fi
exec "$BUILD/tools/tessaline-invoke" ping
