#!/usr/bin/env bash
# Every long option that the program's --help prints has its row in the README's table of
# options and its entry in the manual page's OPTIONS or OUTPUTS; and neither documents an
# option that --help does not print.
#   tests/documented_options.sh BINARY [ROOT]   (ROOT: the checkout by default)
set -euo pipefail
binary=$1
root=${2:-$(dirname "${BASH_SOURCE[0]}")/..}
readme=$root/README.md
manual=$root/docs/mazewalk.6.scd

# The long options in the text on standard input, one a line, each once.
long_options() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }

# An option line of --help starts with two blanks and a dash; its names end at the first two
# blanks (the descriptions' own mentions of options are left out).
help=$("$binary" --help) || { echo "$binary --help failed"; exit 1; }
printed=$(grep -E '^  -' <<<"$help" | sed -E 's/^  //; s/  .*//' | long_options || true)
[[ -n $printed ]] || { echo "$binary --help prints no options"; exit 1; }
# The first cell of each row of the table under "## Options".
tabled=$(awk '/^## /{inside = ($0 == "## Options")} inside && /^\| `-/' "$readme" |
  sed -E 's/ \| .*//' | long_options || true)
# The entries (the lines that start with an option) of the sections OPTIONS and OUTPUTS.
entered=$(awk '/^# [A-Z][A-Z ]*$/{inside = ($0 == "# OPTIONS" || $0 == "# OUTPUTS")}
  inside && /^\*-/' "$manual" | long_options || true)

status=0
# NAME, the options it should hold, the options it holds, where they go.
compare() {
  local name=$1 wanted=$2 held=$3 where=$4
  for option in $(comm -23 <(echo "$wanted") <(echo "$held")); do
    echo "$name: $option is printed by --help but not in $where"
    status=1
  done
  for option in $(comm -13 <(echo "$wanted") <(echo "$held")); do
    echo "$name: $option is in $where but not printed by --help"
    status=1
  done
}
compare README.md "$printed" "$tabled" "the table of options"
compare docs/mazewalk.6.scd "$printed" "$entered" "the entries of OPTIONS and OUTPUTS"
exit $status
