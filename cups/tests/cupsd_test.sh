#!/bin/sh
# Prints a DVI file through a CUPS scheduler of the test's own (its own configuration and spool folders, a
# file: device, a free port on 127.0.0.1) and compares what reached the device with ninepin's printout of
# the same file with the same options. Skipped (status 77) where cupsd is not installed.
#   cupsd_test.sh FILTER NINEPIN EXAMPLES_DIR CUPS_SOURCE_DIR
set -u
filter=$1
ninepin=$2
examples=$3
source=$4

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
# The filter runs as lp, which may not reach into the build tree: ninepin and the fonts go beside it.
cp "$ninepin" "$dir/ninepin"
cp -R "$examples/fonts" "$dir/fonts"
ninepin=$dir/ninepin
chmod -R a+rX "$dir"

# cupsd runs filters as lp when it runs as root.
user_lines=
if [ "$(id -u)" -eq 0 ]; then
  user_lines="User lp
Group lp"
  chown lp "$dir/spool/tmp" "$dir/device"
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
SetEnv TEXFONTS $dir/fonts/
CONF
cat >"$dir/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel debug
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

# print NAME QUEUE-OPTIONS -- LP-OPTIONS: one job on a queue of its own, and the bytes its device received.
queue_count=0
print_job() {
  queue_count=$((queue_count + 1))
  queue=ninepin$queue_count
  device="$dir/device/$queue.out"
  lpadmin -p "$queue" -E -v "file://$device" -P "$source/ninepin.ppd" || fail "lpadmin refused the queue"
  lp -d "$queue" "$@" "$dir/sample.dvi" >/dev/null || fail "lp refused the job"
  tries=0
  while lpstat -o "$queue" 2>/dev/null | grep -q .; do
    tries=$((tries + 1))
    [ "$tries" -le 300 ] || fail "the job on $queue did not finish"
    sleep 0.1
  done
  [ -f "$device" ] || fail "nothing reached the device of $queue"
}

# ninepin's own printout of the sample with these switches.
expected() {
  rm -rf "$dir/expected" && mkdir "$dir/expected" && cp "$dir/sample.dvi" "$dir/expected/" &&
    (cd "$dir/expected" && TEXFONTS="$dir/fonts/" "$ninepin" -q -l "$@" sample.dvi) &&
    cat "$dir/expected/sample.e72"
}

compare() {  # NAME SWITCH...
  name=$1
  shift
  expected "$@" >"$dir/want" || fail "$name: ninepin itself failed"
  cmp -s "$device" "$dir/want" || fail "$name: the device received $(wc -c <"$device") bytes, not ninepin $* ($(wc -c <"$dir/want") bytes)"
  echo "ok: $name"
}

print_job
compare defaults
print_job -o Resolution=240x216dpi -o PageSize=A4
compare letter-quality-a4 -g240x216 -sa4
print_job -o Resolution=120x72dpi -o media=FanFold -n 2
expected -g120x72 -sfanfold >"$dir/one"
cat "$dir/one" "$dir/one" >"$dir/two"
cmp -s "$device" "$dir/two" || fail "copies: two copies of ninepin -g120x72 -sfanfold expected"
echo "ok: copies"
# ninepin --print sends the printout it wrote, as the user who ran it, to a raw queue: the device receives
# the printout byte for byte.
lpadmin -p raw -E -v "capture:$dir/device/raw.out" || fail "lpadmin refused the raw queue"
rm -rf "$dir/user" && mkdir "$dir/user" && cp "$dir/sample.dvi" "$dir/user/"
(cd "$dir/user" && TEXFONTS="$dir/fonts/" "$ninepin" -q -l -g240x216 --print=raw sample) ||
  fail "ninepin --print=raw failed"
tries=0
while lpstat -o raw 2>/dev/null | grep -q .; do
  tries=$((tries + 1))
  [ "$tries" -le 300 ] || fail "the job on raw did not finish"
  sleep 0.1
done
cmp -s "$dir/device/raw.out" "$dir/user/sample.e72" || fail "--print: the device did not receive the printout"
echo "ok: --print"
(cd "$dir/user" && TEXFONTS="$dir/fonts/" "$ninepin" -q -l --print=nosuch sample 2>"$dir/err") &&
  fail "--print=nosuch succeeded"
grep -q 'not sent to print queue \[nosuch\]' "$dir/err" || fail "--print=nosuch: $(cat "$dir/err")"
echo "ok: --print to no queue"
echo "all jobs printed as ninepin prints them"
