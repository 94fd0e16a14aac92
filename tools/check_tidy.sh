#!/usr/bin/env bash
# Runs clang-tidy's checks of .clang-tidy over the translator's and its companion tools' sources, with a
# compilation database made in a scratch build directory; exits non-zero on any finding.
#
#   tools/check_tidy.sh [run-clang-tidy program, default run-clang-tidy-14]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runner="${1:-run-clang-tidy-14}"
database="$(mktemp -d)"
trap 'rm -rf "$database"' EXIT
cmake -S "$repo" -B "$database" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
"$runner" -p "$database" -quiet -j "$(nproc)" \
  "$repo/(platform|core|fonts|page|figures|printer|dvi|driver|view|fontmaker)/[^/]*\.cpp$"
