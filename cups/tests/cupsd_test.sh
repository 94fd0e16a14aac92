#!/bin/sh
# Prints a DVI file through a CUPS scheduler of the test's own (its own configuration and spool folders, a
# file: device, a free port on 127.0.0.1) and compares what reached the device with ninepin's printout of
# the same file with the same options. Skipped (status 77) where cupsd is not installed.
#   cupsd_test.sh FILTER NINEPIN NINEPIN_FONTS EXAMPLES_DIR CUPS_SOURCE_DIR FIGURES_DVI ARTICLE_DVI_GZ
set -u
filter=$1
ninepin=$2
font_maker=$3
examples=$4
source=$5
figures=$6
article=$7

for tool in cupsd lpadmin lp lpstat; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    echo "SKIPPED: $tool is not installed (Debian: apt-get install cups)"
    exit 77
  fi
done
PATH=$PATH:/usr/sbin
cups_lib=/usr/lib/cups
[ -d "$cups_lib/filter" ] || {
  echo "SKIPPED: no $cups_lib/filter: CUPS keeps its programs elsewhere here"
  exit 77
}

dir=$(mktemp -d "${TMPDIR:-/tmp}/ninepin-cupsd.XXXXXX")
chmod 755 "$dir"
scheduler=
cleanup() {
  [ -n "$scheduler" ] && kill "$scheduler" 2>/dev/null && wait "$scheduler" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

fail() {
  echo "FAIL: $*"
  for log in error_log page_log; do
    [ -f "$dir/log/$log" ] && { echo "--- $log"; tail -n 40 "$dir/log/$log"; }
  done
  exit 1
}

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null)
[ -n "$port" ] || port=$((20000 + $$ % 20000))

# ServerBin: CUPS's own programs, and the filter under test, which must be no one else's to write.
mkdir -p "$dir/bin/filter" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/device" "$dir/ppd"
for part in cgi-bin daemon notifier monitor; do
  [ -e "$cups_lib/$part" ] && ln -s "$cups_lib/$part" "$dir/bin/$part"
