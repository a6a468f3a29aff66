#!/usr/bin/env bash
# End to end, a recording watched in the real window under a virtual X server: paused, stepped,
# sought back and forward and to either end, each picture F12 saves equal to the headless run's
# screenshot at its pass; Escape then ends the watch with status 0. --from starts it paused at
# a pass, and refuses one past the end. A watched playback's trace, capture and count of passes
# are the headless run's, every pass once, though the watch went back. And Enter takes the walk
# over: its recording replays headless to its trace, which begins with the tour's up to the pass
# taken over. Skips (77) when there is no Xvfb.
set -euo pipefail
mazewalk=$1
tour=$2
out=$3
source "$(dirname "$0")/checks.sh"
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/ensure-packages test)"
rm -rf "$out"
mkdir -p "$out/shots"
cd "$out"
cp "$tour" tour.keys

xvfb_pid=""
program_pid=""
cleanup() {
  [[ -z $program_pid ]] || kill "$program_pid" 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

start_xvfb

start_watching() {  # name, options...
  local name=$1
  shift
  "$mazewalk" "$@" </dev/null >"$name.out" 2>"$name.err" &
  program_pid=$!
  window=$(timeout 20 xdotool search --sync --name '^mazewalk( |$)' | head -n1) ||
    fail "no window appeared: $(cat "$name.err")"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# Presses keys one at a time, each given time to be seen.
press() {
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.2
  done
}

# F12 saves the pass shown; it must be the headless run's picture at pass `pass`.
shows_pass() {  # pass
  local before saved
  before=$(compgen -G "shots/mazewalk-*.png" | wc -l || true)
  xdotool key F12
  for _ in $(seq 50); do
    (($(compgen -G "shots/mazewalk-*.png" | wc -l || true) >= before + 2)) && break
    sleep 0.1
  done
  # shellcheck disable=SC2012 # names of our own making: no blanks
  saved=$(ls -t shots/mazewalk-*.png | grep -v -- '-1280x960\.png$' | head -n1) ||
    fail "F12 saved no screenshot"
  "$mazewalk" --headless --script tour.keys --screenshot "at-$1.png" --screenshot-at "$1" \
    >/dev/null 2>&1 || fail "no headless screenshot at pass $1"
  cmp -s "$saved" "at-$1.png" || fail "the window's pass $1 differs from the headless one"
  sleep 0.2
}

# --from: a pass the recording does not reach, or a script read as it comes, is refused before
# any output is made.
status=0
"$mazewalk" tour.keys --from 1160 --trace refused.trace 2>refused.err || status=$?
((status == 2)) || fail "--from past the end gave status $status"
[[ $(cat refused.err) == 'mazewalk: --from: expected a pass number from 1 to 1159 (the'\
" recording's last), found \"1160\"" ]] || fail "--from past the end: $(cat refused.err)"
[[ ! -e refused.trace ]] || fail "--from past the end made its trace"
status=0
cat tour.keys | "$mazewalk" /dev/stdin --from 2 2>piped.err || status=$?
((status == 2)) || fail "--from with a pipe gave status $status"
grep -q '^mazewalk: --from: /dev/stdin is read once as it plays' piped.err ||
  fail "--from with a pipe: $(cat piped.err)"

# Started at a pass, paused: its picture, then the pass after it.
start_watching started tour.keys --from 108 --screenshot-dir shots
sleep 1
shows_pass 108
press period
shows_pass 109
press Escape
finish_program
((status == 0)) || fail "Escape after --from gave status $status: $(cat started.err)"

# tour.keys shows 1159 passes; at the window's pace a short seek is 105 passes, a long one 350.
start_watching watched tour.keys --screenshot-dir shots
sleep 1
press space Home Right
shows_pass 106
press period period
shows_pass 108
press comma
shows_pass 107
press Left comma comma
shows_pass 1
# Paused, the timeline stands over the picture at the bottom left: white text on the one green
# of pass 1 in the window, while F12 saved the plain picture (the headless one) above.
import -window "$window" timeline.png
read -r width height < <(identify -format '%w %h\n' timeline.png)
# The last two of its lines (the pass, the bar) are the bottom tenth, under any notices.
[[ $(region_colours timeline.png "$((width / 2))x$((height / 10))+0+$((height * 9 / 10))" |
  tr '\n' ' ') == *"#FFFFFF"* ]] || fail "the window shows no timeline while paused"
press End
shows_pass 1159
press Down
shows_pass 809
press Page_Up Page_Up
shows_pass 1159
# Played from pass 1 at sixteen times the pace, paused at once: somewhere early, then back.
press Home plus plus plus plus space space Home
shows_pass 1
press Escape
finish_program
((status == 0)) || fail "Escape while watching gave status $status: $(cat watched.err)"

# Unpaced, the run is over in a moment; the watch holds its end and goes back, and the trace is
# still the headless run's, every pass once.
"$mazewalk" --headless --script tour.keys --trace headless.trace --capture headless.gif \
  --stats headless.stats >/dev/null 2>&1 || fail "the tour did not play headless"
start_watching traced tour.keys --pace max --trace watched.trace --capture watched.gif \
  --stats watched.stats
press space Home period
# Past the moment a played recording's end stays: watched, it stays until Escape.
sleep 3
kill -0 "$program_pid" 2>/dev/null || fail "the watched playback ended by itself"
shows_pass 2
press Escape
finish_program
((status == 0)) || fail "the traced watch ended with $status: $(cat traced.err)"
cmp -s headless.trace watched.trace ||
  fail "the watched playback's trace differs: $(cmp headless.trace watched.trace)"
cmp -s headless.gif watched.gif ||
  fail "the watched playback's capture differs: $(cmp headless.gif watched.gif)"
# The figures are timings but for the passes they count.
[[ $(head -n1 watched.stats) == "$(head -n1 headless.stats)" ]] ||
  fail "the watched playback's figures: $(head -n1 watched.stats), headless $(head -n1 headless.stats)"

# Taken over at pass 211, where the tour holds Up: the walk stands (Up let go) until the player's
# keys, a quick tap of Left among them, and Escape and a key end it. The picture is the watched
# pass until the new walk has passed it, then the new walk's own.
start_watching taken tour.keys --record taken.keys --trace taken.trace --screenshot-dir shots
sleep 1
press space Home Right Right
shows_pass 211
press Return
sleep 1
xdotool key F12
sleep 0.5
xdotool keydown Left
sleep 0.4
xdotool keyup Left
press Left Escape Return
finish_program
((status == 0)) || fail "the walk taken over ended with $status: $(cat taken.err)"
grep -q '^212 0xC8$' taken.keys || fail "the recording does not let Up go at pass 212"
"$mazewalk" --headless --script taken.keys --trace replayed.trace --screenshot stands.png \
  --screenshot-at 230 >/dev/null 2>&1 || fail "the walk taken over does not replay headless"
cmp -s replayed.trace taken.trace ||
  fail "the walk taken over replays to another trace: $(cmp replayed.trace taken.trace)"
cmp -s <(head -n 211 replayed.trace) <(head -n 211 headless.trace) ||
  fail "the walk taken over does not begin with the tour's 211 passes"
cmp -s <(head -n 212 replayed.trace) <(head -n 212 headless.trace) &&
  fail "the walk taken over goes on as the tour"
# shellcheck disable=SC2012 # names of our own making: no blanks
standing=$(ls -t shots/mazewalk-*.png | grep -v -- '-1280x960\.png$' | head -n1)
cmp -s "$standing" stands.png || fail "the walk taken over does not stand at the pass after"
# Left held and Left tapped each turned the walk; Escape ended it.
(($(grep -c ' 0x4B$' taken.keys) >= 2)) || fail "the player's Left taps are missing"
grep -q ' 0x01$' taken.keys || fail "the player's Escape is missing"
