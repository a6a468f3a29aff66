#!/usr/bin/env bash
# End to end, outputs that fail during a headless run: a trace under a file-size limit keeps
# whole lines and says why; lost standard output is a failure, also where it was closed; a
# closed pipe on standard output ends the run by SIGPIPE as for any tool, one on another output
# is that output's failure; a screenshot through a symbolic link replaces only its target.
set -euo pipefail
mazewalk=$1
out=$2
source "$(dirname "$0")/checks.sh"
rm -rf "$out"
mkdir -p "$out"
cd "$out"

printf '1 0x48\n30 0xC8\n31 0x4D\n600 0x01\n' >long.keys
"$mazewalk" --headless --script long.keys --trace full.trace >/dev/null ||
  fail "the unlimited run failed"

# A file-size limit of 20 KiB (the program ignores the signal, so the write fails with EFBIG).
status=0
(ulimit -f 20 && exec "$mazewalk" --headless --script long.keys --trace limited.trace) \
  >/dev/null 2>limited.txt || status=$?
((status == 4)) || fail "a trace past the file-size limit gave status $status: $(cat limited.txt)"
lines=$(wc -l <limited.trace)
expected="mazewalk: limited.trace: cannot write the trace: File too large (it holds the first"
expected+=" $lines lines, each whole)"
[[ $(cat limited.txt) == "$expected" ]] || fail "limited trace message: $(cat limited.txt)"
((lines > 0)) || fail "the limited trace is empty"
[[ $(tail -c1 limited.trace | od -An -c | tr -d ' ') == '\n' ]] ||
  fail "the limited trace ends in the middle of a line"
cmp -s limited.trace <(head -n "$lines" full.trace) ||
  fail "the limited trace is not the first $lines lines of the run"

# A trace that cannot be written at all.
status=0
"$mazewalk" --headless --script long.keys --trace /dev/full >/dev/null 2>devfull.txt || status=$?
((status == 4)) || fail "a trace to /dev/full gave status $status"
[[ $(cat devfull.txt) == "mazewalk: /dev/full: cannot write the trace: No space left on device (it holds the first 0 lines, each whole)" ]] ||
  fail "trace to /dev/full: $(cat devfull.txt)"

# Every output that fills its disk says why, as the trace does. One case a line: the option |
# its message (a link named .gif leads the capture to the full device).
ln -s /dev/full full.gif
while IFS='|' read -r option expected; do
  status=0
  "$mazewalk" --headless --script long.keys "$option" "${expected%%:*}" >/dev/null \
    2>full-disk.txt || status=$?
  ((status == 4)) || fail "$option on a full disk gave status $status"
  [[ $(cat full-disk.txt) == "mazewalk: $expected" ]] || fail "$option on a full disk: $(cat full-disk.txt)"
done <<'CASES'
--record|/dev/full: cannot write the recording: No space left on device
--capture|full.gif: cannot write the capture: No space left on device
--stats|/dev/full: cannot write the figures: No space left on device
--stats-json|/dev/full: cannot write the figures: No space left on device
CASES

# Standard output that takes nothing: the rate, and the help text.
for arguments in "--headless --script long.keys" "--help"; do
  status=0
  # shellcheck disable=SC2086
  "$mazewalk" $arguments >/dev/full 2>stdout-full.txt || status=$?
  ((status == 4)) || fail "mazewalk $arguments >/dev/full gave status $status"
  [[ $(cat stdout-full.txt) == "mazewalk: standard output: cannot write: No space left on device" ]] ||
    fail "mazewalk $arguments >/dev/full: $(cat stdout-full.txt)"
done

