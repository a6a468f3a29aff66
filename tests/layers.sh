#!/usr/bin/env bash
# Each folder is one layer and includes only the layers under it:
#   driver -> render -> motion -> world -> runtime -> pc     (the program, its services, the PC)
#   driver -> input -> world                                 (the keyboard, beside the motion)
#   render/portable, render/avx2, render/avx512 -> render: the kernels, each set apart from the
#   others; render includes none of them (each fills the kernel table through its own init)
#   host/cli -> host/headless, host/window -> host/outputs -> host/picture, host/run -> host/common
#   host/cli -> host/benchmark -> host/outputs, host/run, host/about
#   host/cli -> host/about -> render/vector_unit.h   (what the build is, for --version)
#   host/web -> host/cli and what it builds on                (the browser's host)
#   host/run -> host/common, driver/program.h and driver/stepped_run.h (the program's entries:
#               whole, or pass by pass), runtime, pc
#   host/common -> runtime, pc, base (the small helpers of every host folder)
#   check -> runtime                 (the differential checker of the numeric model)
#   web -> runtime                   (the WebAssembly build's own files)
#   base -> the standard library only, and the compiler's vector intrinsics (what any layer may
#           use: work on other threads in order, the frames' hashes)
# The program sees of the PC only its facts (pc/facts.h). Of the libraries the hosts use, only
# host/window includes SDL, only host/outputs libpng and giflib, only host/cli and host/window
# CLI11. A project header counts in either spelling, "render/x.h" or <render/x.h> (the root is
# an include folder, so both compile).
# A folder X may keep headers of its own in X/private/: they count as X's headers, and only X,
# X/private and X's sub-folders may include them, whatever the map below allows. X/private's
# files are X's and follow its rules.
# Prints every include that breaks this and fails; passes silently.
#   tests/layers.sh [ROOT]   (the checkout by default)
set -euo pipefail
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}"

program='base/|pc/facts\.h|runtime/'
entry='base/|pc/|runtime/|driver/program\.h|driver/stepped_run\.h|render/render_settings\.h'
declare -A allowed=(
  [base]='base/'
  [pc]='base/|pc/'
  [runtime]='base/|pc/|runtime/'
  [world]="$program|world/"
  [input]="$program|world/|input/"
  [motion]="$program|world/|motion/"
  [render]="$program|world/|motion/|render/[^/]+$"
  [render/portable]="$program|world/|motion/|render/[^/]+$|render/portable/"
  [render/avx2]="$program|world/|motion/|render/[^/]+$|render/avx2/"
  [render/avx512]="$program|world/|motion/|render/[^/]+$|render/avx512/"
  [driver]="$program|world/|input/|motion/|render/|driver/"
  [host/common]='base/|pc/|runtime/|host/common/'
  [host/run]="$entry|host/common/|host/run/"
  [host/picture]='pc/|host/common/|host/picture/'
  [host/outputs]="$entry|host/common/|host/run/|host/picture/|host/outputs/"
  [host/headless]="$entry|host/common/|host/run/|host/outputs/|host/headless/"
  [host/window]="$entry|host/common/|host/run/|host/picture/|host/outputs/|host/window/"
  [host/about]="$entry|host/common/|render/vector_unit\.h|host/about/"
  [host/benchmark]="$entry|host/common/|host/run/|host/outputs/|host/about/|host/benchmark/"
  [host/cli]="$entry|host/common/|host/run/|host/outputs/|host/headless/|host/window/|host/about/|host/benchmark/|host/cli/"
  [host/web]="$entry|host/common/|host/run/|host/picture/|host/outputs/|host/cli/|host/web/"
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
  ['nlohmann/']='host/outputs|host/benchmark'
)

sources=(base pc runtime world input motion render driver host web check)
project=$(IFS='|'; echo "${sources[*]}")
# "…" always names a project header; <…> does when its first part is a source folder (the
# others are the libraries', checked below).
project_include="^[[:space:]]*#[[:space:]]*include[[:space:]]*(\"|<($project)/)"
include_line='^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">]'

status=0
for layer in "${!allowed[@]}"; do
  rules="^(${allowed[$layer]})"
  while IFS= read -r line; do
    [[ $line =~ $include_line ]] || continue
    file=${BASH_REMATCH[1]}
    included=${BASH_REMATCH[2]}
    folder=${file%/*}
    if [[ $included =~ ^(.+)/private/ ]]; then
      owner=${BASH_REMATCH[1]}
      if [[ $folder != "$owner" && $folder != "$owner"/* ]]; then
        echo "$file: a $layer file includes $included, private to $owner"
        status=1
        continue
      fi
    fi
    # A private header is its folder's as far as the layers go.
    public=${included/\/private\///}
    if ! [[ $public =~ $rules ]]; then
      echo "$file: a $layer file includes $included"
      status=1
    fi
  done < <(grep -HE "$project_include" "$layer"/*.h "$layer"/*.cpp \
    "$layer"/private/*.h "$layer"/private/*.cpp 2>/dev/null || true)
done
# Every folder with sources is a layer above.
for folder in $(git ls-files "*.h" "*.cpp" 2>/dev/null | xargs -r -n1 dirname | sort -u ||
  find . \( -name '*.cpp' -o -name '*.h' \) -printf '%h\n' | sed 's|^\./||' | sort -u); do
  case $folder in tests* | bench* | fuzz* | check* | web* | tools*) continue ;; esac
  if [[ -z ${allowed[${folder%/private}]+set} ]]; then
    echo "$folder: a folder of sources that is no layer of tests/layers.sh"
    status=1
  fi
done
for library in "${!library_users[@]}"; do
  while IFS= read -r file; do
    if ! grep -qE "^(${library_users[$library]})/" <<<"$file"; then
      echo "$file: includes <${library//\\/}...>, which only ${library_users[$library]} may"
      status=1
    fi
  done < <(grep -rlE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<${library}" "${sources[@]}" 2>/dev/null || true)
done
exit $status
