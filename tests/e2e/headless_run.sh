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
line='^[0-9]+ [0-9a-f]{2} -?[0-9]+ -?[0-9]+ [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} -?[0-9]+ [0-9a-f]{16}$'
bad=$(grep -Evc "$line" walk.trace || true)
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

# SIGTERM and SIGINT end a long run once its pass is done: 128 + the signal, and a trace of
# complete lines, one for every pass made.
printf '1 0x4D\n100000000 0x01\n' >long.keys
for signal in TERM INT; do
  "$mazewalk" --headless --script long.keys --trace "long-$signal.trace" >/dev/null 2>&1 &
  pid=$!
  sleep 1
  kill -s "$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  expected=$((128 + $(kill -l "$signal")))
  ((status == expected)) || fail "SIG$signal ended the run with $status, not $expected"
  lines=$(wc -l <"long-$signal.trace")
  ((lines > 0)) || fail "SIG$signal left an empty trace"
  [[ -z $(tail -c 1 "long-$signal.trace") ]] || fail "SIG$signal left a partial last line"
  bad=$(grep -Evc "$line" "long-$signal.trace" || true)
  ((bad == 0)) || fail "SIG$signal left $bad malformed trace lines"
  [[ $(tail -n 1 "long-$signal.trace" | cut -d' ' -f1) == "$lines" ]] ||
    fail "SIG$signal: the trace does not hold every pass up to its last"
done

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
