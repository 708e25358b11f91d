#!/usr/bin/env bash
# Builds musl, the device SDK's C library, for the handheld's ARMv4T core:
#   musl-libc.sh DEST ABI DOWNLOADS
# ABI is oabi, the old ABI, which is musl's architecture "armoabi" of
# this port, or eabi, musl's own "arm" (scripts/lib/abi.sh). Both
# take musl/armv4t.patch, for a core and a kernel that give a static program
# no thread register, no kernel helper page and no set_tls: the SDK is
# single-threaded. DOWNLOADS caches the pinned tarball (musl.sh); DEST (a
# folder of the build tree) receives
#   DEST/musl/include/        the headers
#   DEST/musl/lib/libc.a      the C library, its maths library within
#   DEST/musl/lib/crt1.o, crti.o, crtn.o   the start files
#   DEST/musl/lib/libm.a, libpthread.a, librt.a, libdl.a ...
#                             empty, as musl has them: -lm, -lpthread and
#                             the like link the C library's own
#   DEST/musl/COPYRIGHT       its licence, and DEST/musl/.source
#                             ("TARBALL SHA256")
# The allocator is musl's older one (--with-malloc=oldmalloc), with
# armv4t.patch's lists of freed small chunks: small-block churn costs less
# than glibc's, and blocks of a few KiB make no system call each, where the
# newer one maps and unmaps. It is built in a scratch folder of the system's (musl's configure and
# Makefile take no path with spaces, which the build tree's may hold), and
# paths that the compiler records (__FILE__ in assert's message) are taken
# relative to the source, so that every build makes the same bytes. The
# library has unwind tables, so that a C++ exception thrown through it (a
# qsort comparator's, say) reaches its handler.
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

# A build made from the same tarball, patches, scripts, flags and compiler
# is kept.
stamp="$musl_sha256 $(cat "$0" "$here/source.sh" "$here"/1.2.3/*.patch | sha256sum | cut -d' ' -f1) $cflags $arch
$("${cross}gcc" --version | head -1)"
if [ -f "$out/lib/libc.a" ] && [ "$(cat "$out/.built-from" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

apt_private "$dest/apt"
fetch_musl "$downloads"

rm -rf "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
mkdir -p "$src"
tar -xzf "$downloads/$musl_orig" -C "$src" --strip-components=1
patch -s -p1 -d "$src" < "$here/1.2.3/armv4t.patch"
if [ "$arch" = armoabi ]; then
  # The old ABI starts as a copy of the ARM port, as patched above.
  cp -R "$src/arch/arm" "$src/arch/armoabi"
  for d in "$src"/src/*/arm "$src"/crt/arm; do
    [ -d "$d" ] && cp -R "$d" "${d%/arm}/armoabi"
  done
  patch -s -p1 -d "$src" < "$here/1.2.3/oabi.patch"
fi
log=$dest/musl-build.log
(cd "$src" &&
 CC="${cross}gcc $cflags" CFLAGS="-Os -ffunction-sections -fdata-sections -funwind-tables -ffile-prefix-map=$src/=" \
   ./configure --target=arm-linux-gnueabi --prefix=/ --disable-shared --with-malloc=oldmalloc &&
 make -j"$(nproc)" ARCH="$arch" && make ARCH="$arch" install DESTDIR="$work/out") >"$log" 2>&1 ||
  { tail -40 "$log" >&2; exit 1; }
# Static programs only: no compiler wrapper, no start files for PIE.
rm -rf "$work/out/bin" "$work/out/lib/musl-gcc.specs" "$work/out/lib/Scrt1.o" "$work/out/lib/rcrt1.o"
cp -R "$work/out" "$out"
cp "$src/COPYRIGHT" "$out/"
echo "$musl_orig $musl_sha256" > "$out/.source"
echo "$stamp" > "$out/.built-from"
