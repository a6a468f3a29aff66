#!/usr/bin/env bash
# End to end, the captures as a player reads them (ffprobe, ffmpeg, ImageMagick): an MP4 and a
# WebM of an example walk hold their codec, one frame per composed pass (a line of the trace),
# the size asked for and the pace's frame rate; a frame taken out of each is the picture of its
# pass, enlarged, within the codec's error; a GIF takes --capture-scale too.
set -euo pipefail
mazewalk=$1
scripts=$2
out=$3
source "$(dirname "$0")/checks.sh"
rm -rf "$out"
mkdir -p "$out"
cd "$out"

# codec_name width height pix_fmt r_frame_rate nb_read_frames, one a line.
probe() {  # file
  ffprobe -v error -select_streams v:0 -count_frames -of default=noprint_wrappers=1:nokey=1 \
    -show_entries stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames "$1" |
    tr '\n' ' '
}

# Frame `n` (from 0) of a video as a PNG.
frame_of() {  # video n png
  ffmpeg -v error -y -i "$1" -vf "select=eq(n\\,$2)" -frames:v 1 "$3"
}

# The peak signal-to-noise ratio of two pictures of one size, in decibels (whole).
psnr() {  # first second
  compare -metric PSNR "$1" "$2" null: 2>&1 | cut -d. -f1 || true
}

"$mazewalk" --headless --script "$scripts/walk.keys" --trace walk.trace \
  --screenshot pass-81.png --screenshot-at 81 >/dev/null
passes=$(wc -l <walk.trace)
# The screenshot enlarged to 1280 x 960 by nearest pixel, as the capture enlarges it.
convert pass-81.png -filter point -resize '1280x960!' pass-81-large.png

for format in "mp4 h264" "webm vp9"; do
  read -r extension codec <<<"$format"
  "$mazewalk" --headless --script "$scripts/walk.keys" --capture "walk.$extension" \
    >/dev/null 2>"$extension.err" || fail "the $extension capture failed: $(cat "$extension.err")"
  [[ ! -s $extension.err ]] || fail "the $extension capture wrote: $(cat "$extension.err")"
  expected="$codec 1280 960 yuv420p 35/1 $passes "
  [[ $(probe "walk.$extension") == "$expected" ]] ||
    fail "walk.$extension: [$(probe "walk.$extension")], expected [$expected]"
  frame_of "walk.$extension" 80 "frame-80.$extension.png"
  # The right pass, and sharp: about 35 dB, where the passes before and after it give 21.
  decibels=$(psnr "frame-80.$extension.png" pass-81-large.png)
  ((decibels >= 32)) || fail "frame 80 of walk.$extension is $decibels dB from pass 81"
done

# The encoder's fastest settings are the ones in effect: x264 writes its own into the stream.
x264_settings=$(strings walk.mp4 | grep -o 'options: .*' || true)
[[ -n $x264_settings ]] || fail "walk.mp4 names no x264 settings"
for setting in cabac=1 subme=0 me=dia deblock=0:0:0 bframes=0 crf=18.0; do
  [[ " $x264_settings " == *" $setting "* ]] || fail "walk.mp4 was not encoded with $setting"
done

# Every other pass at 10 passes a second, at twice 320 x 240; the GIF at that scale too.
"$mazewalk" --headless --script "$scripts/walk.keys" --pace 10 --capture-every 2 \
  --capture-scale 2 --capture every-other.mp4 >/dev/null
expected="h264 640 480 yuv420p 5/1 $(((passes + 1) / 2)) "
[[ $(probe every-other.mp4) == "$expected" ]] ||
  fail "every-other.mp4: [$(probe every-other.mp4)], expected [$expected]"
"$mazewalk" --headless --script "$scripts/walk.keys" --capture-scale 2 --capture walk.gif \
  >/dev/null
[[ $(identify -format '%w %h\n' 'walk.gif[0]') == "640 480" ]] || fail "walk.gif is not 640 x 480"

# A run that composes nothing still leaves a video: one black frame.
printf '1 0x01\n' >escape.keys
"$mazewalk" --headless --script escape.keys --capture nothing.webm >/dev/null
[[ $(probe nothing.webm) == "vp9 1280 960 yuv420p 35/1 1 " ]] ||
  fail "nothing.webm: [$(probe nothing.webm)]"
# A picture held longer than one GIF delay holds (655.35 s) is shown for its whole time: the
# GIF plays as long as the walk, no delay past 65535 centiseconds.
printf '1 0x39\n2 0xB9\n30000 0x48\n30005 0xC8\n30010 0x01\n' >still.keys
"$mazewalk" --headless --script still.keys --trace still.trace --capture still.gif >/dev/null
still_passes=$(wc -l <still.trace)
read -r longest total < <(identify -format '%T\n' still.gif |
  awk '{ if ($1 > longest) longest = $1; total += $1 } END { print longest, total }')
