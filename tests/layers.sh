#!/usr/bin/env bash
# Each folder is one layer and includes only the layers under it:
#   driver -> render -> motion -> world -> runtime -> pc     (the program, its services, the PC)
#   driver -> input -> world                                 (the keyboard, beside the motion)
#   render/portable, render/avx2: the kernels, each set apart from the other
#   host/cli -> host/headless, host/window -> host/outputs -> host/picture, host/run -> host/common
#   host/cli -> host/benchmark -> host/outputs, host/run, host/about
#   host/cli -> host/about -> render/kernels.h   (what the build is, for --version)
#   host/web -> host/cli and what it builds on                (the browser's host)
#   host/run -> host/common, driver/program.h (the program's entry), runtime, pc
#   host/common -> runtime (the small helpers of every host folder)
#   check -> runtime                 (the differential checker of the numeric model)
#   web -> runtime                   (the WebAssembly build's own files)
#   base -> the standard library only (what any layer may use: work on other threads in order)
# The program sees of the PC only its facts (pc/facts.h). Of the libraries the hosts use, only
# host/window includes SDL, only host/outputs libpng and giflib, only host/cli and host/window
# CLI11. Prints every include that breaks this and fails; passes silently.
#   tests/layers.sh [ROOT]   (the checkout by default)
set -euo pipefail
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}"

program='base/|pc/facts\.h|runtime/'
entry='base/|pc/|runtime/|driver/program\.h|render/render_settings\.h'
declare -A allowed=(
  [base]='base/'
  [pc]='base/|pc/'
  [runtime]='base/|pc/|runtime/'
  [world]="$program|world/"
  [input]="$program|world/|input/"
  [motion]="$program|world/|motion/"
  [render]="$program|world/|motion/|render/"
  [render/portable]="$program|world/|motion/|render/[^/]+$|render/portable/"
  [render/avx2]="$program|world/|motion/|render/[^/]+$|render/avx2/"
  [driver]="$program|world/|input/|motion/|render/|driver/"
  [host/common]='base/|pc/|runtime/|host/common/'
  [host/run]="$entry|host/common/|host/run/"
  [host/picture]='pc/|host/common/|host/picture/'
  [host/outputs]="$entry|host/common/|host/run/|host/picture/|host/outputs/"
  [host/headless]="$entry|host/common/|host/run/|host/outputs/|host/headless/"
  [host/window]="$entry|host/common/|host/run/|host/picture/|host/outputs/|host/window/"
  [host/window/private]="$entry|host/common/|host/run/|host/picture/|host/outputs/|host/window/"
  [host/about]="$entry|host/common/|render/kernels\.h|render/vector_unit\.h|host/about/"
  [host/benchmark]="$entry|host/common/|host/run/|host/outputs/|host/about/|host/benchmark/"
  [host/cli]="$entry|host/common/|host/run/|host/outputs/|host/headless/|host/window/|host/about/|host/benchmark/|host/cli/"
  [host/cli/private]="$entry|host/common/|host/run/|host/outputs/|host/headless/|host/window/|host/about/|host/benchmark/|host/cli/"
  [host/web]="$entry|host/common/|host/run/|host/picture/|host/outputs/|host/cli/|host/web/"
  [host/web/private]="$entry|host/common/|host/run/|host/picture/|host/outputs/|host/cli/|host/web/"
  [check]='runtime/|check/'
  [web]='runtime/|web/'
)
# Which folders may include which outside library, by the start of its header's name.
declare -A library_users=(
  ['SDL']='host/window'
  ['X11/']='host/window'
  ['png\.h']='host/outputs'
  ['gif_lib\.h']='host/outputs'
  ['CLI/']='host/cli|host/window'
  ['nlohmann/']='host/outputs'
)

status=0
for layer in "${!allowed[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
    if ! grep -qE "^(${allowed[$layer]})" <<<"$included"; then
      echo "$file: a $layer file includes $included"
      status=1
    fi
  done < <(grep -HE '^#include "' "$layer"/*.h "$layer"/*.cpp 2>/dev/null || true)
done
# Every folder with sources is a layer above.
for folder in $(git ls-files "*.h" "*.cpp" 2>/dev/null | xargs -r -n1 dirname | sort -u ||
  find . -name '*.cpp' -printf '%h\n' | sed 's|^\./||' | sort -u); do
  case $folder in tests* | bench* | fuzz* | check* | web*) continue ;; esac
  if [[ -z ${allowed[$folder]+set} ]]; then
    echo "$folder: a folder of sources that is no layer of tests/layers.sh"
    status=1
  fi
done
sources=(base pc runtime world input motion render driver host web check)
for library in "${!library_users[@]}"; do
  while IFS= read -r file; do
    if ! grep -qE "^(${library_users[$library]})/" <<<"$file"; then
      echo "$file: includes <${library//\\/}...>, which only ${library_users[$library]} may"
      status=1
    fi
  done < <(grep -rlE "^#include <${library}" "${sources[@]}" 2>/dev/null || true)
done
exit $status
