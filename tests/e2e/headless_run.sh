#!/usr/bin/env bash
# End to end, headless: a key script in; the exit status, the rate on standard output, the
# trace and the screenshot out. Also the refusals before a run (bad script, bad option) and the
# window host's answer when there is no display.
set -euo pipefail
mazewalk=$1
out=$2
source "$(dirname "$0")/checks.sh"
rm -rf "$out"
mkdir -p "$out"
cd "$out"

# Grey Up (prefix, then make code) walks; released; grey Right turns; keypad Up walks; Escape.
cat > walk.keys <<'KEYS'
# pass byte
1 0xE0
2 0x48
40 0xE0
41 0xC8
45 0xE0
46 0x4D
48 0xE0
49 0xCD
70 72
100 0xC8
120 0x01
KEYS
last_composed=119  # the pass that reads Escape composes nothing

"$mazewalk" --headless --script walk.keys --trace walk.trace --screenshot walk.png \
  >stdout.txt 2>stderr.txt || fail "headless run exited with $? ($(cat stderr.txt))"
grep -Eq '^ [0-9]*\.?[0-9]+(E[+-][0-9]+)? *$' stdout.txt ||
  fail "standard output does not report the pass rate: [$(cat stdout.txt)]"

# The trace: one well-formed line per composed pass, each showing the byte its pass read.
(($(wc -l <walk.trace) == last_composed)) || fail "trace has $(wc -l <walk.trace) lines"
bad=$(grep -Evc "$trace_line" walk.trace || true)
((bad == 0)) || fail "$bad malformed trace lines"
expected_ports=$(
  declare -A byte_from
  while read -r pass value; do
    [[ -z $pass || $pass == \#* ]] || byte_from[$pass]=$((value))
  done <walk.keys
  held=0
  for ((pass = 1; pass <= last_composed; ++pass)); do
    held=${byte_from[$pass]:-$held}
    printf '%d %02x\n' "$pass" "$held"
  done
)
[[ $(cut -d' ' -f1,2 walk.trace) == "$expected_ports" ]] ||
  fail "the trace's passes and port bytes do not follow the script"
# Walking forward while Up is held, turning right while Right's make code is in the port.
awk '$1 >= 2 && $1 <= 39 && $4 != -1 { exit 1 } $1 >= 46 && $1 <= 47 && $3 != 1 { exit 1 }' \
  walk.trace || fail "the trace's turn and move do not follow the keys"
(($(cut -d' ' -f9 walk.trace | sort -u | wc -l) > 30)) || fail "the frames hardly change"

# The same script gives the same trace.
"$mazewalk" --headless --script walk.keys --trace again.trace >/dev/null 2>&1 ||
  fail "second run failed"
cmp -s walk.trace again.trace || fail "two runs of one script gave different traces"

# The screenshot: indexed 320 x 200 with a 4:3 pixel aspect; the last frame with the rate.
identify walk.png >/dev/null 2>&1 || fail "walk.png is not a readable image"
[[ $(png_header walk.png) == "320 200 8 3" ]] || fail "walk.png header: $(png_header walk.png)"
[[ $(png_pixel_aspect walk.png) == "6 5 0" ]] ||
  fail "walk.png pixel aspect: $(png_pixel_aspect walk.png)"
check_not_blank walk.png
# The picture shows the rate that standard output reported, between its two blanks.
rate_text=$(head -n1 stdout.txt | tr -d '\r\n')
glyphs=$(rate_text_glyphs walk.png 1 1 0 0 0)
((glyphs == ${#rate_text} - 2)) || fail "walk.png shows $glyphs characters for [$rate_text]"

# Refused before the run: status 2 and one line naming the file and line.
printf '2 0x48\n1 0x01\n' >twice.keys
status=0
"$mazewalk" --headless --script twice.keys >/dev/null 2>refusal.txt || status=$?
((status == 2)) || fail "a script whose passes go back gave status $status"
grep -q '^mazewalk: twice.keys:2: ' refusal.txt || fail "refusal message: $(cat refusal.txt)"
printf '1 0x48\n' >noescape.keys
status=0
"$mazewalk" --headless --script noescape.keys >/dev/null 2>/dev/null || status=$?
((status == 2)) || fail "a script without Escape gave status $status"
status=0
"$mazewalk" --pace never >/dev/null 2>&1 || status=$?
((status == 2)) || fail "a bad --pace gave status $status"

# SIGTERM, SIGINT, SIGHUP and SIGQUIT end a long run once its pass is done: 128 + the signal, a
# trace of complete lines, one for every pass made, a recording that ends where the walk did,
# and the screenshot of the last picture made.
printf '1 0x4D\n100000000 0x01\n' >long.keys
for signal in TERM INT HUP QUIT; do
  "$mazewalk" --headless --script long.keys --trace "long-$signal.trace" \
    --record "long-$signal.keys" --screenshot "long-$signal.png" >/dev/null 2>&1 &
  pid=$!
  sleep 1
  kill -s "$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  check_signal_end "$signal" "$status" "long-$signal.trace" "long-$signal.keys"
  [[ -f "long-$signal.png" && $(png_header "long-$signal.png") == "320 200 8 3" ]] ||
    fail "SIG$signal left no screenshot"
  check_not_blank "long-$signal.png"
done
# A hangup ignored from the start (nohup) stays ignored: the run goes on until SIGTERM.
(trap '' HUP && exec "$mazewalk" --headless --script long.keys >/dev/null 2>&1) &
pid=$!
sleep 1
kill -s HUP "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "an ignored SIGHUP ended the run"
kill -s TERM "$pid"
status=0
wait "$pid" || status=$?
((status == 143)) || fail "SIGTERM after an ignored SIGHUP ended the run with $status"

# A key script is read as the run goes: one from a pipe that never ends walks until a signal
# ends it, and one that holds one pass for ever is refused where it goes past what a pass takes.
"$mazewalk" --headless --script <(awk 'BEGIN { for (i = 1; ; ++i) print i, "0x48" }') \
  --trace endless.trace >/dev/null 2>&1 &
pid=$!
sleep 2
kill -s TERM "$pid"
status=0
wait "$pid" || status=$?
((status == 143)) || fail "SIGTERM ended the run of an endless script with $status"
lines=$(wc -l <endless.trace 2>/dev/null || echo 0)
((lines > 0)) || fail "an endless script never started its walk"
[[ $(tail -n 1 endless.trace | cut -d' ' -f1) == "$lines" ]] ||
  fail "the walk of an endless script does not hold every pass up to its last"
status=0
yes '1 0x48' | timeout 60 "$mazewalk" --headless --script /dev/stdin >/dev/null 2>one-pass.err ||
  status=$?
((status == 2)) || fail "a script of one pass for ever gave status $status"
[[ $(cat one-pass.err) == "mazewalk: /dev/stdin:65537: pass 1 has more than 65536 lines; a pass takes at most 65536 bytes" ]] ||
  fail "a script of one pass for ever said: $(cat one-pass.err)"

# Outputs that cannot be created are refused before the walk (a walk of 10^8 passes would not
# end in time): status 4 and one line naming the file; an unknown capture format is status 2.
for output in --record --capture --stats --stats-json --trace; do
  name=/nonexistent/folder/out.gif
  status=0
  timeout 10 "$mazewalk" --headless --script long.keys "$output" "$name" >/dev/null \
    2>refused.txt || status=$?
  ((status == 4)) || fail "an unwritable $output gave status $status"
  [[ $(wc -l <refused.txt) == 1 ]] && grep -q "$name" refused.txt ||
    fail "an unwritable $output said: $(cat refused.txt)"
done
status=0
"$mazewalk" --headless --script walk.keys --capture walk.avi >/dev/null 2>refused.txt ||
  status=$?
((status == 2)) && grep -q '\.webm' refused.txt || fail "--capture walk.avi: $status $(cat refused.txt)"

# The figures, as text and as JSON, and a capture of the walk: one GIF frame per changed pass.
"$mazewalk" --headless --script walk.keys --stats figures.txt --stats-json figures.json \
  --capture walk.gif >/dev/null 2>stats.err || fail "the measured run failed: $(cat stats.err)"
grep -q "^passes: 120$" figures.txt || fail "figures: $(cat figures.txt)"
grep -q '"passes":120' figures.json || fail "JSON figures: $(cat figures.json)"
frames=$(identify walk.gif | wc -l)
((frames > 30 && frames <= last_composed)) || fail "the capture has $frames frames"
[[ $(identify -format '%w %h\n' 'walk.gif[0]') == "320 240" ]] || fail "the capture is not 4:3"

# The built-in benchmark finds its walk in the build tree, plays it unpaced as often as asked and
# prints each play's rate, then their median, min and max; the JSON names the conditions.
"$mazewalk" --benchmark --repeat 2 --threads 2 --stats-json benchmark.json >benchmark.txt \
  2>benchmark.err || fail "the benchmark failed: $(cat benchmark.err)"
[[ $(sed -n 2p benchmark.txt) == "benchmark: benchmark.keys, "*" passes unpaced, 2 runs" &&
  $(sed -n 3p benchmark.txt) == "drawing: fast path, 2 threads, vector unit "* &&
  $(grep -Ec '^run [12] of 2: [0-9]+\.[0-9] passes per second$' benchmark.txt) == 2 &&
  $(tail -n 1 benchmark.txt) =~ ^passes\ per\ second:\ median\ [0-9.]+,\ min\ [0-9.]+,\ max ]] ||
  fail "the benchmark printed [$(cat benchmark.txt)]"
grep -Eq '"runs":\[[0-9.e+]+,[0-9.e+]+\]' benchmark.json &&
  grep -Eq '"script":"benchmark.keys","script_fnv1a64":"[0-9a-f]{16}"' benchmark.json &&
  grep -q '"threads":2' benchmark.json && grep -q '"pace":"max"' benchmark.json ||
  fail "the benchmark's JSON: $(cat benchmark.json)"
# Away from its walk, the program says where it looked.
mkdir -p alone
cp "$mazewalk" alone/mazewalk
status=0
alone/mazewalk --benchmark >/dev/null 2>alone.err || status=$?
((status == 70)) && grep -q "^mazewalk: --benchmark: the walk it plays is not installed (looked for " \
  alone.err || fail "the benchmark without its walk: status $status, $(cat alone.err)"

# No display: our one line that names --headless and nothing before it, status 3, no crash;
# also with no XDG_RUNTIME_DIR, where the Wayland library has a complaint of its own.
mkdir -p runtime-dir
chmod 700 runtime-dir
for runtime_dir in "" "$PWD/runtime-dir"; do
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR \
    ${runtime_dir:+XDG_RUNTIME_DIR="$runtime_dir"} "$mazewalk" >/dev/null 2>nodisplay.txt ||
    status=$?
  ((status == 3)) || fail "without a display the status was $status"
  [[ $(wc -l <nodisplay.txt) == 1 ]] && grep -q '^mazewalk: .*--headless' nodisplay.txt ||
    fail "no-display message (XDG_RUNTIME_DIR=$runtime_dir): $(cat nodisplay.txt)"
done
echo "headless end-to-end checks passed"
