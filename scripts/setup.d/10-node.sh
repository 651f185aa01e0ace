#!/usr/bin/env bash
# Node.js and npm for the interface build: the machine's own when present,
# Debian's otherwise. Debian 12's Node.js is older than the interface needs
# (package.json "engines"); then a newer one comes from the npm registry's
# node-linux-<arch> package (the official build, packed for npm) into
# /usr/local, ahead of Debian's on PATH. Debian's npm runs on it.
set -euo pipefail
cd "$(dirname "$0")/../.."
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
if ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi

version=20.19.5
if ! node scripts/check-node-version.mjs frontend/package.json 2>/dev/null; then
  case "$(uname -m)" in
    x86_64) arch=x64 ;;
    aarch64) arch=arm64 ;;
    *) arch="" ;;
  esac
  if [ -n "$arch" ]; then
    echo "[setup] installing Node.js $version (npm package node-linux-$arch) into /usr/local"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && npm pack "node-linux-$arch@$version" --silent >/dev/null && tar -xzf "node-linux-$arch-$version.tgz")
    dest=/usr/local/lib/node-$version
    $SUDO rm -rf "$dest"
    $SUDO mkdir -p "$dest"
    $SUDO cp -a "$work/package/bin" "$work/package/include" "$dest/"
    $SUDO ln -sf "$dest/bin/node" /usr/local/bin/node
    hash -r
  fi
fi
node scripts/check-node-version.mjs frontend/package.json
