#!/usr/bin/env bash
# The interface's npm packages, installed from the lock file when it changed.
set -euo pipefail
cd "$(dirname "$0")/../../frontend"
stamp=node_modules/.package-lock.stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
