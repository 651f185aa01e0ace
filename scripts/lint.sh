#!/usr/bin/env bash
# The tree's format and lint checks: every scripts/lint.d/*.sh runs, in name
# order, from the top of the tree; any failure fails the whole check (and so
# `make test`, which runs this as the CTest test "lint"). Add a check by
# adding a script there.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
for check in scripts/lint.d/*.sh; do
  if ! bash "$check"; then
    echo "[lint] failed: $check" >&2
    status=1
  fi
done
exit $status
