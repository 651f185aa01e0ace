#!/usr/bin/env bash
# Every C++ file follows the checked-in .clang-format; prints each file that
# does not. Fix with: clang-format -i <file>
set -euo pipefail
mapfile -d '' files < <(find src tests tools bench -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z)
# One clang-format run for the whole tree; each misformatted spot is reported
# as "<file>:<line>:<column>: error: code should be clang-formatted".
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1 >/dev/null || true)
mapfile -t bad < <(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "not formatted with .clang-format (clang-format -i <file>):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
if [ -n "$report" ]; then
  printf '%s\n' "$report" >&2
  exit 1
fi
echo "C++ format: ${#files[@]} files ok"
