# shellcheck shell=bash
# Sourced by build.sh here, after scripts/lib/fetch.sh: dietlibc's source,
# the upstream tarball of Debian's dietlibc source package, pinned by its
# SHA-256 (the Debian packaging files may not be served: the tarball is all
# that is needed), and this project's changes to that version, the patches
# of $dietlibc_version/patches.
#   fetch_dietlibc DOWNLOADS    leaves DOWNLOADS/$orig in place, checked
#   dietlibc_unpack DOWNLOADS SRC [MEMBER...]
#                               its tree into SRC, all of it or the members
#   dietlibc_patch SRC          the patches, in order, on the unpacked SRC
dietlibc_version=0.34
orig=dietlibc_0.34~cvs20160606.orig.tar.xz
orig_sha256=6d0d43846f58e53821407707b9c096e7ac4b0c582ce9e4c0126d1d3f959ffc25
dietlibc_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dietlibc_series=$dietlibc_dir/$dietlibc_version/patches

get_dietlibc() { apt_private_get source --download-only dietlibc 2>/dev/null || true; }
fetch_dietlibc() { fetch_verified "$1" "$orig" "$orig_sha256" get_dietlibc "Debian's dietlibc source package"; }
dietlibc_unpack() { unpack_tarball "$1/$orig" "${@:2}"; }
dietlibc_patch() { apply_series "$dietlibc_series" "$1"; }
