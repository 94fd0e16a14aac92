#!/bin/sh
# The filter's arguments, input and options, without CUPS: each case runs the filter as CUPS would and
# compares its standard output with ninepin's printout of the same file with the same switches, its status
# with the one CUPS expects, and its messages with the lines CUPS reads.
#   filter_test.sh FILTER NINEPIN NINEPIN_FONTS EXAMPLES_DIR FIGURES_DVI ARTICLE_DVI_GZ CMAKE BUILD_DIR
set -u
filter=$1
ninepin=$2
font_maker=$3
examples=$4
figures=$5
article=$6
cmake=$7
build=$8
work=$(mktemp -d "${TMPDIR:-/tmp}/ninepin-cups-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
export NINEPIN="$ninepin" NINEPIN_FONTS="$font_maker" TEXFONTS="$examples/fonts/" TMPDIR="$work/tmp"
mkdir "$TMPDIR"
cp "$examples/sample.dvi" "$work/sample.dvi"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# ninepin's own printout of sample.dvi with these switches.
expected_printout() {
  rm -rf "$work/expected" && mkdir "$work/expected" && cp "$work/sample.dvi" "$work/expected/" &&
    (cd "$work/expected" && "$ninepin" -q -l "$@" sample.dvi) && cat "$work/expected/sample.e72"
}

# run NAME STATUS ARGUMENT... : the filter's status must be STATUS; its output lands in out, its messages in err.
run() {
  name=$1
  want=$2
  shift 2
  "$filter" "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  [ "$status" -eq "$want" ] || fail "$name: status $status, expected $want; messages: $(cat "$work/err")"
  # Every message line is one that CUPS reads.
  if grep -v -E '^(INFO|WARNING|ERROR|PAGE): ' "$work/err" | grep -q .; then
    fail "$name: a message line without INFO:, WARNING:, ERROR: or PAGE: in: $(cat "$work/err")"
  fi
}

has_message() {  # NAME PATTERN
  grep -q -E "$2" "$work/err" || fail "$1: no message matching '$2' in: $(cat "$work/err")"
}

same_printout() {  # NAME SWITCH...
  name=$1
  shift
  expected_printout "$@" >"$work/want" || fail "$name: ninepin itself failed"
  [ -s "$work/want" ] || fail "$name: ninepin printed nothing"
  cmp -s "$work/out" "$work/want" || fail "$name: the filter's output differs from ninepin $*"
}

# Printing: options become switches, from a file or from standard input.
run defaults 0 1 user title 1 "" "$work/sample.dvi"
same_printout defaults
has_message defaults '^INFO: \[1'
run options 0 7 user title 1 "Resolution=240x216dpi PageSize=A4 job-uuid=urn:uuid:1 number-up=1" "$work/sample.dvi"
same_printout options -g240x216 -sa4
has_message options '^INFO: ninepin-cups: printing title.dvi: ninepin -l --confine-figures -g240x216 -sa4 job.dvi$'
run direction 0 7 user title 1 "Resolution=240x216dpi Direction=Bidirectional" "$work/sample.dvi"
same_printout direction -g240x216 --bidirectional
run standard-direction 0 7 user title 1 "Resolution=240x216dpi Direction=Standard" "$work/sample.dvi"
same_printout standard-direction -g240x216
run bad-direction 0 7 user title 1 "Direction=Backwards" "$work/sample.dvi"
has_message bad-direction '^WARNING: .*Direction=Backwards is not one of Standard Bidirectional; ignored'
run twenty-four-pins 0 7 user title 1 "Resolution=360x360dpi PageSize=A4" "$work/sample.dvi"
same_printout twenty-four-pins -g360x360 -sa4
run media 0 7 user title 1 "media=FanFold Resolution=120x72dpi" "$work/sample.dvi"
same_printout media -g120x72 -sfanfold
run pages 0 7 user title 1 "page-ranges=1-1 Resolution=72x72dpi" "$work/sample.dvi"
same_printout pages -g72x72 -o1:1
"$filter" 8 user title 1 "Resolution=120x216dpi PageSize=Legal" <"$work/sample.dvi" >"$work/out" 2>"$work/err"
[ $? -eq 0 ] || fail "stdin: status $?: $(cat "$work/err")"
same_printout stdin -g120x216 -slegal
run copies 0 7 user title 3 "PageSize=EDP" "$work/sample.dvi"
expected_printout -sedp >"$work/one"
cat "$work/one" "$work/one" "$work/one" >"$work/want"
cmp -s "$work/out" "$work/want" || fail "copies: three copies expected"

# Options it does not know are said and left out; the job prints.
run unknown-option 0 7 user title 1 "Resolution=240x216dpi fancy=yes" "$work/sample.dvi"
has_message unknown-option '^WARNING: .*fancy=yes'
same_printout unknown-option -g240x216
run bad-resolution 0 7 user title 1 "Resolution=300dpi" "$work/sample.dvi"
has_message bad-resolution '^WARNING: .*Resolution=300dpi'
same_printout bad-resolution
run bad-page-size 0 7 user title 1 "PageSize=A3" "$work/sample.dvi"
has_message bad-page-size '^WARNING: .*PageSize=A3'
same_printout bad-page-size

# What cannot print: an ERROR: line, status 1, nothing on standard output.
nothing_printed() {
  [ -s "$work/out" ] && fail "$1: printed something"
  return 0
}
run too-few-arguments 1 1 user title 1
has_message too-few-arguments '^ERROR: .*job user title copies options \[file\]'
nothing_printed too-few-arguments
run missing-file 1 1 user title 1 "" "$work/nowhere.dvi"
has_message missing-file "^ERROR: .*no such file: $work/nowhere.dvi"
nothing_printed missing-file
run folder 1 1 user title 1 "" "$work"
has_message folder "^ERROR: .*cannot read the file $work"
run empty-input 1 1 user title 1 ""
has_message empty-input '^ERROR: .*standard input is empty'
nothing_printed empty-input
printf 'not a DVI file\n' >"$work/text.dvi"
run not-dvi 1 1 user title 1 "" "$work/text.dvi"
has_message not-dvi "^ERROR: dviinit\(\): PRE doesn't occur first"
nothing_printed not-dvi
run bad-copies 1 1 user title many "" "$work/sample.dvi"
has_message bad-copies "^ERROR: .*copies must be a whole number"
# More copies than CUPS allows, or than the shell can count: refused, not printed once with a shell's error.
for copies in 10000 99999999999999999999; do
  run "copies-$copies" 1 1 user title "$copies" "" "$work/sample.dvi"
  has_message "copies-$copies" "^ERROR: .*copies must be at most 9999, not $copies"
  nothing_printed "copies-$copies"
done
run most-copies-with-zeros 0 1 user title 0002 "" "$work/sample.dvi"
expected_printout >"$work/one"
cat "$work/one" "$work/one" >"$work/want"
cmp -s "$work/out" "$work/want" || fail "most-copies-with-zeros: two copies expected"
# An option is never taken for a pattern of file names.
run pattern-option 0 1 user title 1 "/*/* *" "$work/sample.dvi"
[ "$(grep -c '^WARNING: ' "$work/err")" -eq 2 ] || fail "pattern-option: expected two warnings, got: $(cat "$work/err")"
has_message pattern-option "^WARNING: .*the option /\*/\* is not one of ninepin's"
run bad-page-ranges 1 1 user title 1 "page-ranges=1-x" "$work/sample.dvi"
has_message bad-page-ranges "^ERROR: .*page-ranges=1-x"
NINEPIN="$work/no-ninepin" run no-ninepin 1 1 user title 1 "" "$work/sample.dvi"
has_message no-ninepin "^ERROR: .*cannot run $work/no-ninepin"
# Fonts that cannot be made (here: their folder would be inside a file) stop the job rather than print pages
# without their text; the command that makes them names the user's file (the job's title), not the filter's
# own copy of it.
printf 'not a folder\n' >"$work/file"
unmade="$work/file/fonts/"
TEXFONTS=$unmade run missing-fonts 1 1 user paper.dvi 1 "" "$work/sample.dvi"
has_message missing-fonts '^WARNING: 7 fonts are missing: ninepin-fonts --make paper.dvi makes them$'
has_message missing-fonts "^ERROR: ninepin-cups: the fonts cmbx10 \\[mag 723\\], .*, cmr10 \\[mag 603\\] are missing from $unmade and could not be made there: an administrator makes them with TEXFONTS=$unmade ninepin-fonts --make paper.dvi$"
nothing_printed missing-fonts
TEXFONTS=$unmade run missing-fonts-title 1 1 user 'my paper' 1 "" "$work/sample.dvi"
has_message missing-fonts-title '^WARNING: 7 fonts are missing: ninepin-fonts --make my paper.dvi makes them$'
has_message missing-fonts-title 'ninepin-fonts --make my paper.dvi$'

# The progress that ends a line of pages a warning broke is not a warning.
TEXFONTS=$unmade run broken-progress 1 1 user title 1 "" "$work/sample.dvi"
has_message broken-progress '^INFO:  \[OK\]$'
grep -q '^WARNING:  *\[OK\]' "$work/err" && fail "broken-progress: [OK] said as a warning: $(cat "$work/err")"

# The scheduler counts the pages from a PAGE: line for each, with its copies.
run page-lines 0 1 user title 3 "" "$work/sample.dvi"
[ "$(grep '^PAGE: ' "$work/err")" = "PAGE: 1 3" ] || fail "page-lines: expected PAGE: 1 3 in: $(cat "$work/err")"
gunzip -c "$article" >"$work/article.dvi"
run page-ranges-lines 0 1 user title 1 "page-ranges=2-3,9" "$work/article.dvi"
[ "$(grep '^PAGE: ' "$work/err" | tr '\n' ' ')" = "PAGE: 1 1 PAGE: 2 1 PAGE: 3 1 " ] ||
  fail "page-ranges-lines: expected three PAGE: lines in: $(cat "$work/err")"

# A figure the queue cannot find stops the job: the DVI file reached it alone.
cp "$figures" "$work/figures.dvi"
run missing-figure 1 1 user report.dvi 1 "Resolution=240x216dpi" "$work/figures.dvi"
has_message missing-figure '^WARNING: special\(\):  Figure \[plot.eps\] left blank'
has_message missing-figure '^ERROR: ninepin-cups: the figures plot.eps, logo.eps cannot be printed through the queue, which has the DVI file alone: print report.dvi with ninepin --print where its figures are$'
nothing_printed missing-figure

# Without TEXFONTS the queue keeps fonts of its own: the first job makes those it needs (METAFONT), under a
# lock, and prints what ninepin prints with them; the next job finds them made.
if command -v mf >/dev/null && command -v gftopk >/dev/null && kpsewhich cmr10.mf >/dev/null 2>&1; then
  cache="$work/queue-fonts"
  TEXFONTS= NINEPIN_FONT_CACHE=$cache run made-fonts 0 1 user article 1 "Resolution=120x72dpi" "$work/article.dvi"
  has_message made-fonts '^INFO: ninepin-cups: making the fonts article.dvi needs in '"$cache"'/$'
  has_message made-fonts '^INFO: ninepin-fonts: 6 made, 0 already there, 0 failed$'
  grep -q '^WARNING: ' "$work/err" && fail "made-fonts: warned: $(cat "$work/err")"
  [ "$(grep -c '^PAGE: ' "$work/err")" -eq 10 ] || fail "made-fonts: expected ten PAGE: lines in: $(cat "$work/err")"
  rm -rf "$work/expected" && mkdir "$work/expected" && cp "$work/article.dvi" "$work/expected/" &&
    (cd "$work/expected" && TEXFONTS="$cache/" "$ninepin" -q -l -g120x72 article.dvi 2>"$work/expected/err") ||
    fail "made-fonts: ninepin failed"
  [ -s "$work/expected/err" ] && fail "made-fonts: ninepin with the queue's fonts said: $(cat "$work/expected/err")"
  cmp -s "$work/out" "$work/expected/article.e72" || fail "made-fonts: the filter's output differs from ninepin -g120x72"
  TEXFONTS= NINEPIN_FONT_CACHE=$cache run fonts-already-made 0 1 user article 1 "Resolution=120x72dpi" "$work/article.dvi"
  grep -q 'making the fonts' "$work/err" && fail "fonts-already-made: made fonts again: $(cat "$work/err")"
  cmp -s "$work/out" "$work/expected/article.e72" || fail "fonts-already-made: the output differs"
else
  echo "skipped: the queue making its fonts (mf, gftopk or the METAFONT sources are not installed)"
fi

# Installed under a prefix chosen at install time, the filter finds the ninepin installed beside it, with no
# NINEPIN and no ninepin on PATH, and the queue's font folder is made for it.
DESTDIR="$work/staged" "$cmake" --install "$build" --prefix /opt/ninepin >"$work/install.log" 2>&1 ||
  fail "installed: cmake --install failed: $(cat "$work/install.log")"
installed="$work/staged/opt/ninepin"
(unset NINEPIN NINEPIN_FONTS; PATH=/usr/bin:/bin "$installed/lib/cups/filter/ninepin-cups" 1 user title 1 "" \
  "$work/sample.dvi" >"$work/out" 2>"$work/err") || fail "installed: the filter failed: $(cat "$work/err")"
same_printout installed
[ -d "$work/staged/var/cache/ninepin/fonts" ] || fail "installed: no folder for the queue's fonts"

# The queue takes figures only from the job's own folder: ninepin is run with --confine-figures.
cat >"$work/args-ninepin" <<ARGS
#!/bin/sh
printf '%s\n' "\$@" >"$work/args"
exit 1
ARGS
chmod +x "$work/args-ninepin"
NINEPIN="$work/args-ninepin" run confined 1 1 user title 1 "Resolution=240x216dpi" "$work/sample.dvi"
grep -qx -- --confine-figures "$work/args" || fail "confined: ninepin ran without --confine-figures: $(cat "$work/args")"

# A job cancelled while ninepin runs (CUPS sends SIGTERM) ends ninepin at once, and the filter within a
# second or two, its temporary folder removed; the stand-in for ninepin would run for a minute.
cat >"$work/slow-ninepin" <<SLOW
#!/bin/sh
echo \$\$ >"$work/slow.pid"
exec sleep 60
SLOW
chmod +x "$work/slow-ninepin"
NINEPIN="$work/slow-ninepin" "$filter" 9 user title 1 "" "$work/sample.dvi" >/dev/null 2>"$work/err" &
filter_pid=$!
tries=0
while [ ! -s "$work/slow.pid" ] && [ "$tries" -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
kill -TERM "$filter_pid"
tries=0
while kill -0 "$filter_pid" 2>/dev/null && [ "$tries" -lt 30 ]; do sleep 0.1; tries=$((tries + 1)); done
if kill -0 "$filter_pid" 2>/dev/null; then
  fail "cancelled: the filter still runs 3 s after SIGTERM"
  kill -KILL "$filter_pid"
fi
wait "$filter_pid"
[ $? -ne 0 ] || fail "cancelled: status 0"
slow=$(cat "$work/slow.pid" 2>/dev/null)
if [ -n "$slow" ] && kill -0 "$slow" 2>/dev/null; then
  fail "cancelled: ninepin still runs"
  kill -KILL "$slow"
fi
# The filter's temporary files go with it, whether it printed or not.
[ -z "$(ls -A "$TMPDIR")" ] || fail "temporary files left behind: $(ls -A "$TMPDIR")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all cases agree"
