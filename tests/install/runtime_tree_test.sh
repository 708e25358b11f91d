#!/usr/bin/env bash
# runtimes/tree.sh, on a copy of the runtimes (write-back writes into the
# tree it belongs to):
#   runtime_tree_test.sh DOWNLOADS
# for musl and dietlibc, a work tree written back unchanged leaves the
# series as it is; a commit of the tree's own becomes the series' next
# patch; a tree with changes that are not committed is refused, as is an
# unpack into a folder that is there.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
export CPUCTRL_DOWNLOAD_DIR=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source/tests/install/check.sh"
copy=$work/copy
mkdir -p "$copy/scripts"
cp -r "$source/runtimes" "$copy/"
cp -r "$source/scripts/lib" "$copy/scripts/"
tree=$copy/runtimes/tree.sh
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@localhost
for runtime in musl dietlibc; do
  dir=$work/$runtime
  "$tree" unpack "$runtime" "$dir" >/dev/null
  "$tree" write-back "$runtime" "$dir" >/dev/null
  check "$runtime: written back unchanged, the series is as it was" 'diff -r "$source/runtimes" "$copy/runtimes"'
  echo "/* a change */" >> "$dir/README"
  check "$runtime: a tree with a change that is not committed is refused" \
    '! "$tree" write-back "$runtime" "$dir" 2>"$work/said" && grep -q "not committed" "$work/said"'
  git -C "$dir" commit -qam "README: a change"
  "$tree" write-back "$runtime" "$dir" >/dev/null
  # shellcheck disable=SC2034 # read by a check's condition
  series=("$copy/runtimes/$runtime"/*/patches/*.patch)
  check "$runtime: a commit of the tree's own is the series' next patch" \
    '[ ${#series[@]} -eq $(($(ls "$source/runtimes/$runtime"/*/patches | wc -l) + 1)) ] &&
     grep -q "^Subject: \[PATCH\] README: a change" "${series[-1]}"'
  check "$runtime: an unpack into a folder that is there is refused" '! "$tree" unpack "$runtime" "$dir" 2>/dev/null'
  rm -rf "$copy/runtimes"
  cp -r "$source/runtimes" "$copy/"
done
exit $status
