#!/usr/bin/env bash
# Runs the example caller in an empty directory and holds it against ninepin itself: the same printer bytes
# and messages for the same document and fonts, and nothing left in the directory. The document is one that
# prints without a warning, so that neither run has a log.
#   examples/check_example.sh NINEPIN EXAMPLE DVI-FILE FONT-DIRECTORY/
set -euo pipefail
ninepin="$(realpath "$1")" example="$(realpath "$2")" dvi="$(realpath "$3")" fonts="$(realpath "$4")/"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty" "$work/program"
cp "$dvi" "$work/program/doc.dvi"
(cd "$work/program" && env -i "$ninepin" -q -l "-eTEXFONTS=$fonts" doc.dvi 2>"$work/program.err")
(cd "$work/empty" && env -i "$example" "$work/program/doc.dvi" "$fonts" >"$work/example.e72" 2>"$work/example.err")
cmp "$work/program/doc.e72" "$work/example.e72"
cmp "$work/program.err" "$work/example.err"
test -s "$work/example.e72"
left="$(ls -A "$work/empty")"
if [ -n "$left" ]; then
  echo "the example left files behind: $left" >&2
  exit 1
fi
echo "example agrees with ninepin ($(stat -c %s "$work/example.e72") printer bytes), nothing written"
