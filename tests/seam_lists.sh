#!/usr/bin/env bash
# The seams list their calls at the top of their headers, one a line ("//   Name   what for"),
# and docs/architecture.md points there instead of counting them: this holds each list to the
# public calls its class declares, so that neither can change without the other.
#   tests/seam_lists.sh [ROOT]   (the checkout by default)
set -euo pipefail
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}"

# HEADER CLASS: the names the header's opening comment lists.
listed() {
  sed -n '/^#pragma once/q; p' "$1" | sed -nE 's|^//   ([A-Za-z_][A-Za-z0-9_]*)  .*|\1|p' | sort
}

# HEADER CLASS: the functions the class's public part declares (the first name before a
# parenthesis on each line of a declaration's start), but its constructors and operators.
declared() {
  awk -v class="$2" '
    $0 ~ "^class " class "( |$)" { inside = 1; next }
    inside && /^};/ { exit }
    inside && /^ (public|protected|private):/ { public = ($1 == "public:"); next }
    inside && public && /^  [^ \/]/ { print }
  ' "$1" | sed -nE 's/^[^(]*[^A-Za-z0-9_(]([A-Za-z_][A-Za-z0-9_]*)\(.*/\1/p' |
    grep -vxE "~?$2|operator.*" | sort -u
}

status=0
for seam in runtime/run_time.h:RunTime runtime/host.h:Host runtime/session.h:Session; do
  header=${seam%%:*}
  class=${seam##*:}
  if [[ ! -f $header || -z $(declared "$header" "$class") ]]; then
    echo "$header: no class $class with calls of its own, which this check holds its list to"
    status=1
    continue
  fi
  if ! difference=$(diff <(listed "$header") <(declared "$header" "$class")); then
    echo "$header: the list at its top and class $class's calls differ (< listed only, > declared only):"
    echo "$difference"
    status=1
  fi
done
exit $status
