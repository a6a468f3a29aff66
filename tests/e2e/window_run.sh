#!/usr/bin/env bash
# End to end, the real window under a virtual X server: walk with the arrow keys, end with
# Escape, save a screenshot with F12, photograph the window, press a key to leave; the title
# says what to do at each step. Then the launcher case (no terminal at all), the three ways of
# scaling measured from photographs (without the hints, which are drawn over the picture), the
# hints themselves and W walking, F10 and F11 stepping the window's size and scaling, a script
# played in the window, runs ended by signals, standard error closed, full screen (with F12's
# notice on the screen and not in its file) and closing under a window manager, and the loss of
# the X server. Skips (77) when there is no Xvfb.
set -euo pipefail
mazewalk=$1
pixel_spans=$2
out=$3
source "$(dirname "$0")/checks.sh"
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
for tool in xdotool xprop import convert script openbox; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/ensure-packages test)"
done
rm -rf "$out"
mkdir -p "$out"
cd "$out"
# F12 saves in the pictures folder unless told otherwise: the test's own, which the first F12
# makes.
export XDG_PICTURES_DIR=$PWD/pictures
export HOME=${HOME:-$PWD}
pictures=pictures/mazewalk

xvfb_pid=""
program_pid=""
window_manager_pid=""
cleanup() {
  [[ -z $program_pid ]] || kill "$program_pid" 2>/dev/null || true
  [[ -z $window_manager_pid ]] || kill "$window_manager_pid" 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

start_xvfb

# Finds the program's window by its title, which starts with the program's name.
find_window() {  # log file
  window=$(timeout 20 xdotool search --sync --name '^mazewalk( |$)' | head -n1) ||
    fail "no window appeared: $(cat "$1")"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 100 100
  sleep 1
}

# The program sees a terminal on standard input and output, as when started from a shell.
start_program() {  # log file, options...
  local log=$1
  shift
  script -qfec "$mazewalk $*" /dev/null </dev/null >"$log" 2>&1 &
  program_pid=$!
  find_window "$log"
}

# As from a desktop launcher: no terminal; standard input from /dev/null, standard output to a
# file of its own.
start_launched() {  # name, options...
  local name=$1
  shift
  "$mazewalk" "$@" </dev/null >"$name.out" 2>"$name.err" &
  program_pid=$!
  find_window "$name.err"
}

# Holds a key for a while; a tap would be over between two passes and go unseen.
hold() {  # key seconds
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

title() { xdotool getwindowname "$window"; }
expect_title() {  # pattern what
  [[ $(title) =~ $1 ]] || fail "$2: the title says [$(title)]"
}

# Walks a little and ends the walk; the last picture with the rate then stays.
walk_and_end() {
  # Up held as the first key cancels the first step: the maze appears when Up is let go.
  hold Up 1.5
  hold Right 0.6
  expect_title '^mazewalk - [0-9]+ passes/s$' "while walking"
  hold Up 0.8
  # Shorter than the keyboard's repeat delay: a repeated Escape would also end the final wait.
  hold Escape 0.2
  sleep 0.5
  expect_title '^mazewalk - press a key to leave$' "after Escape"
}

# F12 saves the exact PNG and the 1280 x 960 copy in the folder given (and does not reach the
# program, which still waits for a key); the title names them. Sets $saved to the exact one.
screenshot() {  # folder
  local before
  before=$(compgen -G "$1/mazewalk-*.png" | wc -l || true)
  xdotool key F12
  for _ in $(seq 50); do
    (($(compgen -G "$1/mazewalk-*.png" | wc -l || true) >= before + 2)) && break
    sleep 0.1
  done
  # shellcheck disable=SC2012 # names of our own making: no blanks
  saved=$(ls -t "$1"/mazewalk-*.png | grep -v -- '-1280x960\.png$' | head -n1) ||
    fail "F12 saved no screenshot in $1"
  local copy=${saved%.png}-1280x960.png
  [[ -f $copy ]] || fail "F12 saved no 1280x960 copy beside $saved"
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before the final key"
  [[ $(png_header "$saved") == "320 200 8 3" ]] || fail "$saved header: $(png_header "$saved")"
  [[ $(png_header "$copy") == "1280 960 8 2" ]] || fail "$copy header: $(png_header "$copy")"
  expect_title "^mazewalk - saved $(basename "$saved") and $(basename "$copy")$" "after F12"
}

window_size() {
  xdotool getwindowgeometry "$window" | awk '/Geometry/ { sub("x", " ", $2); print $2 }'
}

# The 4:3 picture inside the window, as "left top width height" (sharp and nearest).
four_by_three() {  # width height
  awk -v w="$1" -v h="$2" 'BEGIN {
    if (w * 3 > h * 4) { pw = int((h * 8 + 3) / 6); ph = h } else { pw = w; ph = int((w * 6 + 4) / 8) }
    print int((w - pw) / 2), int((h - ph) / 2), pw, ph }'
}

# Photographs the window and measures how its picture shows the screen's pixels; the figures
# go to NAME.spans (and into the test's log).
measure() {  # name left top width height
  import -window "$window" "$1.png"
  convert "$1.png" ppm:"$1.ppm"
  convert "$saved" ppm:"$1-screen.ppm"
  "$pixel_spans" "$1.ppm" "$1-screen.ppm" "$2" "$3" "$4" "$5" >"$1.spans" ||
    fail "$1: pixels that are neither a screen pixel nor a blend: $(cat "$1.spans")"
  echo "$1 ($4 x $5 at $2,$3): $(tr '\n' ';' <"$1.spans")"
}
spans() {  # name rows|columns
  grep "^$2:" "$1.spans"
}

# --- A run from a terminal, in the default window: sharp scaling at a whole multiple.
start_program walk.log --no-hints
expect_title '^mazewalk - press a key to start$' "before the first key"
walk_and_end
[[ ! -e $pictures ]] || fail "the pictures folder was made before F12"
screenshot "$pictures"
saved_glyphs=$(rate_text_glyphs "$saved" 1 1 0 0 0)
read -r width height < <(window_size)
[[ "$width x $height" =~ ^(640\ x\ 480|960\ x\ 720|1280\ x\ 960|1600\ x\ 1200)$ ]] ||
  fail "the default window is $width x $height, no whole multiple of 320 x 240"
read -r left top picture_width picture_height < <(four_by_three "$width" "$height")
measure default "$left" "$top" "$picture_width" "$picture_height"
check_not_blank default.png
# Columns are whole device pixels; rows blend at most the one device row on each edge.
spans default columns | grep -Eq "^columns: $((width / 320))x320 blended 0 " ||
  fail "default: uneven columns: $(spans default columns)"
spans default rows | grep -Eq 'most-blended-per-edge [01]$' ||
  fail "default: rows blend more than one device row: $(spans default rows)"
# The window shows the rate as F12 saved it. Rows are 1.2 times taller than columns are wide.
scale=$((width / 320))
glyphs=$(rate_text_glyphs default.png "$scale" "$(awk -v s="$scale" 'BEGIN { print 1.2 * s }')" \
  "$left" "$top" 1 smoothed)
((glyphs == saved_glyphs)) || fail "the window shows $glyphs characters, F12 saved $saved_glyphs"
xdotool key space
finish_program
((status == 0)) || fail "after the final key the exit status was $status: $(cat walk.log)"

# --- A walk made in the window, recorded and traced there, replays headless to the same trace,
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
(($(wc -l <window.trace) > 50)) || fail "the window's trace has only $(wc -l <window.trace) lines"
replays_to recorded.keys window.trace "the recording does not replay to the window's trace"

# --- Started from a launcher: the window is the console. The rate is drawn in the window, a
# key in the window ends the run with 0, and standard output gets the rate as one line. Nearest
# scaling at an odd size, screenshots in a folder of their own.
mkdir -p shots
start_launched launched --scaling nearest --window 1100x500 --screenshot-dir shots --no-hints
expect_title '^mazewalk - press a key to start$' "launched, before the first key"
walk_and_end
screenshot shots
read -r left top picture_width picture_height < <(four_by_three 1100 500)
measure launched "$left" "$top" "$picture_width" "$picture_height"
# 500 rows for 200 and 667 columns for 320: two sizes of pixel, and no blends.
spans launched rows | grep -Eq '^rows: 3x100 2x100 blended 0 ' ||
  fail "nearest rows: $(spans launched rows)"
spans launched columns | grep -Eq '^columns: 3x27 2x293 blended 0 ' ||
  fail "nearest columns: $(spans launched columns)"
glyphs=$(rate_text_glyphs launched.png 2.084375 2.5 "$left" "$top" 1)
((glyphs == $(rate_text_glyphs "$saved" 1 1 0 0 0))) ||
  fail "launched: the window shows $glyphs characters of the rate"
xdotool key space
finish_program
((status == 0)) || fail "launched: after the final key the exit status was $status"
grep -Eqx ' [0-9]*\.?[0-9]+(E[+-][0-9]+)? ' launched.out && [[ $(wc -l <launched.out) == 1 ]] ||
  fail "launched: standard output is not the rate as one line: [$(od -c launched.out)]"
! grep -q $'\r' launched.out || fail "launched: the rate line ends with a carriage return"

# --- The settings file in the config folder: its window size is taken, and the command line's
# wins over it.
mkdir -p settings/mazewalk
printf '# the window of the test\nscale = 2\nhints = false\n' >settings/mazewalk/mazewalk.conf
for size in settings 800x600; do
  arguments=()
  [[ $size == settings ]] || arguments=(--window "$size")
  XDG_CONFIG_HOME=$PWD/settings start_launched "settings-$size" "${arguments[@]}"
  expected=$size
  [[ $size == settings ]] && expected="640 480"
  [[ $(window_size) == "${expected/x/ }" ]] ||
    fail "with the settings file and ${arguments[*]:-nothing} the window is $(window_size)"
  hold Escape 0.2
  sleep 0.3
  xdotool key space
  finish_program
  ((status == 0)) || fail "the run with the settings file ended with $status"
done

# --- Sharp and integer at the same odd size, for comparison with nearest.
for mode in sharp integer; do
  start_launched "$mode" --scaling "$mode" --window 1100x500 --no-hints
  hold Up 0.5
  hold Escape 0.2
  sleep 0.5
  screenshot "$pictures"
  if [[ $mode == sharp ]]; then
    measure sharp "$left" "$top" "$picture_width" "$picture_height"
    for axis in rows columns; do
      spans sharp "$axis" | grep -Eq 'most-blended-per-edge [01]$' ||
        fail "sharp $axis blend more than one device pixel on an edge: $(spans sharp "$axis")"
    done
  else
    # Twice across and twice down, the shape nearest 5:6, with a black border.
    measure integer 230 50 640 400
    spans integer rows | grep -Eq '^rows: 2x200 blended 0 ' || fail "integer: $(spans integer rows)"
    spans integer columns | grep -Eq '^columns: 2x320 blended 0 ' ||
      fail "integer: $(spans integer columns)"
    [[ $(region_colours integer.png 230x50+0+0 | tr '\n' ' ') == "#000000 " ]] ||
      fail "integer: the border is not black"
  fi
  xdotool key space
  finish_program
  ((status == 0)) || fail "$mode: the exit status was $status: $(cat "$mode.err")"
done
# The three side by side, zoomed crops of the same corner of the picture, for a person to look at.
for mode in launched sharp integer; do
  case $mode in integer) crop=80x50+230+50 ;; *) crop=80x50+216+0 ;; esac
  convert "$mode.png" -crop "$crop" +repage -scale 400% "$mode-zoomed.png"
