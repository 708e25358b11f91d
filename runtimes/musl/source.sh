# shellcheck shell=bash
# Sourced by the device build's scripts, after scripts/lib/fetch.sh: musl's
# source, the SDK's C library (build.sh here), and the floating-point
# conversion of printf in the tools' dietlibc (runtimes/dietlibc). Debian's
# musl source package; its upstream tarball is pinned by SHA-256, and this
# project's changes to that version are in $musl_version/ here.
#   fetch_musl DOWNLOADS    leaves DOWNLOADS/$musl_orig in place, checked
#   musl_unpack DOWNLOADS SRC [MEMBER...]
#                           its tree into SRC, all of it or the members
#   musl_patch SRC          the series, $musl_series, on the unpacked SRC
#   musl_port SRC           the old ABI's port laid over it (below)
musl_version=1.2.3
musl_orig=musl_$musl_version.orig.tar.gz
musl_sha256=7d5b0b6062521e4627e099e4c9dc8248d32a30285e959b7eecaa780cf8cfd4a4
musl_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
musl_series=$musl_dir/$musl_version/patches

get_musl() { apt_private_get source --download-only musl 2>/dev/null || true; }
fetch_musl() { fetch_verified "$1" "$musl_orig" "$musl_sha256" get_musl "Debian's musl source package"; }

musl_unpack() { unpack_tarball "$1/$musl_orig" "${@:2}"; }
musl_patch() { apply_series "$musl_series" "$1"; }
# musl_port SRC: the old ABI's architecture "armoabi", arm's (as patched)
# with the files of its own laid over it. Only a file whose content
# changed is written, and one that is no longer there removed, so that an
# incremental build of a work tree rebuilds what a change touches.
musl_port() {
  local src=$1 stage d rel f
  stage=$(mktemp -d)
  mkdir -p "$stage/arch"
  cp -R "$src/arch/arm" "$stage/arch/armoabi"
  for d in "$src"/src/*/arm "$src/crt/arm"; do
    [ -d "$d" ] || continue
    rel=${d#"$src"/}
    mkdir -p "$stage/${rel%/arm}"
    cp -R "$d" "$stage/${rel%/arm}/armoabi"
  done
  (cd "$musl_dir/$musl_version/armoabi" && find . -type f ! -name README -exec cp {} "$stage/{}" \;)
  (cd "$stage" && find . -type f) | while IFS= read -r f; do
    cmp -s "$stage/$f" "$src/$f" || { mkdir -p "$(dirname "$src/$f")" && cp "$stage/$f" "$src/$f"; }
  done
  (cd "$src" && find arch/armoabi src/*/armoabi crt/armoabi -type f 2>/dev/null || true) | while IFS= read -r f; do
    [ -e "$stage/$f" ] || rm -f "$src/$f"
  done
  rm -rf "$stage"
}
