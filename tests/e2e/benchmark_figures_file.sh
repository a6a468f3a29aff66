#!/usr/bin/env bash
# The benchmark's figures file where the benchmark does not end by itself: ended by a signal, or
# with its standard output failing (full, closed, a pipe nobody reads), it leaves the file as it
# was, never emptied; finished, it is whole JSON. And a walk in its place that is no regular file
# is refused at once, never waited on or read without end.
set -euo pipefail
mazewalk=$1
out=$2
source "$(dirname "$0")/checks.sh"
rm -rf "$out"
mkdir -p "$out"
cd "$out"

old='{"old":1}'
status_of() { status=0; "$@" || status=$?; }

# Ctrl-C halfway: the status of the signal, the old figures kept, a new file not left behind.
for file in old.json new.json; do
  [[ $file == old.json ]] && echo "$old" >old.json
  "$mazewalk" --benchmark --repeat 1000 --stats-json "$file" >runs.txt 2>runs.err &
  pid=$!
  # Its heading says the walk is loaded and the plays have begun: the signal comes during one.
  for _ in $(seq 300); do
    [[ -s runs.txt ]] && break
    sleep 0.1
  done
  [[ -s runs.txt ]] || fail "the benchmark did not begin: $(cat runs.err)"
  kill -INT "$pid"
  status_of wait "$pid"
  ((status == 130)) || fail "SIGINT ended the benchmark with $status: $(cat runs.err)"
  [[ ! -s runs.err ]] || fail "SIGINT: the benchmark said [$(cat runs.err)]"
done
[[ $(cat old.json) == "$old" ]] || fail "SIGINT left the figures file as [$(cat old.json)]"
[[ ! -e new.json ]] || fail "SIGINT left a new figures file [$(cat new.json)]"

# Standard output full or closed: the failure said, the figures file as it was.
echo "$old" >full.json
status_of "$mazewalk" --benchmark --repeat 3 --stats-json full.json >/dev/full 2>full.err
((status == 4)) && grep -q '^mazewalk: ' full.err ||
  fail "a full standard output: status $status, [$(cat full.err)]"
[[ $(cat full.json) == "$old" ]] || fail "a full standard output left [$(cat full.json)]"
echo "$old" >closed.json
status_of "$mazewalk" --benchmark --repeat 3 --stats-json closed.json >&- 2>closed.err
((status == 4)) || fail "a closed standard output: status $status, [$(cat closed.err)]"
[[ $(cat closed.json) == "$old" ]] || fail "a closed standard output left [$(cat closed.json)]"
# A pipe whose reader has gone: SIGPIPE ends the benchmark, as it ends any program.
echo "$old" >pipe.json
set +o pipefail
"$mazewalk" --benchmark --repeat 1000 --stats-json pipe.json 2>pipe.err | true
set -o pipefail
[[ $(cat pipe.json) == "$old" ]] || fail "a closed pipe left [$(cat pipe.json)]"

# Finished, the file is the figures alone.
echo "$old" >done.json
"$mazewalk" --benchmark --repeat 2 --stats-json done.json >done.txt 2>done.err ||
  fail "the benchmark failed: $(cat done.err)"
grep -qE '"runs": ?\[[^],]+,[^],]+\]' done.json && [[ $(tail -c 2 done.json) == "}" ]] ||
  fail "the finished figures: [$(cat done.json)]"

# A walk in its place that is no regular file: refused by name, status 70, at once.
mkdir -p alone/data
cp "$mazewalk" alone/mazewalk
walk=alone/data/benchmark.keys
for kind in directory fifo device; do
  rm -rf "$walk"
  case $kind in
    directory) mkdir "$walk" ; expected="is a directory, not a regular file" ;;
    fifo) mkfifo "$walk" ; expected="is a FIFO, not a regular file" ;;
    device) ln -s /dev/zero "$walk" ; expected="is a device, not a regular file" ;;
  esac
  status_of timeout 20 alone/mazewalk --benchmark --repeat 1 >/dev/null 2>alone.err
  ((status == 70)) && [[ $(cat alone.err) == "mazewalk: --benchmark: "*"/$walk: $expected" ]] ||
    fail "a walk that is a $kind: status $status, [$(cat alone.err)]"
done
