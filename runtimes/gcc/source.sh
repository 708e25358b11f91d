# shellcheck shell=bash
# Sourced by the device build's scripts, after scripts/lib/fetch.sh: GCC's source,
# from which the device build takes the compiler's helpers and unwinder
# (libgcc.sh) and the SDK its C++ library (libstdcxx.sh). It is the GCC
# tarball inside Debian's gcc-12-source package (downloaded, not installed),
# pinned by its SHA-256, whatever the package's Debian revision.
# This project's changes to that version are the series $gcc_version/patches.
#   fetch_gcc DOWNLOADS    leaves DOWNLOADS/$gcc_tarball in place, checked
#   gcc_unpack DOWNLOADS SRC [MEMBER...]
#                          its tree into SRC, all of it or the members
#   gcc_patch SRC          the series on the unpacked SRC, which holds the
#                          files that it changes (series_files)
gcc_version=12.2.0
gcc_tarball=gcc-$gcc_version-dfsg.tar.xz
gcc_sha256=50c63ff82919323c25fbbb4a9eae259edc974118a0fb30c905190cb782ec11c2

get_gcc_tarball() {
  apt_private_get download gcc-12-source
  dpkg-deb --fsys-tarfile gcc-12-source_*.deb |
    tar --no-same-owner -xf - --strip-components=4 "./usr/src/gcc-12/$gcc_tarball"
  rm -f gcc-12-source_*.deb
}
fetch_gcc() { fetch_verified "$1" "$gcc_tarball" "$gcc_sha256" get_gcc_tarball "Debian's gcc-12-source package"; }
gcc_unpack() { unpack_tarball "$1/$gcc_tarball" "${@:2}"; }
gcc_series=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$gcc_version/patches
gcc_patch() { apply_series "$gcc_series" "$1"; }
