#!/usr/bin/env bash
# The layer check itself: a copy of the sources passes, and a wrong include planted in the copy
# (between two host folders, or of a library where it does not belong) fails it with its line.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
folders=(base pc runtime world input motion render driver host web check)

fresh_copy() {
  rm -rf "${copy:?}"/*
  for folder in "${folders[@]}"; do
    [[ -d $root/$folder ]] && cp -r "$root/$folder" "$copy/"
  done
}

fresh_copy
if ! out=$(bash "$root/tests/layers.sh" "$copy"); then
  echo "the unchanged sources fail the layer check:"
  echo "$out"
  exit 1
fi

# FILE | the line planted at its top | what the check must say
cases=(
  'host/run/pacer.cpp|#include "host/window/sdl_display.h"|host/run/pacer.cpp: a host/run file includes host/window/sdl_display.h'
  'host/outputs/trace.cpp|#include "host/cli/options.h"|host/outputs/trace.cpp: a host/outputs file includes host/cli/options.h'
  'host/window/window_title.cpp|#include "host/headless/headless_host.h"|host/window/window_title.cpp: a host/window file includes host/headless/headless_host.h'
  'host/headless/headless_host.cpp|#include <SDL.h>|host/headless/headless_host.cpp: includes <SDL...>, which only host/window may'
  'render/renderer.cpp|#include "input/keyboard.h"|render/renderer.cpp: a render file includes input/keyboard.h'
  'host/run/hosted_run.cpp|#include <png.h>|host/run/hosted_run.cpp: includes <png.h...>, which only host/outputs may'
)
status=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$entry"
  fresh_copy
  sed -i "1i $line" "$copy/$file"
  if out=$(bash "$root/tests/layers.sh" "$copy"); then
    echo "planted in $file, '$line' passed the layer check"
    status=1
  elif ! grep -qxF "$expected" <<<"$out"; then
    echo "planted in $file, '$line' failed the check without the line '$expected':"
    echo "$out"
    status=1
  fi
done
exit $status