done
convert launched-zoomed.png sharp-zoomed.png integer-zoomed.png +append scaling-side-by-side.png

# --- F11 steps the scaling (sharp, nearest, integer) and F10 the window through the whole
# multiples of 320 x 240 that fit the screen, then back to the smallest; neither reaches the
# program, and with --no-hints nothing is drawn over the picture (or it would not measure).
start_launched toggles --window 1100x500 --no-hints --record toggles.keys
hold Up 0.5
hold Escape 0.2
sleep 0.5
xdotool key F11
sleep 0.3
xdotool key F11
sleep 0.5
screenshot "$pictures"
measure toggled 230 50 640 400
spans toggled rows | grep -Eq '^rows: 2x200 blended 0 ' || fail "F11 twice: $(spans toggled rows)"
spans toggled columns | grep -Eq '^columns: 2x320 blended 0 ' ||
  fail "F11 twice: $(spans toggled columns)"
for size in "960 720" "1280 960" "320 240" "640 480"; do
  xdotool key F10
  sleep 0.5
  [[ $(window_size) == "$size" ]] || fail "F10 gave a window of $(window_size), not $size"
done
xprop -id "$window" WM_NORMAL_HINTS | grep -q 'minimum size: 320 by 240$' ||
  fail "the window's smallest size: $(xprop -id "$window" WM_NORMAL_HINTS)"