expected=$(awk -v passes="$still_passes" 'BEGIN { printf "%.0f", passes * 100 / 35 }')
((total == expected && longest <= 65535)) ||
  fail "still.gif plays $total cs (the longest delay $longest) of a walk of $expected"

# A capture refused at its start leaves every file as it was, as an output in use by another
# run does: the trace and the recording keep what they held, a capture file that was there keeps
# its bytes and one that was not is not left behind. The refusals come from a library made here
# and preloaded: an FFmpeg without the encoder, a system that starts no thread. One case a line:
# the library | the capture | its message.
cat >no-encoder.c <<'SOURCE'
#include <stddef.h>
const void* avcodec_find_encoder_by_name(const char* name) { (void)name; return NULL; }
SOURCE
cat >no-threads.c <<'SOURCE'
#include <errno.h>
#include <pthread.h>
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  (void)thread, (void)attributes, (void)start, (void)argument;
  return EAGAIN;
}
SOURCE
for library in no-encoder no-threads; do
  cc -shared -fPIC -o "$library.so" "$library.c" || fail "cannot build $library.so"
done
while IFS='|' read -r library capture expected; do
  printf 'the old trace\n' >old.trace
  printf 'the old recording\n' >old.keys
  rm -f new.mp4 new.webm
  printf 'the old capture\n' >old.mp4
  status=0
  LD_PRELOAD=$PWD/$library.so "$mazewalk" --headless --script "$scripts/walk.keys" \
    --trace old.trace --record old.keys --capture "$capture" >/dev/null 2>refused.err || status=$?
  where="$capture without $library"
  ((status == 4)) || fail "$where: status $status: $(cat refused.err)"
  [[ $(cat refused.err) == "mazewalk: $expected" ]] || fail "$where: $(cat refused.err)"
  [[ $(cat old.trace) == "the old trace" ]] || fail "$where: the trace holds [$(cat old.trace)]"
  [[ $(cat old.keys) == "the old recording" ]] || fail "$where: the recording holds [$(cat old.keys)]"
  [[ $(cat old.mp4) == "the old capture" ]] || fail "$where: old.mp4 holds [$(cat old.mp4)]"
  [[ ! -e new.mp4 && ! -e new.webm ]] || fail "$where: left $(ls new.*)"
done <<'CASES'
no-encoder|new.mp4|new.mp4: cannot create: FFmpeg has no libx264: Encoder not found
no-encoder|old.mp4|old.mp4: cannot create: FFmpeg has no libx264: Encoder not found
no-encoder|new.webm|new.webm: cannot create: FFmpeg has no libvpx-vp9: Encoder not found
no-threads|new.webm|new.webm: cannot start the encoder's thread: Resource temporarily unavailable
CASES

# An encoder that cannot keep up, made so by a stand-in that takes 40 ms a frame: a walk at a
# pace it cannot follow is told so once, as soon as the queue shows it; at a pace it follows, or
# unpaced (where every run waits for its encoder), nothing is said. One case a line: the pace |
# the capture | the line expected ("-": none).
cat >slow-encoder.c <<'SOURCE'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <unistd.h>
int avcodec_send_frame(void* codec, const void* frame) {
  static int (*send)(void*, const void*);
  if (send == NULL) send = (int (*)(void*, const void*))dlsym(RTLD_NEXT, "avcodec_send_frame");
  if (frame != NULL) usleep(40 * 1000);
  return send(codec, frame);
}
SOURCE
cc -shared -fPIC -o slow-encoder.so slow-encoder.c -ldl || fail "cannot build slow-encoder.so"
while IFS='|' read -r pace capture expected; do
  LD_PRELOAD=$PWD/slow-encoder.so "$mazewalk" --headless --script "$scripts/walk.keys" \
    --pace "$pace" --capture-scale 1 --capture "$capture" >/dev/null 2>slow.err ||
    fail "$capture at pace $pace failed: $(cat slow.err)"
  [[ $expected == - ]] && expected=""
  [[ $(cat slow.err) == "$expected" ]] || fail "$capture at pace $pace wrote [$(cat slow.err)]"
done <<'CASES'
200|slow.webm|mazewalk: slow.webm: the WebM encoder falls behind the pace, which will slow the walk; .mp4 encodes faster
200|slow.mp4|mazewalk: slow.mp4: the MP4 encoder falls behind the pace, which will slow the walk; --capture-every 2 encodes half the frames
20|slow.mp4|-
max|slow.webm|-
CASES

echo "video captures: $passes passes, $(stat -c %s walk.mp4) bytes of MP4," \
  "$(stat -c %s walk.webm) of WebM"
