#!/usr/bin/env bash
# Runs every fuzz target for a while, seeded with the fixtures.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS]   (BUILD_DIR configured with -DNINEPIN_FUZZ=ON and clang++)
set -euo pipefail
build=$1
seconds=${2:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir -p "$corpus"/{dvi,pk,gf,pxl}
cp "$top"/tests/fixtures/dvi/*.dvi "$top"/examples/sample.dvi "$corpus/dvi/"
for format in pk gf pxl; do
  for file in "$top"/tests/fixtures/fonts/*/*."$format"; do
    cp "$file" "$corpus/$format/$(basename "$(dirname "$file")")-$(basename "$file")"
  done
done
for target in dvi pk gf pxl; do
  echo "fuzz_$target: $seconds seconds"
  status=0
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$corpus/" "$corpus/$target" >"$corpus/log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' "$corpus/log" || true
  if [ "$status" -ne 0 ]; then
    tail -40 "$corpus/log"
    exit "$status"
  fi
done
