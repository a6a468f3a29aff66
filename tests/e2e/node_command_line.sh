#!/usr/bin/env bash
# The command line under node is the native one: for each case the WebAssembly program under
# node gives the same exit status and the same standard error as the native headless host, and
# the same standard output where it holds no measured rate; the files a shell gives it (a closed
# standard descriptor, a pipe, a FIFO) are used as natively; and a run ends by a signal as it
# does natively.
#   tests/e2e/node_command_line.sh NATIVE NODE_PROGRAM.js OUT
set -euo pipefail
native=$1
node_program=$2
out=$3
source "$(dirname "$0")/checks.sh"
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
rm -rf "$out"
mkdir -p "$out"
cd "$out"
printf '1 0x48\n20 0xC8\n30 0x01\n' >walk.keys

# One case a line: whether standard output is compared (the rate of a run is not, nor the
# version's number format and vector units) | arguments (one a field, ';').
cases=$(cat <<'CASES'
err|--version
out|--help
out|--pace;0
out|--headless;--script;walk.keys;--capture-every;0
out|--headless;--script;walk.keys;--screenshot-at;0
out|--headless;--script;walk.keys;--threads;0
out|--headless;--script;walk.keys;--trace;walk.keys
out|--headless;--script;walk.keys;--record;./walk.keys
out|--headless;--script;walk.keys;--trace;
out|--headless;--script;missing.keys
out|--script;a.keys;b.keys
out|--fulscreen
err|--headless;--script;walk.keys;--trace;/dev/full
err|--headless;--script;walk.keys;--stats-json;missing/figures.json
err|--headless;--script;walk.keys;--pace;max;--threads;4
CASES
)

while IFS='|' read -r compare fields; do
  IFS=';' read -r -a arguments <<<"$fields"
  [[ $fields == *';' ]] && arguments+=("")
  native_status=0
  "$native" "${arguments[@]}" >native.out 2>native.err </dev/null || native_status=$?
  node_status=0
  node "$node_program" "${arguments[@]}" >node.out 2>node.err </dev/null || node_status=$?
  [[ $native_status == "$node_status" ]] ||
    fail "mazewalk ${arguments[*]}: status $node_status under node, $native_status natively"
  cmp -s native.err node.err ||
    fail "mazewalk ${arguments[*]}: standard error under node [$(cat node.err)], natively [$(cat native.err)]"
  if [[ $compare == out ]] && ! cmp -s native.out node.out; then
    fail "mazewalk ${arguments[*]}: standard output differs under node: $(diff native.out node.out | head -n 4)"
  fi
done <<<"$cases"

# The program's files given as a shell gives them: a closed standard descriptor, a pipe, a FIFO,
# /dev/stdin and /dev/stdout. One case a line: what it shows | a shell command line, "$@" the
# program; its standard output (with the rate's line left out, the rate being measured), its
# standard error and its status must be the native ones.
cp "$scripts/tour.keys" tour.keys
rate_line='^ *[0-9]+(\.[0-9]+)? *$'
streams=$(cat <<'STREAMS'
standard output closed|"$@" --headless --script walk.keys >&-
standard output closed, the version|"$@" --version >&-
standard error closed|"$@" --fulscreen 2>&-
standard input closed|"$@" --headless --script /dev/stdin <&-
a script from a pipe|cat tour.keys | "$@" --headless --script /dev/stdin --trace piped.trace >/dev/null && cat piped.trace
a script from a FIFO|rm -f in.fifo && mkfifo in.fifo && { cat tour.keys >in.fifo & } && "$@" --headless --script in.fifo --trace fifo.trace >/dev/null && cat fifo.trace
a trace into a pipe|"$@" --headless --script tour.keys --trace /dev/stdout | grep -Ev "$rate_line" | cksum
a recording into a pipe|"$@" --headless --script walk.keys --record /dev/stdout | grep -Ev "$rate_line"
a trace into a FIFO|rm -f out.fifo && mkfifo out.fifo && { cat out.fifo >out.trace & } && "$@" --headless --script walk.keys --trace out.fifo >/dev/null; status=$?; wait; cat out.trace; exit $status
STREAMS
)
while IFS='|' read -r what command; do
  native_status=0
  rate_line=$rate_line bash -c "$command" native "$native" >native.out 2>native.err </dev/null ||
    native_status=$?
  node_status=0
  rate_line=$rate_line bash -c "$command" node node "$node_program" >node.out 2>node.err </dev/null ||
    node_status=$?
  [[ $native_status == "$node_status" ]] ||
    fail "$what: status $node_status under node, $native_status natively [$(cat node.err)]"
  cmp -s native.err node.err ||
    fail "$what: standard error under node [$(cat node.err)], natively [$(cat native.err)]"
  cmp -s native.out node.out ||
    fail "$what: standard output differs under node: $(diff native.out node.out | head -n 4)"
done <<<"$streams"

# The signals that end a run natively end it so under node: the pass in hand is finished, the
# trace holds every pass made and the recording ends where the walk did, with 128 + the signal.
printf '1 0x4D\n100000000 0x01\n' >long.keys
# Until the run under node has made passes (its listeners are set before the program starts),
# at most 30 s: a fixed wait would be too short on a loaded machine and too long elsewhere.
await_passes() {
  for _ in $(seq 300); do
    [[ -s $1 ]] && return
    sleep 0.1
  done
  fail "the run under node made no pass in 30 s"
}
for signal in TERM INT HUP QUIT; do
  node "$node_program" --headless --script long.keys --trace "$signal.trace" --record "$signal.keys" \
    >/dev/null 2>"$signal.err" </dev/null &
  pid=$!
  await_passes "$signal.trace"
  kill -s "$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  [[ ! -s $signal.err ]] || echo "SIG$signal under node said: $(cat "$signal.err")" >&2
  check_signal_end "$signal" "$status" "$signal.trace" "$signal.keys" " under node"
done
# SIGUSR1 ends the process at once, as its default action does natively (node would open its
# inspector on it, for any local user to attach to, and carry on).
node "$node_program" --headless --script long.keys --trace USR1.trace \
  >/dev/null 2>USR1.err </dev/null &
pid=$!
await_passes USR1.trace
kill -s USR1 "$pid"
# A run that goes on fails the test, and does not hang it.
(sleep 10 && kill -s KILL "$pid") >/dev/null 2>&1 &
watchdog=$!
status=0
{ wait "$pid"; } 2>/dev/null || status=$?
kill "$watchdog" 2>/dev/null || true
((status == 128 + $(kill -l USR1))) || fail "SIGUSR1 ended the run under node with $status"
[[ ! -s USR1.err ]] || fail "SIGUSR1 under node said: $(cat USR1.err)"
echo "node_command_line: $(wc -l <<<"$cases") command lines and $(wc -l <<<"$streams") ways of" \
  "giving the files alike under node and natively; five signals end a run as natively"
