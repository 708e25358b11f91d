#!/usr/bin/env bash
# The tree's dependencies run one way: no file outside tests/ names a path
# under tests/, so that the product, its build and its tools never run or
# source a test's file. Documentation may speak of the tests (*.md, docs/,
# man/).
#   layout_check.sh ROOT
# A path is named when "tests/" is followed by one of tests/'s own entries.
# ROOT's files are git's when ROOT is a checkout's top, otherwise all of
# them.
set -euo pipefail
root=$(cd "$1" && pwd)
[ -d "$root/tests" ] || { echo "layout_check: $root has no tests/" >&2; exit 2; }
entries=$(cd "$root/tests" && ls -A | sed 's/[.]/\\./g' | paste -sd '|' -)
pattern="(^|[^A-Za-z0-9_.-])tests/($entries)([^A-Za-z0-9_.-]|\$)"
cd "$root"
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
  list() { git ls-files -z; }
else
  list() { find . -path ./build -prune -o -path ./.git -prune -o -type f -printf '%P\0'; }
fi
found=$(list | grep -zv -e '^tests/' -e '\.md$' -e '^docs/' -e '^man/' | xargs -0 -r grep -HnIE "$pattern" -- || true)
if [ -n "$found" ]; then
  echo "layout_check: files outside tests/ that name a path under tests/:" >&2
  echo "$found" >&2
  exit 1
fi
echo "layout_check: nothing outside tests/ names a path under tests/"
