#!/usr/bin/env bash
# Checks that the translator's library defines no writable data of its own: every piece of state lives in the
# objects that a run makes. Lists each such symbol (nm types B, b, D, d) with its object file and exits 1 when
# there is one.
# Usage: tools/check_writable_data.sh LIBRARY_OR_OBJECT...
set -euo pipefail
found=$(nm -C -A "$@" | awk '$2 ~ /^[BbDd]$/ || $3 ~ /^[BbDd]$/')
if [ -n "$found" ]; then
  echo "$found"
  echo "writable data found"
  exit 1
fi
echo "no writable data in $*"
