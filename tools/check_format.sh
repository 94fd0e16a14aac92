#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says. Lists each file that is not, with
# clang-format's account of the first differences, and exits 1 when there is one.
# Another major version of clang-format lays out some constructs differently, so the check wants version 14.
# Usage: tools/check_format.sh [CLANG_FORMAT]   (default: clang-format-14, else clang-format)
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${1:-}
if [ -z "$tool" ]; then
  tool=$(command -v clang-format-14 || command -v clang-format || true)
fi
if [ -z "$tool" ]; then
  echo "clang-format not found (Debian: apt-get install clang-format-14)" >&2
  exit 2
fi
version=$("$tool" --version)
if [[ ! $version =~ version\ 14\. ]]; then
  echo "$tool is not clang-format 14: $version" >&2
  exit 2
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
if "$tool" --dry-run -Werror "${files[@]}" 2>/dev/null; then
  echo "${#files[@]} files formatted as .clang-format says"
  exit 0
fi
unformatted=()
for file in "${files[@]}"; do
  if ! "$tool" --dry-run -Werror "$file" 2>/dev/null; then
    unformatted+=("$file")
    report=$("$tool" --dry-run "$file" 2>&1 || true)
    head -n 12 <<<"$report"
  fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not formatted: %s\n' "${unformatted[@]}"
  echo "run: $tool -i ${unformatted[*]}"
fi
exit 1
