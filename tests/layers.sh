#!/usr/bin/env bash
# Each folder is one layer and includes only the layers under it:
#   driver -> render -> motion -> world -> runtime -> pc     (the program, its services, the PC)
#   driver -> input -> world                                 (the keyboard, beside the motion)
#   render/portable, render/avx2: the kernels, each set apart from the other
#   host -> driver/program.h (the program's entry), runtime, pc
#   check -> runtime                 (the differential checker of the numeric model)
#   web -> host (its hosted run, without SDL), runtime, pc    (the browser's host)
# The program sees of the PC only its facts (pc/facts.h), and only host/ includes SDL. Prints
# every include that breaks this and fails; passes silently.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

declare -A allowed=(
  [pc]='pc/'
  [runtime]='pc/|runtime/'
  [world]='pc/facts\.h|runtime/|world/'
  [input]='pc/facts\.h|runtime/|world/|input/'
  [motion]='pc/facts\.h|runtime/|world/|motion/'
  [render]='pc/facts\.h|runtime/|world/|motion/|render/'
  [render/portable]='pc/facts\.h|runtime/|world/|motion/|render/[^/]+$|render/portable/'
  [render/avx2]='pc/facts\.h|runtime/|world/|motion/|render/[^/]+$|render/avx2/'
  [driver]='pc/facts\.h|runtime/|world/|input/|motion/|render/|driver/'
  [host]='pc/|runtime/|driver/program\.h|host/'
  [check]='runtime/|check/'
  [web]='pc/|runtime/|host/|web/'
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
if sdl=$(grep -lE '#include <SDL' -r driver world input motion render runtime pc web 2>/dev/null); then
  echo "outside host/, these include SDL: $sdl"
  status=1
fi
exit $status
