#!/usr/bin/env bash
# Every test suite that docs/fidelity.md names must exist in the unit tests.
set -euo pipefail
tests_binary=$1
document=$(dirname "${BASH_SOURCE[0]}")/../docs/fidelity.md
suites=$("$tests_binary" --gtest_list_tests | grep -v '^ ' | sed -E 's#^([^/]*/)?([^.]+)\..*#\2#' | sort -u)
status=0
for name in $(grep -oE '`[A-Za-z0-9]+Test`' "$document" | tr -d '`' | sort -u); do
  if ! grep -qx "$name" <<<"$suites"; then
    echo "docs/fidelity.md names $name, which is no test suite"
    status=1
  fi
done
exit $status
