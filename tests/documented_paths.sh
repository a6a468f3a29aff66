#!/usr/bin/env bash
# Every file or folder of the repository that the docs name in backquotes exists, so that the
# map cannot point at a file that has moved. A name is taken as a path when it has a slash and
# starts with a top folder of the checkout's files; a path inside a folder's entry ("`private/x.h`"
# under `render/`) is left to the reader.
#   tests/documented_paths.sh [ROOT]   (the checkout by default)
set -euo pipefail
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}"

tops=$( (git ls-files 2>/dev/null || find . -type f -printf '%P\n') | grep / | cut -d/ -f1 | sort -u |
  sed 's/\./\\./g' | paste -sd'|')
status=0
for doc in README.md docs/*.md; do
  while IFS=: read -r line name; do
    [[ -e $name ]] && continue
    # `runtime/numeric.{h,cpp}`: the files of that stem
    [[ $name == *. ]] && compgen -G "$name*" >/dev/null && continue
    echo "$doc:$line: names $name, which is not in the checkout"
    status=1
  done < <(grep -noE "\`($tops)/[A-Za-z0-9_./-]*" "$doc" | sed 's/`//' || true)
done
exit $status