xdotool key space
finish_program
((status == 0)) || fail "the run with F10 and F11 ended with $status: $(cat toggles.err)"
! grep -Eq '^[0-9]+ 0x(44|C4|57|D7)$' toggles.keys || fail "F10 or F11 reached the program"

# --- The hints: drawn over the picture in the window, never into display memory. On the start
# screen the window shows the keys while F12 saves one plain colour; W walks as Up; at the end
# "press a key to leave" stands beside the rate, which F12 saves alone.
mkdir -p hints
start_launched hints --record wasd.keys --trace wasd.trace --screenshot-dir hints
import -window root hints-start.png
screenshot hints
[[ $(region_colours "$saved" 320x200+0+0 | wc -l) == 1 ]] ||
  fail "the start screen's screenshot holds more than one colour: $(region_colours "$saved" 320x200+0+0)"
read -r left top picture_width picture_height < <(four_by_three 1280 1024)
middle=$((picture_width / 2))x$((picture_height / 4))+$((left + picture_width / 4))+$((top + picture_height * 3 / 8))
[[ $(region_colours hints-start.png "$middle" | tr '\n' ' ') == *"#FFFFFF"* ]] ||
  fail "the window shows no hint on the start screen: $(region_colours hints-start.png "$middle")"
# The window's icon is the installed icon's picture, 256 x 256.
icon=$(xprop -id "$window" -len 1000000 -notype 32c _NET_WM_ICON)
[[ $icon == "_NET_WM_ICON = 256, 256, "* && $(tr -cd , <<<"$icon" | wc -c) == $((1 + 256 * 256)) ]] ||
  fail "the window has no 256 x 256 icon: ${icon:0:80}"
