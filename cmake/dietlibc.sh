#!/usr/bin/env bash
# Builds dietlibc for the handheld's ARMv4T core from Debian's source of it:
#   dietlibc.sh DEST ABI DOWNLOADS
# ABI is GCC's -mabi (apcs-gnu: the old ABI, system calls numbered in the
# SWI; aapcs-linux: EABI). DOWNLOADS caches the pinned upstream tarball;
# DEST (a folder of the build tree) receives
#   DEST/dietlibc/bin-arm/dietlibc.a, DEST/dietlibc/bin-arm/start.o,
#   DEST/dietlibc/include/, DEST/dietlibc/COPYING (its licence), and
#   DEST/dietlibc/.source ("TARBALL SHA256")
# The tarball is patched with dietlibc.patch beside this script (see there).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/apt-fetch.sh"

dest=$1
abi=$2
downloads=$3
cross=${CROSS:-arm-linux-gnueabi-}
orig=dietlibc_0.34~cvs20160606.orig.tar.xz
orig_sha256=6d0d43846f58e53821407707b9c096e7ac4b0c582ce9e4c0126d1d3f959ffc25
src=$dest/dietlibc
cflags="-mabi=$abi -march=armv4t -marm -mfloat-abi=soft -fno-stack-protector -fcommon"

# A build made from the same tarball, patch and flags is kept.
stamp="$orig_sha256 $(sha256sum < "$here/dietlibc.patch" | cut -d' ' -f1) $cflags"
if [ -f "$src/bin-arm/dietlibc.a" ] && [ -f "$src/bin-arm/start.o" ] && [ -f "$src/.source" ] &&
   [ "$(cat "$src/.built-from" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

# The Debian packaging files may not be served; the upstream tarball is all
# that is needed.
get_dietlibc() { apt_private_get source --download-only dietlibc 2>/dev/null || true; }
apt_private "$dest/apt"
fetch_verified "$downloads" "$orig" "$orig_sha256" get_dietlibc "Debian's dietlibc source package"

rm -rf "$src"
mkdir -p "$src"
tar -xJf "$downloads/$orig" -C "$src" --strip-components=1
patch -s -p1 -d "$src" < "$here/dietlibc.patch"
# Only the C library: the contributed programs do not build here.
make -C "$src" -j"$(nproc)" -s ARCH=arm CROSS="$cross" EXTRACFLAGS="$cflags" \
  bin-arm/dietlibc.a bin-arm/start.o >/dev/null 2>"$dest/dietlibc-build.log" || {
  cat "$dest/dietlibc-build.log" >&2
  exit 1
}
echo "$orig $orig_sha256" > "$src/.source"
echo "$stamp" > "$src/.built-from"
