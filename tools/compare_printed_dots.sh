#!/usr/bin/env bash
# After tools/compare_outputs.sh: for every printout that differs between the two builds, draws both with
# ninepin-view and compares the page images, so that a change of the commands that carry the dots can be shown
# to leave every dot where it was. Exit status 0 when every page image agrees, 1 otherwise.
#
#   tools/compare_printed_dots.sh WORK_DIRECTORY NINEPIN_VIEW
set -euo pipefail

work="$(realpath "$1")"
view="$(realpath "$2")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

compared=0
differing=0
while read -r reference candidate; do
  case "$reference" in *.e72) ;; *) continue ;; esac
  compared=$((compared + 1))
  rm -rf "$scratch/reference" "$scratch/candidate"
  mkdir "$scratch/reference" "$scratch/candidate"
  cp "$reference" "$scratch/reference/doc.e72"
  cp "$candidate" "$scratch/candidate/doc.e72"
  for side in reference candidate; do
    (cd "$scratch/$side" && "$view" doc.e72 >stdout 2>stderr; echo $? >status) || true
    rm "$scratch/$side/doc.e72"
  done
  if ! diff -rq "$scratch/reference" "$scratch/candidate" >/dev/null; then
    differing=$((differing + 1))
    echo "different pages: $reference"
  fi
done < <(sed -n 's/^\(Binary \)\{0,1\}[Ff]iles \(.*\) and \(.*\) differ$/\2 \3/p' "$work/differences")
echo "compare_printed_dots: $compared differing printouts, $differing with different page images"
[ "$differing" -eq 0 ]