# A closed standard descriptor is not taken by an output: the trace and the figures stay what
# they are, the recording replays, and a rate or figures that could not be written are lost
# output. One case a line: the closed descriptor | the status | standard error.
while IFS='|' read -r closed expected_status expected_error; do
  status=0
  case $closed in
    0) "$mazewalk" --headless --script long.keys --trace closed.trace --record closed.keys \
         --stats-json closed.json --stats closed.txt <&- >/dev/null 2>closed.err || status=$? ;;
    1) "$mazewalk" --headless --script long.keys --trace closed.trace --record closed.keys \
         --stats-json closed.json --stats closed.txt >&- 2>closed.err || status=$? ;;
    2) "$mazewalk" --headless --script long.keys --trace closed.trace --record closed.keys \
         --stats-json closed.json --stats 2>&- >/dev/null || status=$? ;;
  esac
  ((status == expected_status)) || fail "descriptor $closed closed: status $status"
  if ((closed != 2)); then
    [[ $(cat closed.err) == "$expected_error" ]] || fail "descriptor $closed closed: $(cat closed.err)"
  fi
  cmp -s closed.trace full.trace || fail "descriptor $closed closed: the trace holds something else"
  [[ $(head -c1 closed.json) == '{' && $(wc -l <closed.json) == 1 ]] ||
    fail "descriptor $closed closed: the JSON figures hold [$(cat closed.json)]"
  replays_to closed.keys full.trace "descriptor $closed closed: the recording does not replay"
  if ((closed != 2)); then
    grep -q '^passes: 600$' closed.txt && (($(wc -l <closed.txt) == 4)) ||
      fail "descriptor $closed closed: the figures hold [$(cat closed.txt)]"
  fi
done <<'CASES'
0|0|
1|4|mazewalk: standard output: cannot write: Bad file descriptor
2|4|
CASES

# Two runs on the same outputs: the second is refused at its start and changes nothing; the
# first, ended by SIGTERM, leaves its own trace and recording whole.
printf '1 0x4D\n100000000 0x01\n' >endless.keys
"$mazewalk" --headless --script endless.keys --pace 200 --trace shared.trace --record shared.keys \
  >/dev/null 2>&1 &
first=$!
sleep 1
status=0
"$mazewalk" --headless --script long.keys --record shared.keys --trace shared.trace \
  >/dev/null 2>second.err || status=$?
kill -s TERM "$first"
wait "$first" || true
((status == 4)) || fail "a second run on the same outputs gave status $status"
[[ $(cat second.err) == "mazewalk: shared.trace: in use by another run, which holds it locked" ]] ||
  fail "a second run on the same outputs said: $(cat second.err)"
lines=$(wc -l <shared.trace)
[[ $(cut -d' ' -f1 shared.trace) == "$(seq "$lines")" ]] || fail "the first run's trace is mixed"
replays_to shared.keys shared.trace "the first run's recording does not replay to its trace"

# A pipe whose reader has gone: the reader closes its end first, then lets the run start.
mkfifo reader-gone
{
  read -r _ <reader-gone
  status=0
  "$mazewalk" --headless --script long.keys 2>pipe.txt || status=$?
  echo "$status" >pipe-status.txt
} | {
  exec 0<&-
  echo >reader-gone
}
[[ $(cat pipe-status.txt) == 141 ]] || fail "into a closed pipe the status was $(cat pipe-status.txt)"
[[ ! -s pipe.txt ]] || fail "into a closed pipe it said: $(cat pipe.txt)"

