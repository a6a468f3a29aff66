#!/usr/bin/env bash
# Replays a key script headless and compares the per-pass trace with the one checked in beside
# it: every pass's keys, requests, pose and frame hash must stay exactly the same. A change
# that alters a checked-in trace says why in its commit.
set -euo pipefail
mazewalk=$1
script=$2
out=$3
mkdir -p "$(dirname "$out")"
"$mazewalk" --headless --script "$script" --trace "$out" </dev/null >/dev/null
expected=${script%.keys}.trace
if ! cmp -s "$expected" "$out"; then
  echo "the trace of $script differs from $expected; first differences:" >&2
  diff "$expected" "$out" | head -n 10 >&2
  exit 1
fi
echo "$(wc -l <"$out") passes as recorded"