hold w 1.5
hold d 0.6
hold s 0.4
hold a 0.3
hold Escape 0.2
sleep 0.5
import -window root hints-end.png
screenshot hints
beside_the_rate=$((picture_width / 2))x$((picture_height / 20))+$((left + picture_width / 2))+$top
[[ $(region_colours hints-end.png "$beside_the_rate" | tr '\n' ' ') == *"#FFFFFF"* ]] ||
  fail "the window shows no hint beside the rate"
! grep -q '#FFFFFF' <(region_colours "$saved" 160x10+160+0) || fail "the hint is in the screenshot"
# Its box continues the rate's band: the band's colour at the picture's top right corner, and
# no taller than the band's line of text (8 rows of the picture).
band=$(region_colours hints-end.png "1x1+$left+$top")
scale=$((picture_width / 320))
[[ $(region_colours hints-end.png "1x1+$((left + picture_width - 1))+$top") == "$band" ]] ||
  fail "the hint beside the rate is not in the band's colour $band"
[[ $(region_colours hints-end.png "1x1+$((left + picture_width - 1))+$((top + 8 * scale))") != "$band" ]] ||
  fail "the hint beside the rate is taller than the band"
xdotool key space
finish_program
((status == 0)) || fail "the run with hints ended with $status: $(cat hints.err)"
# W, D, S and A reached the program as the grey arrows, never as letters.
for code in 0x48 0xC8 0x4D 0xCD 0x50 0xD0 0x4B 0xCB; do
  grep -qx "[0-9]* $code" wasd.keys || fail "the walk with W A S D sent no $code: $(head wasd.keys)"
done
! grep -Eqx '[0-9]+ 0x(11|1E|1F|20|91|9E|9F|A0)' wasd.keys || fail "a letter reached the program"
replays_to wasd.keys wasd.trace "the walk with W A S D does not replay to its trace"

