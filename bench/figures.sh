#!/usr/bin/env bash
# What figures cost: ninepin -g240x216 against dvips + Ghostscript's eps9high on the figure oracle's document
# (tests/fixtures/figures/figures.dvi, six figures of two EPS files) and on a document of 100 pages with the
# same logo on each, typeset here by latex.
#
#   bench/figures.sh NINEPIN [runs]
#
# Needs latex, dvips, gs and hyperfine.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ninepin="$(realpath "$1")"
runs="${2:-10}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fixtures="$repo/tests/fixtures"
cp "$fixtures"/figures/{figures.dvi,plot.eps,logo.eps} "$work/"
{
  printf '%s\n' '\documentclass{article}' '\usepackage{graphicx}' '\pagestyle{empty}' '\begin{document}'
  for _ in $(seq 100); do printf '%s\n' 'A page with the logo. \includegraphics[height=1in]{logo.eps}' '\newpage'; done
  printf '%s\n' '\end{document}'
} >"$work/logo-100.tex"
(cd "$work" && latex -interaction=batchmode logo-100.tex >/dev/null)
mkdir -p "$work/pk"
ln -s "$fixtures/fonts/240x216/cmr10.pk" "$work/pk/cmr10.240pk"
cd "$work"
for doc in figures logo-100; do
  hyperfine -N --warmup 1 --runs "$runs" --export-markdown "$work/$doc.md" \
    -n "ninepin $doc" "$ninepin -q -g240x216 -eTEXFONTS=$fixtures/fonts/ $doc" \
    -n "dvips + gs $doc" "sh -c 'PKFONTS=$work/pk MKTEXPK=0 dvips -q -M -u /dev/null -t letter -X 240 -Y 216 -o $doc.ps $doc.dvi && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps9high -r240x216 -sPAPERSIZE=letter -sOutputFile=$doc.prn $doc.ps'" >/dev/null
  cat "$work/$doc.md"
done
