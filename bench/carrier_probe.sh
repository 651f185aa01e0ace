#!/usr/bin/env bash
# Which channel moves a 720p frame (3.7 MB) to the page fastest:
#   bash bench/carrier_probe.sh [build]
set -euo pipefail
BUILD=$(realpath "${1:-build}")
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
  "$BUILD/bench/carrier_probe" "$BUILD/bench/carrier-probe-extension" 2> >(grep -v -e dbus -e SpiRegistry >&2)
