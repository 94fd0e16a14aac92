#!/usr/bin/env bash
# Runs every fuzz target for a while, seeded with the fixtures and given its dictionary.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS]   (BUILD_DIR configured with -DNINEPIN_FUZZ=ON and clang++)
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
targets=(dvi pk gf pxl vf substitution command_line view)
for target in "${targets[@]}"; do mkdir -p "$corpus/$target"; done
cp "$top"/tests/fixtures/dvi/*.dvi "$top"/tests/fixtures/figures/figures.dvi "$top"/examples/sample.dvi "$corpus/dvi/"
for format in pk gf pxl; do
  for file in "$top"/tests/fixtures/fonts/*/*."$format"; do
    cp "$file" "$corpus/$format/$(basename "$(dirname "$file")")-$(basename "$file")"
  done
done
cp "$top"/tests/fixtures/fuzz/substitution/*.sub "$corpus/substitution/"
cp "$top"/tests/fixtures/vf/*.vf "$top"/tests/fixtures/fuzz/vf/*.vf "$corpus/vf/"
cp "$top"/tests/fixtures/golden/*.e72 "$top"/view/tests/fixtures/*.prn "$corpus/view/"
line=0
while IFS= read -r words; do
  line=$((line + 1))
  printf '%s' "$words" >"$corpus/command_line/$line"
done <"$top/fuzz/command_lines.txt"
# The runs start in an empty directory: a file appearing there is a run writing one.
mkdir "$corpus/work"
for target in "${targets[@]}"; do
  echo "fuzz_$target: $seconds seconds"
  status=0
  (cd "$corpus/work" && "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -close_fd_mask=3 \
    -print_final_stats=1 -dict="$top/fuzz/$target.dict" -artifact_prefix="$corpus/" "$corpus/$target") \
    >"$corpus/log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' "$corpus/log" || true
  if [ "$status" -ne 0 ]; then
    tail -40 "$corpus/log"
    exit "$status"
  fi
  if [ -n "$(ls -A "$corpus/work")" ]; then
    echo "fuzz_$target wrote files:" "$(ls -A "$corpus/work")"
    exit 1
  fi
done
