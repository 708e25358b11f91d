# shellcheck shell=bash
# Sourced by the device build's scripts, after scripts/lib/fetch.sh: musl's
# source, the SDK's C library (build.sh here), and the floating-point
# conversion of printf in the tools' dietlibc (runtimes/dietlibc). Debian's
# musl source package; its upstream tarball is pinned by SHA-256, and this
# project's changes to that version are in $musl_version/ here.
#   fetch_musl DOWNLOADS    leaves DOWNLOADS/$musl_orig in place, checked
musl_version=1.2.3
musl_orig=musl_$musl_version.orig.tar.gz
musl_sha256=7d5b0b6062521e4627e099e4c9dc8248d32a30285e959b7eecaa780cf8cfd4a4

get_musl() { apt_private_get source --download-only musl 2>/dev/null || true; }
fetch_musl() { fetch_verified "$1" "$musl_orig" "$musl_sha256" get_musl "Debian's musl source package"; }

# musl_patch SRC: this project's changes, in order, on the unpacked SRC.
musl_patch() { apply_series "$musl_dir/$musl_version/patches" "$1"; }
# musl_port SRC: the old ABI's architecture "armoabi", arm's (as patched)
# with the files of its own laid over it.
musl_port() {
  local d
  rm -rf "$1/arch/armoabi" "$1"/src/*/armoabi "$1/crt/armoabi"
  cp -R "$1/arch/arm" "$1/arch/armoabi"
  for d in "$1"/src/*/arm "$1/crt/arm"; do
    [ -d "$d" ] && cp -R "$d" "${d%/arm}/armoabi"
  done
  (cd "$musl_dir/$musl_version/armoabi" && find . -type f ! -name README -exec cp {} "$1/{}" \;)
}
musl_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