# An output pipe whose reader has gone: the run goes on, that output is named with status 4,
# and every other output is completed. The reader opens its end of the FIFO (so the run's open
# returns) and closes it at once. One case a line: the option | the FIFO | its message.
while IFS='|' read -r option fifo expected; do
  rm -f "$fifo" gone.trace gone.keys gone.json
  mkfifo "$fifo"
  outputs=("$option" "$fifo")
  for other in "--trace gone.trace" "--record gone.keys" "--stats-json gone.json"; do
    # shellcheck disable=SC2206 # the option and its path
    [[ ${other% *} == "$option" ]] || outputs+=(${other})
  done
  status=0
  "$mazewalk" --headless --script long.keys --pace 1000 "${outputs[@]}" >/dev/null 2>gone.err &
  exec 3<"$fifo"
  exec 3<&-
  wait $! || status=$?
  ((status == 4)) || fail "$option into a pipe whose reader has gone gave status $status: $(cat gone.err)"
  [[ $(cat gone.err) == "mazewalk: $fifo: $expected" ]] ||
    fail "$option into a pipe whose reader has gone: $(cat gone.err)"
  if [[ $option != --trace ]]; then
    cmp -s gone.trace full.trace || fail "$option into a gone pipe: the trace is not the run's"
  fi
  if [[ $option != --record ]]; then
    replays_to gone.keys full.trace "$option into a gone pipe: the recording does not replay"
  fi
  if [[ $option != --stats-json ]]; then
    grep -q '^{.*"passes":600[,}].*}$' gone.json ||
      fail "$option into a gone pipe: the JSON figures hold [$(cat gone.json)]"
  fi
done <<'CASES'
--trace|gone.fifo|cannot write the trace: Broken pipe (it holds the first 0 lines, each whole)
--record|gone.fifo|cannot write the recording: Broken pipe
--capture|gone.gif|cannot write the capture: Broken pipe
--stats|gone.fifo|cannot write the figures: Broken pipe
--stats-json|gone.fifo|cannot write the figures: Broken pipe
CASES

# The trace on standard output is standard output: into a closed pipe it ends the run by
# SIGPIPE too, and into a file it follows what the program printed there (the rate), as through
# a pipe, after what the file held where standard output appends.
status=0
{
  read -r _ <reader-gone
  status=0
  "$mazewalk" --headless --script long.keys --trace /dev/stdout 2>pipe.txt || status=$?
  echo "$status" >pipe-status.txt
} | {
  exec 0<&-
  echo >reader-gone
}
[[ $(cat pipe-status.txt) == 141 ]] ||
  fail "the trace into a closed standard output gave status $(cat pipe-status.txt)"
[[ ! -s pipe.txt ]] || fail "the trace into a closed standard output said: $(cat pipe.txt)"
# One case a line: what the file holds before | how standard output opens it.
while IFS='|' read -r before redirection; do
  printf '%s' "$before" >on-stdout.txt
  case $redirection in
    '>') "$mazewalk" --headless --script long.keys --trace /dev/stdout >on-stdout.txt ;;
    '>>') "$mazewalk" --headless --script long.keys --trace /dev/stdout >>on-stdout.txt ;;
  esac || fail "the trace on standard output ($redirection) failed"
  [[ $(head -c ${#before} on-stdout.txt) == "$before" ]] ||
    fail "the trace on standard output ($redirection) lost what the file held"
  tail -c +$((${#before} + 1)) on-stdout.txt >printed.txt
  head -n 1 printed.txt | grep -Eq '^ [0-9]*\.?[0-9]+(E[+-][0-9]+)? *$' &&
    cmp -s <(tail -n +2 printed.txt) full.trace ||
    fail "the trace on standard output ($redirection): [$(head -n 2 printed.txt)], $(wc -l <printed.txt) lines"
done <<'CASES'
|>
held before|>>
CASES

# A screenshot through a link: the link stays, its target is replaced, nothing else changes.
mkdir pictures
echo old >pictures/last.png
ln -s pictures/last.png shot.png
echo mine >shot.png.tmp
"$mazewalk" --headless --script long.keys --screenshot shot.png >/dev/null ||
  fail "the screenshot through a link failed"
[[ -L shot.png ]] || fail "the link was replaced"
[[ $(png_header pictures/last.png) == "320 200 8 3" ]] || fail "the link's target is no screenshot"
[[ $(cat shot.png.tmp) == mine ]] || fail "shot.png.tmp was touched"
[[ $(ls -A pictures) == last.png ]] || fail "left behind: $(ls -A pictures)"
echo "output failure checks passed"
