#!/usr/bin/env bash
# End to end, a GIF capture short of memory: under address-space limits around what a short
# walk with its outputs needs on one thread, each run ends by itself, never by a signal or a hang, with
# status 0, or with its reason and status 4 (an output that could not be written) or 70 (out of
# memory), every output completed as at any other end: the trace in whole lines, the recording
# with its Escape, the GIF with its trailer unless it could not be written. Skips (77) where the
# program cannot run under an address-space limit at all (the sanitizers reserve terabytes of it).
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
# The least address space, to 512 KiB, in which the walk runs (to its end, status 0) with the
# arguments given. What the outputs need depends on the processors (the threads they start), so
# the sweep below is placed around what they need here.
least() {  # [arguments...]
  local low=0 high=$highest middle
  while ((high - low > 512)); do
    middle=$(((low + high) / 2))
    if run_within "$middle" "$@" >/dev/null 2>&1; then high=$middle; else low=$middle; fi
  done
  echo "$high"
}
alone=$(least)
outputs=(--capture short.gif --trace short.trace --record short.keys)
needed=$(least "${outputs[@]}")
rm -f short.gif short.trace short.keys

declare -A ended=()
# Twelve limits from below what the outputs need (where even the program's thread may not
# start; not below what the walk alone needs, where the loader itself gives up) up to it, then
# eight above it in steps of 1 MiB.
lowest=$((needed - 12288 > alone ? needed - 12288 : alone))
limits=()
for ((i = 0; i < 12; i++)); do limits+=($((lowest + (needed - lowest) * i / 12))); done
for ((kib = needed; kib <= needed + 8192; kib += 1024)); do limits+=("$kib"); done
for kib in "${limits[@]}"; do
  rm -f short.gif short.trace short.keys
  status=0
  run_within "$kib" "${outputs[@]}" >/dev/null 2>short.err || status=$?
  where="under $kib KiB (the walk alone runs in $alone, with its outputs in $needed)"
  ((status != 137)) || fail "$where the run hung"
  ((status < 128)) || fail "$where the run ended by signal $((status - 128)): $(cat short.err)"
  case $status in
    0) [[ ! -s short.err ]] || fail "$where the run said: $(cat short.err)" ;;
    4) [[ -s short.err ]] || fail "$where status $status came with no reason" ;;
    70) grep -qE '^mazewalk: (short\.gif: cannot keep the capture.s frames: out of memory|std::bad_alloc|cannot start the program.s thread: .+)$' \
      short.err || fail "$where status 70 said: $(cat short.err)" ;;
    *) fail "$where the status was $status: $(cat short.err)" ;;
  esac
  [[ -z $(tail -c 1 short.trace) ]] || fail "$where the trace ends in the middle of a line"
  if grep -q "^mazewalk: cannot start the program's thread" short.err; then
    # No pass ran: nothing to trace, and the recording holds only its heading.
    [[ ! -s short.trace ]] || fail "$where a run that never started traced passes"
    ! grep -qv '^#' short.keys || fail "$where a run that never started recorded keys"
    ended[$status]=$((${ended[$status]:-0} + 1))
    continue
  fi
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
# The sweep must have reached a want of memory, and a limit the walk with its outputs fits in.
(((${ended[70]:-0} + ${ended[4]:-0}) > 0 && ${ended[0]:-0} > 0)) ||
  fail "the sweep ended no run for want of memory and let none finish: ${!ended[*]}"

