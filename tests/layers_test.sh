#!/usr/bin/env bash
# The layer check itself: a copy of the sources passes, and a wrong include planted in the copy
# (between two host folders, of a library where it does not belong, of another folder's private
# header) fails it with its line, while a right one passes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
folders=(base pc runtime world input motion render driver host web check)
# Private headers for the cases to include, whether or not the sources have such folders yet.
planted_private=(render/private/planted.h render/portable/private/planted.h
  host/window/private/planted.h)

fresh_copy() {
  rm -rf "${copy:?}"/*
  for folder in "${folders[@]}"; do
    [[ -d $root/$folder ]] && cp -r "$root/$folder" "$copy/"
  done
  for header in "${planted_private[@]}"; do
    mkdir -p "$copy/${header%/*}"
    echo '#pragma once' >"$copy/$header"
  done
}

# With the planted private folders too: each counts as its parent's layer.
fresh_copy
if ! out=$(bash "$root/tests/layers.sh" "$copy"); then
  echo "the unchanged sources fail the layer check:"
  echo "$out"
  exit 1
fi

# FILE | the line planted at its top | what the check must say (nothing: it must pass)
cases=(
  'host/run/pacer.cpp|#include "host/window/sdl_display.h"|host/run/pacer.cpp: a host/run file includes host/window/sdl_display.h'
  'host/run/pacer.cpp|#include <host/picture/scaling.h>|host/run/pacer.cpp: a host/run file includes host/picture/scaling.h'
  'host/outputs/trace.cpp|#include "host/cli/options.h"|host/outputs/trace.cpp: a host/outputs file includes host/cli/options.h'
  'host/window/window_title.cpp|#include "host/headless/headless_host.h"|host/window/window_title.cpp: a host/window file includes host/headless/headless_host.h'
  'host/headless/headless_host.cpp|#include <SDL.h>|host/headless/headless_host.cpp: includes <SDL...>, which only host/window may'
  'render/renderer.cpp|#include "input/keyboard.h"|render/renderer.cpp: a render file includes input/keyboard.h'
  'render/renderer.cpp|#include <driver/program.h>|render/renderer.cpp: a render file includes driver/program.h'
  'render/private/kernels.cpp|#include "render/portable/kernels.h"|render/private/kernels.cpp: a render file includes render/portable/kernels.h'
  'host/run/hosted_run.cpp|#include <png.h>|host/run/hosted_run.cpp: includes <png.h...>, which only host/outputs may'
  # Private headers: host/cli and driver may include their folders, not their private parts.
  'host/cli/options.cpp|#include "host/window/private/planted.h"|host/cli/options.cpp: a host/cli file includes host/window/private/planted.h, private to host/window'
  'driver/frame_loop.cpp|#include <render/private/planted.h>|driver/frame_loop.cpp: a driver file includes render/private/planted.h, private to render'
  'render/avx2/cast_avx2.cpp|#include "render/portable/private/planted.h"|render/avx2/cast_avx2.cpp: a render/avx2 file includes render/portable/private/planted.h, private to render/portable'
  'host/run/pacer.cpp|#include "host/window/private/planted.h"|host/run/pacer.cpp: a host/run file includes host/window/private/planted.h, private to host/window'
  'host/window/window_title.cpp|#include <host/window/private/planted.h>|'
  'render/renderer.cpp|#include "render/private/planted.h"|'
  'render/portable/portable_kernels.cpp|#include "render/private/planted.h"|'
  'render/portable/private/planted.h|#include "render/private/planted.h"|'
  # A private file is its folder's, under its folder's rules.
  'render/private/planted.h|#include "input/keyboard.h"|render/private/planted.h: a render file includes input/keyboard.h'
  'render/private/planted.h|#include <render/portable/private/planted.h>|render/private/planted.h: a render file includes render/portable/private/planted.h, private to render/portable'
  'render/portable/private/planted.h|#include "render/avx2/avx2_kernels.h"|render/portable/private/planted.h: a render/portable file includes render/avx2/avx2_kernels.h'
)
status=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$entry"
  fresh_copy
  sed -i "1i $line" "$copy/$file"
  if out=$(bash "$root/tests/layers.sh" "$copy"); then
    if [[ -n $expected ]]; then
      echo "planted in $file, '$line' passed the layer check"
      status=1
    fi
  elif [[ -z $expected ]]; then
    echo "planted in $file, '$line' failed the layer check:"
    echo "$out"
    status=1
  elif ! grep -qxF "$expected" <<<"$out"; then
    echo "planted in $file, '$line' failed the check without the line '$expected':"
    echo "$out"
    status=1
  fi
done
exit $status
