#!/usr/bin/env bash
# A runtime's source as a git work tree, to change it and write the change
# back as its patch series:
#   runtimes/tree.sh unpack RUNTIME DIR
#     the pinned upstream tarball into DIR (a new folder), committed and
#     tagged "upstream", then each patch of the series as a commit of its
#     own; for musl, the old ABI's port (armoabi) laid over a copy of the
#     ARM port, outside git: its own files are edited where they are kept
#     (runtimes/musl/VERSION/armoabi), and each build from the tree lays
#     the port afresh
#   runtimes/tree.sh write-back RUNTIME DIR
#     each commit since "upstream" as a patch of the series (git
#     format-patch: its subject and body are the patch's header)
# RUNTIME is musl or dietlibc. Between the two, change the tree with git as
# usual (a new commit for a new concern, git rebase -i to change one) and
# build from it in place: MUSL_SRCDIR=DIR runtimes/musl/build.sh DEST ABI
# DOWNLOADS builds musl from DIR incrementally, and MUSL_SRCDIR=DIR
# scripts/quick musl ABI then runs musl's cases on it. DOWNLOADS is
# CPUCTRL_DOWNLOAD_DIR, or the user's cache.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/lib/fetch.sh"
usage() { echo "usage: runtimes/tree.sh unpack|write-back musl|dietlibc DIR" >&2; exit 2; }
[ $# -eq 3 ] || usage
action=$1 runtime=$2 dir=$3
case $runtime in
  musl) . "$here/musl/source.sh"; version=$musl_version ;;
  dietlibc) . "$here/dietlibc/source.sh"; version=$dietlibc_version ;;
  *) usage ;;
esac
series=$here/$runtime/$version/patches
# The commits' author and dates are the series' own, so that a tree
# written back unchanged gives the same files.
export GIT_AUTHOR_NAME=cpuctrl GIT_AUTHOR_EMAIL=cpuctrl@localhost GIT_COMMITTER_NAME=cpuctrl \
  GIT_COMMITTER_EMAIL=cpuctrl@localhost GIT_COMMITTER_DATE=2026-12-19T00:00:00Z

case $action in
unpack)
  [ ! -e "$dir" ] || { echo "tree: $dir is there already" >&2; exit 1; }
  downloads=${CPUCTRL_DOWNLOAD_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/cpuctrl}
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  apt_private "$scratch/apt"
  if [ "$runtime" = musl ]; then
    fetch_musl "$downloads"
    tarball=$downloads/$musl_orig
  else
    fetch_dietlibc "$downloads"
    tarball=$downloads/$orig
  fi
  mkdir -p "$dir"
  tar -xf "$tarball" -C "$dir" --strip-components=1 --no-same-owner
  cd "$dir"
  git init -q
  # New commits take the series' author too.
  git config user.name "$GIT_AUTHOR_NAME"
  git config user.email "$GIT_AUTHOR_EMAIL"
  printf '%s\n' 'build-*/' /arch/armoabi/ '/src/*/armoabi/' /crt/armoabi/ >> .git/info/exclude
  git add -A
  GIT_AUTHOR_DATE=$GIT_COMMITTER_DATE git commit -q -m "$runtime $version as released"
  git tag upstream
  git am -q "$series"/*.patch
  [ "$runtime" != musl ] || musl_port "$PWD"
  git log --oneline upstream..
  ;;
write-back)
  cd "$dir"
  git rev-parse -q --verify upstream >/dev/null || { echo "tree: $dir is no work tree of tree.sh" >&2; exit 1; }
  [ -z "$(git status --porcelain)" ] || { echo "tree: $dir has changes that are not committed" >&2; exit 1; }
  new=$(mktemp -d)
  trap 'rm -rf "$new"' EXIT
  git format-patch -q -N --no-signature --zero-commit -o "$new" upstream..HEAD
  rm -f "$series"/*.patch
  cp "$new"/*.patch "$series/"
  # What changed, where the runtimes are a checkout's; otherwise the series.
  git -C "$here" status --short -- "$runtime" 2>/dev/null || ls "$series"
  ;;
*) usage ;;
esac
