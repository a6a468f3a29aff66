#!/usr/bin/env bash
# End to end, a system that starts fewer threads than asked for (an address-space limit leaves
# room for the program's thread and no worker): "auto" draws on the threads it got, a number
# asked for ends the run with one line and status 70, and neither aborts or loses the outputs.
# Skips (77) where the program cannot run under an address-space limit at all (the sanitizers
# reserve terabytes of it).
set -euo pipefail
mazewalk=$1
out=$2
source "$(dirname "$0")/checks.sh"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
printf '1 0x48\n30 0xC8\n31 0x4D\n200 0x01\n' >walk.keys

# A run with the given threads and arguments under a limit of `kib` KiB of address space and
# 8 MiB thread stacks; its status.
run_within() {  # kib threads [arguments...]
  local kib=$1 threads=$2
  shift 2
  (ulimit -s 8192 -v "$kib" && exec "$mazewalk" --headless --script walk.keys --threads "$threads" \
    "$@")
}
runs_within() {  # kib threads: whether it ends with status 0
  run_within "$1" "$2" >/dev/null 2>&1
}

highest=8000000
runs_within "$highest" 1 || { echo "the program does not run under an address-space limit: skipped"; exit 77; }
# The least address space, to 1 MiB, in which the program runs on its own thread alone.
low=0
high=$highest
while ((high - low > 1024)); do
  middle=$(((low + high) / 2))
  if runs_within "$middle" 1; then high=$middle; else low=$middle; fi
done
# Room for the heap to vary from run to run, not for another 8 MiB stack.
limit=$((high + 4096))

"$mazewalk" --headless --script walk.keys --threads 1 --trace one.trace >/dev/null ||
  fail "the run on one thread failed"
for threads in auto 2 15; do
  status=0
  run_within "$limit" "$threads" --trace "$threads.trace" --record "$threads.keys" \
    >/dev/null 2>"$threads.err" || status=$?
  if [[ $threads == auto ]]; then
    ((status == 0)) || fail "--threads auto under a limit gave status $status: $(cat auto.err)"
    [[ ! -s auto.err ]] || fail "--threads auto under a limit said: $(cat auto.err)"
    cmp -s auto.trace one.trace || fail "--threads auto under a limit drew another walk"
  else
    ((status == 70)) || fail "--threads $threads under a limit gave status $status: $(cat "$threads.err")"
    expected="^mazewalk: only [0-9]+ of the $threads drawing threads could be started: .+$"
    [[ $(wc -l <"$threads.err") == 1 && $(cat "$threads.err") =~ $expected ]] ||
      fail "--threads $threads under a limit said: $(cat "$threads.err")"
    [[ $(tail -n1 "$threads.keys") == "1 0x01" ]] ||
      fail "--threads $threads: the recording has no end: $(cat "$threads.keys")"
  fi
done
echo "scarce threads: auto drew on those it got, a number asked for ended with status 70"
