#!/usr/bin/env bash
# Builds dietlibc for the handheld's ARMv4T core from Debian's source of it:
#   dietlibc.sh DEST ABI DOWNLOADS
# ABI is oabi (the old ABI, system calls numbered in the SWI) or eabi
# (scripts/lib/abi.sh). DOWNLOADS caches the pinned upstream tarball;
# DEST (a folder of the build tree) receives
#   DEST/dietlibc/bin-arm/dietlibc.a, DEST/dietlibc/bin-arm/start.o,
#   DEST/dietlibc/bin-arm/dietlibc-small.a (dietlibc.a with a printf that
#   has no floating point and no long long, for this project's own
#   programs, whose size matters more),
#   DEST/dietlibc/include/, DEST/dietlibc/COPYING (its licence), and
#   DEST/dietlibc/.source ("TARBALL SHA256")
# The tarball is patched with dietlibc.patch beside this script (see there).
# printf's floating-point conversion is musl's (see musl.sh and the patch's
# lib/__fmt_fp.c), taken out of musl's src/stdio/vfprintf.c here.
# What needs threads, which the handheld's kernel cannot give a static
# program (C11's <threads.h>, and __aeabi_read_tp, which reads the thread
# register through the kernel's helper page, and __arm_set_tls, a call the
# handheld's kernel lacks), is left out of the library and its headers; so
# are the stack protector's guard and handlers, which nothing sets up (a
# program built with -fstack-protector fails to link, rather than run with a
# guard of zero); so are its do-nothing stand-ins for the unwinder's
# personality routines (__aeabi_unwind_cpp_pr0..2), which would otherwise
# take the place of the real ones in libgcc_eh.a (see libgcc.sh) and leave
# every C++ exception uncaught.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/fetch.sh"
. "$here/../musl/source.sh"
. "$here/../../scripts/lib/abi.sh"

dest=$1
abi=$2
abi_describe "$abi" || exit 2
downloads=$3
cross=${CROSS:-arm-linux-gnueabi-}
orig=dietlibc_0.34~cvs20160606.orig.tar.xz
orig_sha256=6d0d43846f58e53821407707b9c096e7ac4b0c582ce9e4c0126d1d3f959ffc25
src=$dest/dietlibc
cflags="${abi_flags[*]} -fno-stack-protector -fcommon"

# A build made from the same tarballs, patch, scripts, flags and compiler
# is kept.
stamp="$orig_sha256 $musl_sha256 $(cat "$here/0.34/dietlibc.patch" "$0" "$here/../musl/source.sh" | sha256sum | cut -d' ' -f1) $cflags
$("${cross}gcc" --version | head -1)"
if [ -f "$src/bin-arm/dietlibc-small.a" ] && [ -f "$src/.source" ] &&
   [ "$(cat "$src/.built-from" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

# The Debian packaging files may not be served; the upstream tarball is all
# that is needed.
get_dietlibc() { apt_private_get source --download-only dietlibc 2>/dev/null || true; }
apt_private "$dest/apt"
fetch_verified "$downloads" "$orig" "$orig_sha256" get_dietlibc "Debian's dietlibc source package"
fetch_musl "$downloads"

rm -rf "$src"
mkdir -p "$src"
tar -xJf "$downloads/$orig" -C "$src" --strip-components=1
patch -s -p1 -d "$src" < "$here/0.34/dietlibc.patch"
# musl's fmt_fp, with the helpers and flags it uses, writing to dietlibc's
# struct arg_printf instead of a FILE (out() is the patch's own).
tar -xzOf "$downloads/$musl_orig" --wildcards '*/src/stdio/vfprintf.c' |
  sed -n -e '/^#define MAX(/p' -e '/^#define MIN(/p' -e '/^#define ALT_FORM/,/^#define FLAGMASK/p' \
         -e '/^static void pad(/,/^}/p' -e '/^static const char xdigits/,/^};/p' -e '/^static char \*fmt_u(/,/^}/p' \
         -e '/^#if LDBL_MANT_DIG == 53/,/^#endif/p' -e '/^static int fmt_fp(/,/^}/p' |
  sed 's/FILE \*f/struct arg_printf *f/g' > "$src/lib/__fmt_fp_musl.h"
grep -q '^static int fmt_fp(struct arg_printf \*f' "$src/lib/__fmt_fp_musl.h" ||
  { echo "dietlibc.sh: no fmt_fp in musl's vfprintf.c" >&2; exit 1; }
# Only the C library: the contributed programs do not build here.
diet_make() {
  make -C "$src" -j"$(nproc)" -s ARCH=arm CROSS="$cross" "$@" >/dev/null 2>>"$dest/dietlibc-build.log" || {
    cat "$dest/dietlibc-build.log" >&2
    exit 1
  }
}
: > "$dest/dietlibc-build.log"
diet_make EXTRACFLAGS="$cflags" bin-arm/dietlibc.a bin-arm/start.o
diet_make EXTRACFLAGS="$cflags -DDIET_SMALL_PRINTF" OBJDIR=bin-arm-small bin-arm-small/__v_printf.o

left_out=$("${cross}ar" t "$src/bin-arm/dietlibc.a" |
           grep -E '^(thrd_|mtx_|cnd_|tss_|call_once|__aeabi_read_tp|__aeabi_unwind_cpp|arm_set_tls\.o|__guard\.o|stack_smash_handler)') ||
           true
for m in thrd_ __aeabi_unwind_cpp; do
  grep -q "^$m" <<<"$left_out" || { echo "dietlibc.sh: no $m members in dietlibc.a" >&2; exit 1; }
done
# shellcheck disable=SC2086
"${cross}ar" d "$src/bin-arm/dietlibc.a" $left_out
rm "$src/include/threads.h"
cp "$src/bin-arm/dietlibc.a" "$src/bin-arm/dietlibc-small.a"
"${cross}ar" r "$src/bin-arm/dietlibc-small.a" "$src/bin-arm-small/__v_printf.o"
echo "$orig $orig_sha256" > "$src/.source"
echo "$stamp" > "$src/.built-from"
