#!/usr/bin/env bash
# End to end, a GIF capture short of memory: under address-space limits a little above what a
# short walk needs on one thread, each run ends by itself, never by a signal or a hang, with
# status 0, or with its reason and status 4 (an output that could not be written) or 70 (out of
# memory), every output completed as at any other end: the trace in whole lines, the recording
# with its Escape, the GIF with its trailer unless it could not be written. Skips (77) where the program cannot run under an
# address-space limit at all (the sanitizers reserve terabytes of it).
set -euo pipefail
mazewalk=$1
out=$2
source "$(dirname "$0")/checks.sh"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
printf '1 0x48\n30 0xC8\n31 0x4D\n200 0x01\n' >walk.keys

# A run on one thread under a limit of `kib` KiB of address space and 8 MiB thread stacks, its
# status; one that hangs is killed after 20 seconds (the run takes a tenth of one).
run_within() {  # kib [arguments...]
  local kib=$1
  shift
  (ulimit -s 8192 -v "$kib" && exec timeout -s KILL 20 "$mazewalk" --headless --script walk.keys \
    --threads 1 "$@")
}

highest=8000000
run_within "$highest" >/dev/null 2>&1 ||
  { echo "the program does not run under an address-space limit: skipped"; exit 77; }
# The least address space, to 512 KiB, in which the walk runs with no outputs.
low=0
high=$highest
while ((high - low > 512)); do
  middle=$(((low + high) / 2))
  if run_within "$middle" >/dev/null 2>&1; then high=$middle; else low=$middle; fi
done

declare -A ended=()
for ((kib = high + 8000; kib <= high + 40000; kib += 2000)); do
  rm -f short.gif short.trace short.keys
  status=0
  run_within "$kib" --capture short.gif --trace short.trace --record short.keys >/dev/null \
    2>short.err || status=$?
  where="under $kib KiB (the walk alone runs in $high)"
  ((status != 137)) || fail "$where the run hung"
  ((status < 128)) || fail "$where the run ended by signal $((status - 128)): $(cat short.err)"
  case $status in
    0) [[ ! -s short.err ]] || fail "$where the run said: $(cat short.err)" ;;
    4) [[ -s short.err ]] || fail "$where status $status came with no reason" ;;
    70) grep -qE '^mazewalk: (short\.gif: cannot keep the capture.s frames: out of memory|std::bad_alloc)$' \
      short.err || fail "$where status 70 said: $(cat short.err)" ;;
    *) fail "$where the status was $status: $(cat short.err)" ;;
  esac
  [[ -z $(tail -c 1 short.trace) ]] || fail "$where the trace ends in the middle of a line"
  [[ $(tail -n 1 short.keys) =~ ^[0-9]+\ 0x01$ ]] ||
    fail "$where the recording has no end: $(tail -n 1 short.keys)"
  # A GIF that was written ends with its trailer, and its pictures read back.
  if ! grep -q '^mazewalk: short.gif: cannot write' short.err; then
    [[ $(tail -c 1 short.gif | od -An -tx1 | tr -d ' ') == 3b ]] || fail "$where the GIF has no end"
    identify short.gif >/dev/null 2>&1 || fail "$where the GIF does not read back"
  fi
  ended[$status]=$((${ended[$status]:-0} + 1))
done
echo "scarce memory: statuses (count) $(for s in "${!ended[@]}"; do printf '%s (%s) ' "$s" "${ended[$s]}"; done)"
# The sweep must have reached the capture's own want of memory, and a limit the walk fits in.
((${ended[70]:-0} > 0 && ${ended[0]:-0} > 0)) ||
  fail "the sweep ended no run for want of memory and let none finish: ${!ended[*]}"