# --- A script played in the window gives the headless trace and ends by itself with status 0;
# the window's keys do not reach it (W and X, which are no watch's keys: watch_run.sh has
# those). As --script and as the only argument, at the window's pace and unpaced.
"$mazewalk" --headless --script recorded.keys --trace headless.trace >/dev/null 2>&1 ||
  fail "the recording did not play headless"
start_launched played --script recorded.keys --trace played.trace --stats
expect_title '^mazewalk - playing recorded\.keys' "while playing"
hold w 0.5
hold x 0.3
finish_program
((status == 0)) || fail "the playback ended with $status: $(cat played.err)"
cmp -s headless.trace played.trace ||
  fail "the trace played in the window differs: $(cmp headless.trace played.trace)"
# The window's pace: 35 passes a second.
grep -Eq '^passes per second: 3[45]\.' played.err || fail "the playback's pace: $(cat played.err)"
for pace in max 200; do
  status=0
  timeout 60 "$mazewalk" recorded.keys --pace "$pace" --trace "played-$pace.trace" \
    </dev/null >"played-$pace.out" 2>&1 || status=$?
  ((status == 0)) || fail "recorded.keys --pace $pace ended with $status: $(cat "played-$pace.out")"
  cmp -s headless.trace "played-$pace.trace" || fail "recorded.keys --pace $pace: another trace"
done
# Escape ends a playback at once, with status 0; F12 and its screenshot work meanwhile.
mkdir -p played-shots
start_launched stopped recorded.keys --pace 5 --screenshot-dir played-shots
screenshot played-shots
hold Escape 0.2
finish_program
((status == 0)) || fail "Escape during a playback gave status $status: $(cat stopped.err)"

# --- Ctrl-C, SIGTERM, SIGHUP and SIGQUIT while walking: the run ends at once and cleanly, with
# 128 + the signal, its trace and recording complete (the recording replays to the trace) and
# its screenshot written.
for signal in INT TERM HUP QUIT; do
  start_program "interrupted-$signal.log" --trace "interrupted-$signal.trace" \
    --record "interrupted-$signal.keys" --screenshot "interrupted-$signal.png"
  xdotool keydown Up
  sleep 0.5
  pid=$(xdotool getwindowpid "$window")
  kill -s "$signal" "$pid"
  finish_program
  xdotool keyup Up
  expected=$((128 + $(kill -l "$signal")))
  ((status == expected)) ||
    fail "after SIG$signal the exit status was $status: $(cat "interrupted-$signal.log")"
  tail -n 2 "interrupted-$signal.keys" | grep -q '^# the walk ended here without Escape$' ||
    fail "after SIG$signal the recording has no end: $(tail -n 2 "interrupted-$signal.keys")"
  replays_to "interrupted-$signal.keys" "interrupted-$signal.trace" \
    "after SIG$signal the recording does not replay to the trace"
  [[ $(png_header "interrupted-$signal.png") == "320 200 8 3" ]] ||
    fail "after SIG$signal no screenshot was written"
done

# --- Standard error closed: F12's message does not land in the recording, which replays.
"$mazewalk" --record closed-error.keys </dev/null >closed-error.out 2>&- &
program_pid=$!
find_window closed-error.out
walk_and_end
screenshot "$pictures"
xdotool key space
finish_program
((status == 0)) || fail "with standard error closed the exit status was $status"
"$mazewalk" --headless --script closed-error.keys >/dev/null 2>closed-error.err ||
  fail "with standard error closed the recording does not replay: $(cat closed-error.err)"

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
# Alt+Enter on the start screen does not reach the program (the maze does not appear, no key
# is recorded), and the hint shows in full screen too.
start_program managed.log --record managed.keys
windowed=$(geometry)
press alt Return
[[ $(geometry) == 1280x1024 ]] || fail "Alt+Enter left the window at $(geometry)"
import -window root hints-fullscreen.png
[[ $(region_colours hints-fullscreen.png 640x240+320+392 | tr '\n' ' ') == *"#FFFFFF"* ]] ||
  fail "no hint in full screen"
press alt Return
[[ $(geometry) == "$windowed" ]] || fail "the second Alt+Enter left the window at $(geometry)"
expect_title '^mazewalk - press a key to start$' "after Alt+Enter"
press alt F4
finish_program
((status == 0)) || fail "closing the window gave exit status $status: $(cat managed.log)"
[[ $(grep -cv '^#' managed.keys) == 1 ]] ||
  fail "keys reached the program on the start screen: $(cat managed.keys)"