done
# A raw job runs no filter, and the file: device then receives nothing: a backend of the test's own copies the
# job to the file its device URI names.
mkdir "$dir/bin/backend"
for program in "$cups_lib"/backend/*; do ln -s "$program" "$dir/bin/backend/"; done
cat >"$dir/bin/backend/capture" <<'BACKEND'
#!/bin/sh
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "Capture"'; exit 0; }
out=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat "$6" >"$out"; else cat >"$out"; fi
BACKEND
chmod 755 "$dir/bin/backend/capture"
for program in "$cups_lib"/filter/*; do ln -s "$program" "$dir/bin/filter/"; done
cp "$filter" "$dir/bin/filter/ninepin-cups"
chmod 755 "$dir/bin/filter/ninepin-cups"
cp "$source/ninepin.types" "$dir/local.types"
cp "$examples/sample.dvi" "$dir/sample.dvi"
cp "$figures" "$dir/figures.dvi"
gunzip -c "$article" >"$dir/article.dvi"
# The filter runs as lp, which may not reach into the build tree: ninepin and ninepin-fonts go beside it, as
# an install puts them. The queue's own font folder holds the sample's fonts; it has no others.
cp "$ninepin" "$dir/ninepin"
cp "$font_maker" "$dir/ninepin-fonts"
cp -R "$examples/fonts" "$dir/queue-fonts"
ninepin=$dir/ninepin
chmod -R a+rX "$dir"

# cupsd runs filters as lp when it runs as root.
user_lines=
if [ "$(id -u)" -eq 0 ]; then
  user_lines="User lp
Group lp"
  chown lp "$dir/spool/tmp" "$dir/device"
  chown -R lp "$dir/queue-fonts"
fi
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
ServerBin $dir/bin
DataDir /usr/share/cups
CacheDir $dir/cache
StateDir $dir/state
RequestRoot $dir/spool
TempDir $dir/spool/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
FileDevice Yes
$user_lines
SetEnv NINEPIN $ninepin
SetEnv NINEPIN_FONT_CACHE $dir/queue-fonts
CONF
cat >"$dir/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel debug
# One log, however long: the test reads it whole.
MaxLogSize 0
DefaultAuthType None
Browsing No
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
scheduler=$!
export CUPS_SERVER=127.0.0.1:$port
tries=0
until lpstat -r 2>/dev/null | grep -q 'is running'; do
  tries=$((tries + 1))
  [ "$tries" -le 100 ] || fail "the scheduler did not start on port $port"
  kill -0 "$scheduler" 2>/dev/null || fail "the scheduler ended at once"
  sleep 0.1
done

# print_job LP-OPTION...: one job on a queue of its own (with the PPD $ppd names), and the bytes its device
# received; the file is the
# sample, or the one $job names.
queue_count=0
job=$dir/sample.dvi
ppd=ninepin.ppd
print_job() {
  queue_count=$((queue_count + 1))
  queue=ninepin$queue_count
  device="$dir/device/$queue.out"
  lpadmin -p "$queue" -E -v "file://$device" -P "$source/$ppd" || fail "lpadmin refused the queue"
  request=$(lp -d "$queue" "$@" "$job") || fail "lp refused the job"
  # "request id is ninepin4-5 (1 file(s))": the scheduler's log names the job 5.
  number=${request#*"$queue"-}
  number=${number%% *}
  tries=0
  # A job whose filter failed stays listed, stopped.
  while lpstat -o "$queue" 2>/dev/null | grep -q . &&
    ! grep -q "\[Job $number\] Job stopped" "$dir/log/error_log"; do
    tries=$((tries + 1))
    [ "$tries" -le 600 ] || fail "the job on $queue did not finish"
    sleep 0.1
  done
}

# ninepin's own printout of the job's file with these switches, with the queue's fonts.
expected() {
  rm -rf "$dir/expected" && mkdir "$dir/expected" && cp "$job" "$dir/expected/job.dvi" &&
    (cd "$dir/expected" && TEXFONTS="$dir/queue-fonts/" "$ninepin" -q -l "$@" job.dvi) &&
    cat "$dir/expected/job.e72"
}

compare() {  # NAME SWITCH...
  name=$1
  shift
  [ -f "$device" ] || fail "$name: nothing reached the device of $queue"
  expected "$@" >"$dir/want" || fail "$name: ninepin itself failed"
  cmp -s "$device" "$dir/want" || fail "$name: the device received $(wc -c <"$device") bytes, not ninepin $* ($(wc -c <"$dir/want") bytes)"
  echo "ok: $name"
}

print_job
compare defaults
print_job -o Resolution=240x216dpi -o PageSize=A4
compare letter-quality-a4 -g240x216 -sa4
ppd=ninepin-24pin.ppd
print_job -o Resolution=360x360dpi
compare twenty-four-pins -g360x360
ppd=ninepin.ppd
print_job -o Resolution=120x72dpi -o media=FanFold -n 2
expected -g120x72 -sfanfold >"$dir/one"
cat "$dir/one" "$dir/one" >"$dir/two"
cmp -s "$device" "$dir/two" || fail "copies: two copies of ninepin -g120x72 -sfanfold expected"
echo "ok: copies"
# ninepin --print sends the printout it wrote, as the user who ran it, to a raw queue: the device receives
# the printout byte for byte.
lpadmin -p raw -E -v "capture:$dir/device/raw.out" || fail "lpadmin refused the raw queue"
rm -rf "$dir/user" && mkdir "$dir/user" && cp "$dir/sample.dvi" "$dir/user/"
(cd "$dir/user" && TEXFONTS="$dir/queue-fonts/" "$ninepin" -q -l -g240x216 --print=raw sample) ||
  fail "ninepin --print=raw failed"
tries=0
while lpstat -o raw 2>/dev/null | grep -q .; do
  tries=$((tries + 1))
  [ "$tries" -le 300 ] || fail "the job on raw did not finish"
  sleep 0.1
done
cmp -s "$dir/device/raw.out" "$dir/user/sample.e72" || fail "--print: the device did not receive the printout"
echo "ok: --print"
(cd "$dir/user" && TEXFONTS="$dir/queue-fonts/" "$ninepin" -q -l --print=nosuch sample 2>"$dir/err") &&
  fail "--print=nosuch succeeded"
grep -q 'not sent to print queue \[nosuch\]' "$dir/err" || fail "--print=nosuch: $(cat "$dir/err")"
echo "ok: --print to no queue"
# Progress is never filed as a warning.
grep -E '^W .*(\[OK\]|\[[0-9]+\{)' "$dir/log/error_log" && fail "progress filed as a warning"
echo "ok: progress as INFO"

# The scheduler's page log counts the pages the filter said it printed, with their copies.
grep -q '^ninepin1 .* total 1 ' "$dir/log/page_log" || fail "page_log: the sample's one page not counted"
grep -q '^ninepin4 .* total 2 ' "$dir/log/page_log" || fail "page_log: two copies of the sample not counted"
echo "ok: page_log"

# A figure the queue cannot find stops the job with an ERROR: naming it; nothing reaches the printer.
job=$dir/figures.dvi
print_job -o Resolution=240x216dpi
[ -s "$device" ] && fail "missing figure: the job printed"
grep -q 'E .*the figures plot.eps, logo.eps cannot be printed through the queue' "$dir/log/error_log" ||
  fail "missing figure: no ERROR naming the figures"
echo "ok: missing figure"

# A queue with no font set-up makes the fonts a LaTeX document needs, once, and prints it as ninepin does
# with them; the next job finds them made.
if command -v mf >/dev/null && command -v gftopk >/dev/null && kpsewhich cmr10.mf >/dev/null 2>&1; then
  job=$dir/article.dvi
  # The queue keeps no fonts for 120x72 dots, the density this job asks for.
  rm -rf "$dir/queue-fonts/120x72"
  print_job -o Resolution=120x72dpi
  compare made-fonts -g120x72
  grep -q "^$queue .* total 10 " "$dir/log/page_log" || fail "made-fonts: page_log does not count ten pages"
  print_job -o Resolution=120x72dpi -o page-ranges=2-3
  compare fonts-already-made -g120x72 -o2:3
  [ "$(grep -c '\] ninepin-cups: making the fonts article.dvi needs' "$dir/log/error_log")" -eq 1 ] ||
    fail "fonts-already-made: the fonts were not made exactly once"
  echo "ok: fonts made once"
else
  echo "skipped: the queue making its fonts (mf, gftopk or the METAFONT sources are not installed)"
fi
echo "all jobs printed as ninepin prints them"
