#!/usr/bin/env bash
# Runs two builds of ninepin (and of ninepin-fonts' listing and ninepin-view) over the same table of command
# lines and reports every difference in standard output, standard error, exit status and files written. Used
# to show that a change which must not alter any output does not.
#
#   tools/compare_outputs.sh REFERENCE_BIN_DIR NEW_BIN_DIR [work directory]
#
# Each bin directory holds ninepin, and optionally ninepin-fonts and ninepin-view (a program missing from
# either directory is left out). Exit status 0 when every case agrees, 1 otherwise; the cases that differ are
# listed with a diff of their first difference.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
reference="$(realpath "$1")"
candidate="$(realpath "$2")"
work="${3:-$(mktemp -d)}"
mkdir -p "$work"
fonts="$repo/tests/fixtures/fonts/"
sample_fonts="$repo/examples/fonts/"
vf_fonts="$repo/tests/fixtures/vf-fonts/"

inputs="$work/inputs"
rm -rf "$inputs" "$work/reference" "$work/candidate" "$work/cases"
mkdir -p "$inputs"

# The documents: the fixtures, the sample, ten busy pages, and damaged copies of two of them.
cp "$repo"/tests/fixtures/dvi/*.dvi "$inputs/"
cp "$repo/examples/sample.dvi" "$inputs/sample.dvi"
gzip -dc "$repo/bench/documents/busy-10.dvi.gz" >"$inputs/busy.dvi"
# Pages of virtual fonts, beside dvicopy's copies of them; their fonts are those of the VF fixtures.
for page in "$repo"/tests/fixtures/vf-pages/*.dvi; do cp "$page" "$inputs/vf-$(basename "$page")"; done
gzip -dc "$repo/bench/documents/psnfss-10.dvi.gz" >"$inputs/vf-psnfss-10.dvi"
damage() {  # source name, damaged copies made by cutting and by overwriting one byte
  local source="$inputs/$1.dvi" size
  size=$(stat -c %s "$source")
  for cut in 0 1 14 15 60 $((size / 2)) $((size - 60)) $((size - 10)) $((size - 5)) $((size - 1)); do
    head -c "$cut" "$source" >"$inputs/$1-cut$cut.dvi"
  done
  for at in 0 1 2 14 20 44 $((size / 3)) $((size / 2)) $((size - 40)) $((size - 20)) $((size - 14)) $((size - 9)) \
    $((size - 5)) $((size - 2)); do
    for value in 0 255 139 140 248 249; do
      cp "$source" "$inputs/$1-at$at-$value.dvi"
      printf "$(printf '\\%03o' "$value")" | dd of="$inputs/$1-at$at-$value.dvi" bs=1 seek="$at" conv=notrunc \
        status=none
    done
  done
}
damage text
damage pages
damage vf-psnfss

switch_sets=(
  ""
  "-q"
  "-r"
  "-a"
  "-p"
  "-b"
  "-l"
  "-o2:5"
  "-b -o1:10:3 -o-1"
  "-o0"
  "-o-2:-1"
  "-m-3"
  "-m1"
  "-m417"
  "-m2"
  "-x0.5in -y2cm"
  "-x-3in -y-20cm"
  "-x100in"
  "-d2"
  "-d8"
  "-d16"
  "-d32"
  "-d64"
  "-d128"
  "-d255"
  "-a -p -r -b"
  "-eFONTLIST=GF"
  "-eFONTLIST=PXL"
  "-eFONTLIST=PXL:GF:PK"
  "-eTEXFONTS=/nonexistent/"
  "-fnosuch.sub"
  "-g60x72"
  "-g72x72"
  "-g120x72"
  "-g240x72"
  "-g120x216"
  "-g240x216"
  "-g240x216 -r"
  "-g120x72 -a -b"
  "-g240x216 -m-2"
  "-g99x99"
  "-z"
  "-x"
  "-mfoo"
  "-o"
)
damaged_switch_sets=("" "-p" "-a -b" "-g240x216" "-d255")

cases="$work/cases"
: >"$cases"
add_case() {  # name, input document, fonts directory, switches
  printf '%s|%s|%s|%s\n' "$1" "$2" "$3" "$4" >>"$cases"
}
index=0
for dvi in "$inputs"/*.dvi; do
  name="$(basename "$dvi" .dvi)"
  case "$name" in
    *-cut* | *-at*) sets=("${damaged_switch_sets[@]}") ;;
    *) sets=("${switch_sets[@]}") ;;
  esac
  font_dir="$fonts"
  [ "$name" = sample ] && font_dir="$sample_fonts"
  [ "${name#vf-}" != "$name" ] && font_dir="$vf_fonts"
  for switches in "${sets[@]}"; do
    index=$((index + 1))
    add_case "case$index-$name" "$dvi" "$font_dir" "$switches"
  done
done
# Command lines without a document, and several documents in one run.
index=$((index + 1)); add_case "case$index-none" "" "$fonts" ""
index=$((index + 1)); add_case "case$index-two" "$inputs/rules.dvi" "$fonts" "TWO"

run_case() {  # bin directory, output root, case line
  local bin="$1" root="$2" name dvi font_dir switches dir
  IFS='|' read -r name dvi font_dir switches <<<"$3"
  dir="$root/$name"
  mkdir -p "$dir"
  local args=()
  [ -n "$switches" ] && [ "$switches" != TWO ] && read -r -a args <<<"$switches"
  if [ -n "$dvi" ]; then
    cp "$dvi" "$dir/doc.dvi"
    args+=("-eTEXFONTS=$font_dir" doc)
    if [ "$switches" = TWO ]; then
      cp "$repo/tests/fixtures/dvi/text.dvi" "$dir/second.dvi"
      args+=(second)
    fi
  fi
  (cd "$dir" && { (exec -a ninepin "$bin/ninepin" "${args[@]}" >stdout 2>stderr); echo $? >status; }) || true
  if [ -x "$bin/ninepin-fonts" ] && [ -n "$dvi" ] && [ "$switches" = "" ]; then
    (cd "$dir" && { (exec -a ninepin-fonts "$bin/ninepin-fonts" "-eTEXFONTS=$font_dir" doc >fonts-stdout \
      2>fonts-stderr); echo $? >fonts-status; }) || true
  fi
  if [ -x "$bin/ninepin-view" ] && [ -f "$dir/doc.e72" ] && [ "$switches" = "" ]; then
    (cd "$dir" && { (exec -a ninepin-view "$bin/ninepin-view" --info doc.e72 >view-stdout 2>view-stderr)
      echo $? >view-status; }) || true
  fi
}
export -f run_case
export repo

for side in reference candidate; do
  bin="$reference"
  [ $side = candidate ] && bin="$candidate"
  tr '\n' '\0' <"$cases" | xargs -0 -P "$(nproc)" -I{} bash -c 'run_case "$@"' _ "$bin" "$work/$side" {}
done

total=$(wc -l <"$cases")
if diff -rq "$work/reference" "$work/candidate" >"$work/differences"; then
  echo "compare_outputs: all $total command lines agree ($work)"
  exit 0
fi
echo "compare_outputs: $(wc -l <"$work/differences") differences over $total command lines ($work):"
head -40 "$work/differences"
first="$(head -1 "$work/differences" | awk '{print $2}')"
[ -f "$first" ] && diff "$first" "${first/reference/candidate}" | head -20 || true
exit 1