# --fullscreen starts in full screen: the 4:3 picture fills the height, sharp.
start_launched fullscreen --fullscreen --no-hints
[[ $(geometry) == 1280x1024 ]] || fail "--fullscreen opened the window at $(geometry)"
hold Up 0.5
hold Escape 0.2
sleep 0.5
screenshot "$pictures"
measure fullscreen 0 32 1280 960
spans fullscreen columns | grep -Eq '^columns: 4x320 blended 0 ' ||
  fail "full screen: $(spans fullscreen columns)"
press alt F4
finish_program
((status == 0)) || fail "closing the full screen gave exit status $status"

# F12's notice in full screen: at the bottom left of the picture on the screen, where the run
# above without hints showed no white, and no part of the files: a second F12 while the first's
# notice stands saves the same pixels. The window manager keeps the window from 320 x 240 down.
start_launched notice --fullscreen
hold Up 0.5
hold Escape 0.2
sleep 0.5
screenshot "$pictures"
first=$saved
import -window root notice-fullscreen.png
notice_region=600x120+0+860
[[ $(region_colours notice-fullscreen.png "$notice_region" | tr '\n' ' ') == *"#FFFFFF"* ]] ||
  fail "no notice of F12 in full screen: $(region_colours notice-fullscreen.png "$notice_region")"
! grep -q '#FFFFFF' <(region_colours fullscreen.png "$notice_region") ||
  fail "white where the notice goes without one"
sleep 1
screenshot "$pictures"
[[ $saved != "$first" ]] || fail "the second F12 saved no file of its own"
cmp -s <(convert "$first" ppm:-) <(convert "$saved" ppm:-) ||
  fail "the screenshot taken under the notice differs from the one before it"
press alt Return
xdotool windowsize "$window" 200 150
sleep 1
read -r width height < <(window_size)
((width >= 320 && height >= 240)) || fail "the window was made $width x $height"
press alt F4
finish_program
((status == 0)) || fail "the run with F12's notice ended with $status: $(cat notice.err)"
kill "$window_manager_pid"
wait "$window_manager_pid" 2>/dev/null || true
window_manager_pid=""

# The X server goes away under a running window, in the middle of a walk: our own line and
# status 5, not the X library's message and the run-time error's status 1, and every output
# completed as after SIGTERM (the recording ends with its Escape and replays to the trace, the
# capture and the figures are written to their end).
capture=lost.gif
printf '1 0x01\n' >probe.keys
if command -v ffprobe >/dev/null &&
  "$mazewalk" --headless --script probe.keys --capture probe.mp4 >/dev/null 2>&1; then
  capture=lost.mp4
fi
start_program lost.log --trace lost.trace --record lost.keys --capture "$capture" \
  --stats-json lost.json
xdotool keydown Up
sleep 1
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
finish_program
((status == 5)) || fail "losing the display gave exit status $status: $(cat lost.log)"
[[ $(tr -d '\r' <lost.log) == 'mazewalk: the connection to the display was lost' ]] ||
  fail "losing the display said: $(cat lost.log)"
(($(wc -l <lost.trace) > 10)) || fail "after losing the display the trace holds $(wc -l <lost.trace) lines"
tail -n 2 lost.keys | grep -q '^# the walk ended here without Escape$' ||
  fail "after losing the display the recording has no end: $(tail -n 2 lost.keys)"
replays_to lost.keys lost.trace "after losing the display the recording does not replay to the trace"
grep -q "^{.*\"passes\":$(wc -l <lost.trace)[,}].*}\$" lost.json ||
  fail "after losing the display the figures hold [$(cat lost.json)]"
if [[ $capture == lost.mp4 ]]; then
  ffprobe -v error lost.mp4 >/dev/null 2>&1 ||
    fail "after losing the display the capture does not read: $(ffprobe -v error lost.mp4 2>&1)"
else
  [[ $(tail -c 1 lost.gif | od -An -tx1 | tr -d ' ') == 3b ]] ||
    fail "after losing the display the GIF has no trailer"
fi
echo "window end-to-end checks passed"
