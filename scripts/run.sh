#!/usr/bin/env bash
# `make run`: the development server (the loopback double of the account
# service, the backend and the website, on 127.0.0.1) and the development
# program pointed at it. The server prints the account to sign in with; the
# account, its id and signing secret are kept in a state folder of the user's
# (TESSALINE_DEV_STATE, else $XDG_STATE_HOME/tessaline/dev-server), so
# yesterday's projects and a remembered session are there today. --fresh (or
# removing the folder) starts with a new account.
# Without a window program, the command tool's ping.
set -euo pipefail
BUILD=${1:-build}
shift || true
ROOT=$(cd "$(dirname "$0")/.." && pwd)
STATE=${TESSALINE_DEV_STATE:-${XDG_STATE_HOME:-$HOME/.local/state}/tessaline/dev-server}
if [ "${1:-}" = "--fresh" ]; then
  shift
  rm -rf "$STATE"
fi
if [ ! -x "$BUILD/tessaline-dev" ]; then
  exec "$BUILD/tools/tessaline-invoke" ping
fi

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
chmod 700 "$work"

node "$ROOT/frontend/scripts/double.mjs" --settings-file "$work/settings.json" --state-dir "$STATE" &
server_pid=$!
for _ in $(seq 1 300); do
  [ -s "$work/settings.json" ] && break
  kill -0 "$server_pid" 2>/dev/null || { echo "The development server did not start." >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/settings.json" ] || { echo "The development server did not answer in time." >&2; exit 1; }

TESSALINE_DEV_SETTINGS_FILE="$work/settings.json" "$BUILD/tessaline-dev" "$@"
