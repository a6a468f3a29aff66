# Shared checks of the end-to-end runs. Sourced; every function fails the test with a message.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A trace line: pass, port byte, turn, move, x, y and angle, bob phase, the frame's hash.
readonly trace_line='^[0-9]+ [0-9a-f]{2} -?[0-9]+ -?[0-9]+ [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} -?[0-9]+ [0-9a-f]{16}$'

# SIGNAL STATUS TRACE KEYS [WHERE]: a run ended by SIGNAL once its pass in hand was done: status
# 128 + the signal, a trace of whole lines, one for every pass made, and a recording that ends
# where the walk did. WHERE (" under node") goes into the messages.
check_signal_end() {
  local signal=$1 status=$2 trace=$3 keys=$4 where=${5:-} lines
  ((status == 128 + $(kill -l "$signal"))) || fail "SIG$signal ended the run$where with $status"
  lines=$(wc -l <"$trace")
  ((lines > 0)) || fail "SIG$signal left an empty trace$where"
  [[ -z $(tail -c 1 "$trace") ]] || fail "SIG$signal left a partial last line$where"
  [[ $(grep -Evc "$trace_line" "$trace" || true) == 0 ]] ||
    fail "SIG$signal left malformed trace lines$where"
  [[ $(tail -n 1 "$trace" | cut -d' ' -f1) == "$lines" ]] ||
    fail "SIG$signal: the trace$where does not hold every pass up to its last"
  [[ $(tail -n 2 "$keys") == "# the walk ended here without Escape"$'\n'"$((lines + 1)) 0x01" ]] ||
    fail "SIG$signal: the recording$where ends with [$(tail -n 2 "$keys")]"
}

# KEYS TRACE WHAT: $mazewalk replays the script headless to exactly the trace (by
# scripts/replay-trace, which shows the first lines that differ), or the test fails with WHAT.
replays_to() {
  local replayed
  replayed=replayed-$(basename "${1%.keys}").trace
  "$(dirname "${BASH_SOURCE[0]}")/../../scripts/replay-trace" --expect "$2" "$1" "$replayed" \
    "$mazewalk" >/dev/null 2>replay.err || fail "$3: $(cat replay.err)"
}

# The distinct colours of a region of an image, one "#RRGGBB" a line.
region_colours() {  # image geometry
  convert "$1" -crop "$2" +repage -depth 8 -unique-colors txt:- |
    grep -o '#[0-9A-F]\{6\}' | sort -u
}

# The rate is printed at row 1, column 1 in colour-table entry 15 on entry 0, which the
# program's grey ramp shows as grey 31 and grey 16 of 63: 8-bit 125 (#7D7D7D) and 65 (#414141).
# Its text is a blank, the digits and a blank, one 8 x 8 cell a character. This finds the text
# cell by cell from the left: a blank cell, glyph cells of both greys, a blank cell. It prints
# the number of glyph cells. Scaled screenshots are read with the cells' edges left out.
readonly text_background="#414141 "
readonly text_both="#414141 #7D7D7D "

cell_geometry() {  # scale_x scale_y left top inset cell
  awk -v sx="$1" -v sy="$2" -v l="$3" -v t="$4" -v i="$5" -v c="$6" 'BEGIN {
    printf "%dx%d+%d+%d", 8 * sx - 2 * i, 8 * sy - 2 * i, l + 8 * c * sx + i, t + i }'
}

# A smoothed picture (sharp scaling) also shows the greys between the two where glyph pixels
# meet; they are left out.
without_blends() {
  awk '{ v = substr($0, 2, 2); if (substr($0, 4, 2) == v && substr($0, 6, 2) == v &&
         v > "41" && v < "7D") next; print }'
}

rate_text_glyphs() {  # image scale_x scale_y left top inset [smoothed]
  local cell colours filter=cat
  [[ -z ${7:-} ]] || filter=without_blends
  colours=$(region_colours "$1" "$(cell_geometry "$2" "$3" "$4" "$5" "$6" 0)" | $filter | tr '\n' ' ')
  [[ $colours == "$text_background" ]] || fail "$1: the rate's leading blank holds [$colours]"
  for ((cell = 1; cell < 40; ++cell)); do
    colours=$(region_colours "$1" "$(cell_geometry "$2" "$3" "$4" "$5" "$6" "$cell")" | $filter |
      tr '\n' ' ')
    if [[ $colours == "$text_background" ]]; then
      ((cell > 1)) || fail "$1: no glyph after the rate's leading blank"
      echo $((cell - 1))
      return
    fi
    [[ $colours == "$text_both" ]] || fail "$1: character cell $cell of the rate holds [$colours]"
  done
  fail "$1: the rate text has no end"
}
# A picture of the maze has many colours; a blank or single-colour screen has one or two.
check_not_blank() {  # image
  local count
  count=$(convert "$1" -depth 8 -unique-colors txt:- | grep -c '#[0-9A-F]\{6\}')
  ((count > 16)) || fail "$1: only $count colours, the maze is not drawn"
}

# Width, height, bit depth and colour type from a PNG's header chunk.
png_header() {  # image
  local bytes
  read -ra bytes < <(od -An -tu1 -j16 -N10 "$1")
  echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))" \
    "$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))" "${bytes[8]}" "${bytes[9]}"
}

# Pixels per unit across and down, and the unit, from a PNG's pHYs chunk.
png_pixel_aspect() {  # image
  local at bytes
  at=$(grep -obUa 'pHYs' "$1" | head -n1 | cut -d: -f1)
  [[ -n $at ]] || return 0
  read -ra bytes < <(od -An -tu1 -j$((at + 4)) -N9 "$1")
  echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))" \
    "$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))" "${bytes[8]}"
}

# Starts a virtual X server of 1280 x 1024 in the current folder, its process in xvfb_pid and
# DISPLAY set to it. The server picks a free display number and writes it to descriptor 3.
# -noreset: between two programs the server has no client, and a reset then (slow on a busy
# machine) would refuse the next program's connection.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>display.txt 2>xvfb.log &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s display.txt ]] && break; sleep 0.1; done
  [[ -s display.txt ]] || fail "Xvfb did not start: $(cat xvfb.log)"
  export DISPLAY=":$(head -n1 display.txt)"
}

# Waits up to 10 s for the program started as $program_pid to end by itself; its exit status
# goes to $status.
finish_program() {
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"
  status=0
  wait "$program_pid" || status=$?
  program_pid=""
}
