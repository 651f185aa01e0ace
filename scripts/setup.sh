#!/usr/bin/env bash
# Installs everything the build and the tests need. Safe to run again: it only
# touches apt when a listed package is missing, and npm only when the lock changed.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Each subsystem lists its Debian packages in scripts/deps/*.apt (one per line, # comments).
mapfile -t wanted < <(cat scripts/deps/*.apt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "[setup] installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Further steps (npm packages, NuGet packages) live in scripts/setup.d/*.sh.
if compgen -G "scripts/setup.d/*.sh" > /dev/null; then
  for s in scripts/setup.d/*.sh; do bash "$s"; done
fi
