#!/usr/bin/env bash
# Builds musl, the device SDK's C library, for the handheld's ARMv4T core:
#   build.sh DEST ABI DOWNLOADS
# ABI is oabi, the old ABI, which is musl's architecture "armoabi" of this
# port (1.2.3/armoabi), or eabi, musl's own "arm" (scripts/lib/abi.sh).
# Both take the patches of 1.2.3/patches, for a core and a kernel that give
# a static program no thread register, no kernel helper page and no
# set_tls: the thread pointer is r9, and atomics take a lock with SWP.
# DOWNLOADS caches the pinned tarball (source.sh); DEST (a folder of the
# build tree) receives
#   DEST/musl/include/        the headers
#   DEST/musl/lib/libc.a      the C library, its maths library within
#   DEST/musl/lib/crt1.o, crti.o, crtn.o   the start files
#   DEST/musl/lib/libm.a, libpthread.a, librt.a, libdl.a ...
#                             empty, as musl has them: -lm, -lpthread and
#                             the like link the C library's own
#   DEST/musl/COPYRIGHT       its licence, and DEST/musl/.source
#                             ("TARBALL SHA256")
# The allocator is musl's older one (--with-malloc=oldmalloc), with the
# lists of freed small chunks of patch 0010: small-block churn costs less
# than glibc's, and blocks of a few KiB make no system call each, where the
# newer one maps and unmaps. It is built in a scratch folder of the
# system's (musl's configure and Makefile take no path with spaces, which
# the build tree's may hold), and paths that the compiler records
# (__FILE__ in assert's message) are taken relative to the source, so that
# every build makes the same bytes. The library has unwind tables, so that
# a C++ exception thrown through it (a qsort comparator's, say) reaches its
# handler.
#
# With MUSL_SRCDIR=TREE, a work tree of scripts/tree, it is built from
# TREE as it stands instead, incrementally, in TREE/build-ABI.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/fetch.sh"
. "$here/source.sh"
. "$here/../../scripts/lib/abi.sh"

dest=$1
abi=$2
downloads=$3
cross=${CROSS:-arm-linux-gnueabi-}
out=$dest/musl
abi_describe "$abi" || exit 2
arch=$abi_musl_arch
cflags="${abi_flags[*]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$dest/musl-build.log
if [ -n "${MUSL_SRCDIR:-}" ]; then
  src=$(cd "$MUSL_SRCDIR" && pwd)
  stamp="work tree $src"
  obj=$src/build-$abi
  configure=$src/configure
  mkdir -p "$obj"
  [ "$arch" != armoabi ] || musl_port "$src"
else
  # A build made from the same tarball, patches, port, scripts, flags and
  # compiler is kept.
  stamp="$musl_sha256 $(cd "$here" && find build.sh source.sh "$musl_version" -type f | LC_ALL=C sort | xargs cat |
                        sha256sum | cut -d' ' -f1) $cflags $arch
$("${cross}gcc" --version | head -1)"
  if [ -f "$out/lib/libc.a" ] && [ "$(cat "$out/.built-from" 2>/dev/null)" = "$stamp" ]; then
    exit 0
  fi
  apt_private "$dest/apt"
  fetch_musl "$downloads"
  src=$work/src
  obj=$src
  configure=./configure
  mkdir -p "$src"
  musl_unpack "$downloads" "$src"
  musl_patch "$src"
  musl_port "$src"
fi
rm -rf "$out"
(cd "$obj" &&
 if [ ! -f config.mak ]; then
   CC="${cross}gcc $cflags" CFLAGS="-Os -ffunction-sections -fdata-sections -funwind-tables -ffile-prefix-map=$src/=" \
     "$configure" --target=arm-linux-gnueabi --prefix=/ --disable-shared --with-malloc=oldmalloc
 fi &&
 make -j"$(nproc)" ARCH="$arch" && make ARCH="$arch" install DESTDIR="$work/out") >"$log" 2>&1 ||
  { tail -40 "$log" >&2; exit 1; }
# Static programs only: no compiler wrapper, no start files for PIE.
rm -rf "$work/out/bin" "$work/out/lib/musl-gcc.specs" "$work/out/lib/Scrt1.o" "$work/out/lib/rcrt1.o"
cp -R "$work/out" "$out"
cp "$src/COPYRIGHT" "$out/"
echo "$musl_orig $musl_sha256" > "$out/.source"
echo "$stamp" > "$out/.built-from"
