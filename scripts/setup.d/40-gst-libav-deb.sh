#!/usr/bin/env bash
# The clip audio test (tests/window/clip_decode_e2e.py) also runs the window
# with GStreamer's FFmpeg plugin beside the plugins this machine has. The
# package is downloaded here, never installed: the test unpacks it into the
# build folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=third_party/debs
if compgen -G "$dir/gstreamer1.0-libav_*.deb" > /dev/null; then exit 0; fi
mkdir -p "$dir"
if ! (cd "$dir" && apt-get download gstreamer1.0-libav 2>/dev/null); then
  # A machine whose package lists were cleaned knows no packages yet.
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  (cd "$dir" && apt-get download gstreamer1.0-libav)
fi
