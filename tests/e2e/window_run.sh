#!/usr/bin/env bash
# End to end, the real window under a virtual X server: walk with the arrow keys, end with
# Escape, save a screenshot with F12, photograph the window, press a key to leave. Then a
# second run ended by Ctrl-C. Skips (77) when there is no Xvfb.
set -euo pipefail
mazewalk=$1
out=$2
source "$(dirname "$0")/checks.sh"
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
for tool in xdotool import convert script openbox; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/ensure-packages test)"
done
rm -rf "$out"
mkdir -p "$out"
cd "$out"

xvfb_pid=""
program_pid=""
window_manager_pid=""
cleanup() {
  [[ -z $program_pid ]] || kill "$program_pid" 2>/dev/null || true
  [[ -z $window_manager_pid ]] || kill "$window_manager_pid" 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# The server picks a free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt 2>xvfb.log &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s display.txt ]] && break; sleep 0.1; done
[[ -s display.txt ]] || fail "Xvfb did not start: $(cat xvfb.log)"
export DISPLAY=":$(head -n1 display.txt)"

# The program sees a terminal on standard input and output, as when started from a shell.
start_program() {  # log file, then options for the program
  local log=$1
  shift
  script -qfec "$mazewalk $*" /dev/null </dev/null >"$log" 2>&1 &
  program_pid=$!
  window=$(timeout 20 xdotool search --sync --name '^mazewalk$' | head -n1) ||
    fail "no window appeared: $(cat "$log")"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 100 100
  sleep 1
}

# Holds a key for a while; a tap would be over between two passes and go unseen.
hold() {  # key seconds
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# Waits for the program to end by itself; its exit status goes to $status.
finish_program() {
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"
  status=0
  wait "$program_pid" || status=$?
  program_pid=""
}

start_program walk.log
hold Up 1.5
hold Right 0.6
hold Up 0.8
# Shorter than the keyboard's repeat delay: a repeated Escape would also end the final wait.
hold Escape 0.2
sleep 0.5

# F12 saves a screenshot and does not reach the program, which is still waiting for a key.
xdotool key F12
for _ in $(seq 50); do compgen -G 'mazewalk-*.png' >/dev/null && break; sleep 0.1; done
saved=$(compgen -G 'mazewalk-*.png' | head -n1) || fail "F12 saved no screenshot"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended before the final key"
[[ $(png_header "$saved") == "320 200 8 3" ]] || fail "$saved header: $(png_header "$saved")"
saved_glyphs=$(rate_text_glyphs "$saved" 1 1 0 0 0)

# The window shows the last frame, with the rate in the top-left 80 x 8 pixels, scaled to 4:3.
import -window "$window" window.png
read -r width height < <(xdotool getwindowgeometry "$window" | awk '/Geometry/ { sub("x", " ", $2); print $2 }')
scale=$(awk -v w="$width" -v h="$height" 'BEGIN { s = w / 320; if (h / 240 < s) s = h / 240; print s }')
left=$(awk -v w="$width" -v s="$scale" 'BEGIN { print (w - 320 * s) / 2 }')
top=$(awk -v h="$height" -v s="$scale" 'BEGIN { print (h - 240 * s) / 2 }')
check_not_blank window.png
# Rows are 1.2 times taller on the 4:3 screen than they are wide.
glyphs=$(rate_text_glyphs window.png "$scale" "$(awk -v s="$scale" 'BEGIN { print 1.2 * s }')" \
  "$left" "$top" 1)
((glyphs == saved_glyphs)) || fail "the window shows $glyphs characters, F12 saved $saved_glyphs"

xdotool key space
finish_program
((status == 0)) || fail "after the final key the exit status was $status: $(cat walk.log)"

# A walk made in the window, recorded and traced there, replays headless to the same trace,
# pass for pass, although the window ran at its pace and the replay runs unpaced. Grey and
# keypad arrows, a quick tap, turns and a walk into a wall.
start_program recorded.log --record recorded.keys --trace window.trace
hold Up 1.2
xdotool key Left
hold Right 0.7
hold KP_Up 0.9
hold Left 0.3
hold Down 0.4
hold Escape 0.2
sleep 0.3
xdotool key space
finish_program
((status == 0)) || fail "the recorded run ended with $status: $(cat recorded.log)"
"$mazewalk" --headless --script recorded.keys --trace replay.trace >/dev/null 2>replay.err ||
  fail "the recording did not replay: $(cat replay.err)"
(($(wc -l <window.trace) > 50)) || fail "the window's trace has only $(wc -l <window.trace) lines"
cmp -s window.trace replay.trace ||
  fail "the replay's trace differs from the window's: $(cmp window.trace replay.trace)"

# Ctrl-C while walking: the run ends at once and cleanly.
start_program interrupted.log
xdotool keydown Up
sleep 0.5
pid=$(xdotool getwindowpid "$window")
kill -INT "$pid"
finish_program
xdotool keyup Up
((status == 130)) || fail "after Ctrl-C the exit status was $status: $(cat interrupted.log)"

# Under a window manager: Alt+Enter fills the screen and gives the window back, then closing the
# window (Alt+F4 asks the manager to close it) ends the run at once with status 0.
openbox >openbox.log 2>&1 &
window_manager_pid=$!
sleep 1
geometry() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
press() {  # modifier key
  xdotool keydown "$1" keydown "$2"
  sleep 0.1
  xdotool keyup "$2" keyup "$1"
  sleep 1
}
start_program managed.log
windowed=$(geometry)
press alt Return
[[ $(geometry) == 1280x1024 ]] || fail "Alt+Enter left the window at $(geometry)"
press alt Return
[[ $(geometry) == "$windowed" ]] || fail "the second Alt+Enter left the window at $(geometry)"
press alt F4
finish_program
((status == 0)) || fail "closing the window gave exit status $status: $(cat managed.log)"
kill "$window_manager_pid"
wait "$window_manager_pid" 2>/dev/null || true
window_manager_pid=""

# The X server goes away under a running window: our own line and status 5, not the X
# library's message and the run-time error's status 1.
start_program lost.log
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
finish_program
((status == 5)) || fail "losing the display gave exit status $status: $(cat lost.log)"
grep -q 'mazewalk: the connection to the display was lost' lost.log ||
  fail "losing the display said: $(cat lost.log)"
echo "window end-to-end checks passed"
