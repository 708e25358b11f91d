#!/usr/bin/env bash
# scripts/tree, on a copy of the packages (write-back writes into the
# tree it belongs to):
#   runtime_tree_test.sh DOWNLOADS
# for every upstream (musl, dietlibc, gcc, linux, qemu): a work tree
# written back unchanged leaves the series as it is, byte for byte; a
# commit of the tree's own becomes the series' next patch, and dropping it
# again takes its patch away; a tree with changes that are not committed
# is refused, as is an unpack into a folder that is there. For musl, a
# change to a file that three patches once shared (memset.s), folded into
# the patch that owns it, rewrites that patch alone, and the old ABI's port
# laid again rewrites its copy of that file alone.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
export CPUCTRL_DOWNLOAD_DIR=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source/tests/install/check.sh"
copy=$work/copy
fresh() {
  rm -rf "$copy"
  mkdir -p "$copy/scripts" "$copy/board"
  cp -r "$source/runtimes" "$copy/"
  cp -r "$source/board/qemu" "$copy/board/"
  cp -r "$source/scripts/lib" "$source/scripts/tree" "$copy/scripts/"
}
fresh
tree=$copy/scripts/tree
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@localhost
for package in musl dietlibc gcc linux qemu; do
  dir=$work/$package
  home=runtimes/$package
  [ "$package" != qemu ] || home=board/qemu
  # shellcheck disable=SC2034 # read by a check's condition
  series=("$copy/$home"/*/patches/*.patch)
  "$tree" unpack "$package" "$dir" >/dev/null
  "$tree" write-back "$package" "$dir" >/dev/null
  check "$package: written back unchanged, the series is as it was" 'diff -r "$source/$home" "$copy/$home"'
  file=$(git -C "$dir" ls-files | sed -n 1p)
  echo "/* a change */" >> "$dir/$file"
  check "$package: a tree with a change that is not committed is refused" \
    '! "$tree" write-back "$package" "$dir" 2>"$work/said" && grep -q "not committed" "$work/said"'
  git -C "$dir" commit -qam "$file: a change"
  "$tree" write-back "$package" "$dir" >/dev/null
  # shellcheck disable=SC2034 # read by a check's condition
  grown=("$copy/$home"/*/patches/*.patch)
  check "$package: a commit of the tree's own is the series' next patch" \
    '[ ${#grown[@]} -eq $((${#series[@]} + 1)) ] && grep -q "^Subject: \[PATCH\] ${file//./\\.}: a change" "${grown[-1]}"'
  git -C "$dir" reset -q --hard HEAD~1
  "$tree" write-back "$package" "$dir" >/dev/null
  check "$package: a commit dropped takes its patch away" 'diff -r "$source/$home" "$copy/$home"'
  check "$package: an unpack into a folder that is there is refused" '! "$tree" unpack "$package" "$dir" 2>/dev/null'
  fresh
done

# memset.s, once changed by three patches, is one patch's now: a change to
# it goes into that patch, and no other patch file changes.
dir=$work/musl
owner=$(git -C "$dir" log --format=%h upstream.. -- src/string/arm/memset.s)
check "musl: memset.s belongs to one patch" '[ "$(echo "$owner" | wc -l)" -eq 1 ]'
sed -i '1i @ a change' "$dir/src/string/arm/memset.s"
git -C "$dir" commit -qam "fixup! $(git -C "$dir" log -1 --format=%s "$owner")"
GIT_SEQUENCE_EDITOR=true git -C "$dir" rebase -q -i --autosquash upstream
"$tree" write-back musl "$dir" >/dev/null
# shellcheck disable=SC2034 # read by a check's condition
changed=$(diff -rq "$source/runtimes/musl" "$copy/runtimes/musl" || true)
check "musl: the change rewrites memset's patch alone" \
  '[ "$(echo "$changed" | wc -l)" -eq 1 ] && [[ $changed == *-arm-memset-by-* ]]'
# Laying the port again after that change writes its copy of memset.s
# alone, so that an incremental build of the old ABI rebuilds what the
# change touches.
find "$dir/arch/armoabi" "$dir"/src/*/armoabi -type f -exec touch -d 2000-01-01 {} +
(. "$copy/scripts/lib/fetch.sh" && . "$copy/runtimes/musl/source.sh" && musl_port "$dir")
# shellcheck disable=SC2034 # read by a check's condition
rewritten=$(cd "$dir" && find arch/armoabi src/*/armoabi -type f -newermt 2000-01-02)
check "musl: the port laid again rewrites only the file that changed" \
  '[ "$rewritten" = src/string/armoabi/memset.s ]'
exit $status
