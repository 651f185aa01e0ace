#!/usr/bin/env bash
# Node.js and npm for the interface build: the machine's own when present,
# Debian's otherwise; then the version the interface needs (package.json
# "engines") is checked, so an old Node fails here with a clear message.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi
node scripts/check-node-version.mjs frontend/package.json
