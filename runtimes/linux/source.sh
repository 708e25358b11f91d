# shellcheck shell=bash
# Sourced after scripts/lib/fetch.sh by what is built from Linux's source:
# the SDK's kernel headers (headers.sh here) and the test board's kernels
# (board/kernel/build.sh). Debian's linux-source-6.1 package, pinned by
# its version and SHA-256.
#   fetch_linux DOWNLOADS APT
#       leaves DOWNLOADS/$linux_deb in place, checked (APT: a scratch
#       folder for apt's private lists)
#   linux_unpack DOWNLOADS SRC [MEMBER...]
#       the source tree into the empty folder SRC: all of it, or the
#       members (paths in the tree, shell patterns) named
#   linux_patch SRC
#       the test kernels' series, $linux_series, on the unpacked SRC (the
#       SDK's headers take the source as released: the series changes no
#       user-space header)
linux_package=linux-source-6.1
linux_version=6.1.195-1
linux_deb=${linux_package}_${linux_version}_all.deb
linux_sha256=974572b78ac55c6f32067270b9e9cf5b59e39e998e561454dfffb530bcdb3b6f
linux_series=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/${linux_version%-*}/patches

get_linux() { apt_private_get download "$linux_package=$linux_version"; }
fetch_linux() {
  apt_private "$2"
  fetch_verified "$1" "$linux_deb" "$linux_sha256" get_linux "Debian's $linux_package package, version $linux_version"
}
linux_unpack() {
  local downloads=$1 src=$2 members=()
  shift 2
  [ $# -eq 0 ] || { members=(--wildcards); for m in "$@"; do members+=("$linux_package/$m"); done; }
  dpkg-deb --fsys-tarfile "$downloads/$linux_deb" | tar -xOf - "./usr/src/$linux_package.tar.xz" |
    tar --no-same-owner -xJf - -C "$src" --strip-components=1 "${members[@]}"
}
linux_patch() { apply_series "$linux_series" "$1"; }
