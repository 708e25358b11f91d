#!/usr/bin/env bash
# Builds dietlibc, the C library of this project's own programs (cpuclock,
# clockinfo and the examples), for the handheld's ARMv4T core from Debian's
# source of it:
#   build.sh DEST ABI DOWNLOADS
# ABI is oabi (the old ABI, system calls numbered in the SWI) or eabi
# (scripts/lib/abi.sh). DOWNLOADS caches the pinned upstream tarball
# (source.sh); DEST (a folder of the build tree) receives
#   DEST/dietlibc/bin-arm/dietlibc.a, DEST/dietlibc/bin-arm/start.o,
#   DEST/dietlibc/include/, DEST/dietlibc/COPYING (its licence), and
#   DEST/dietlibc/.source ("TARBALL SHA256")
# The tarball takes the patches of $dietlibc_version/patches, in order: no
# threads, TLS or stack-protector set-up, no link-time warnings, and a
# printf without floating point and long long, which the programs do not
# print. What needs threads, which the handheld's kernel cannot give a
# static program (C11's <threads.h>, and __aeabi_read_tp, which reads the
# thread register through the kernel's helper page, and __arm_set_tls, a
# call the handheld's kernel lacks), is left out of the library and its
# headers; so are the stack protector's guard and handlers, which nothing
# sets up (a program built with -fstack-protector fails to link, rather
# than run with a guard of zero); so are its do-nothing stand-ins for the
# unwinder's personality routines (__aeabi_unwind_cpp_pr0..2).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/fetch.sh"
. "$here/source.sh"
. "$here/../../scripts/lib/abi.sh"

dest=$1
abi=$2
abi_describe "$abi" || exit 2
downloads=$3
cross=${CROSS:-arm-linux-gnueabi-}
src=$dest/dietlibc
cflags="${abi_flags[*]} -fno-stack-protector -fcommon"

# A build made from the same tarball, patches, scripts, flags and compiler
# is kept.
stamp="$orig_sha256 $(cd "$here" && find build.sh source.sh "$dietlibc_version" -type f | LC_ALL=C sort | xargs cat |
                      sha256sum | cut -d' ' -f1) $cflags
$("${cross}gcc" --version | head -1)"
if [ -f "$src/bin-arm/dietlibc.a" ] && [ -f "$src/.source" ] &&
   [ "$(cat "$src/.built-from" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

apt_private "$dest/apt"
fetch_dietlibc "$downloads"

rm -rf "$src"
mkdir -p "$src"
dietlibc_unpack "$downloads" "$src"
dietlibc_patch "$src"
# Only the C library: the contributed programs do not build here.
diet_make() {
  make -C "$src" -j"$(nproc)" -s ARCH=arm CROSS="$cross" "$@" >/dev/null 2>>"$dest/dietlibc-build.log" || {
    cat "$dest/dietlibc-build.log" >&2
    exit 1
  }
}
: > "$dest/dietlibc-build.log"
diet_make EXTRACFLAGS="$cflags" bin-arm/dietlibc.a bin-arm/start.o

left_out=$("${cross}ar" t "$src/bin-arm/dietlibc.a" |
           grep -E '^(thrd_|mtx_|cnd_|tss_|call_once|__aeabi_read_tp|__aeabi_unwind_cpp|arm_set_tls\.o|__guard\.o|stack_smash_handler)') ||
           true
for m in thrd_ __aeabi_unwind_cpp; do
  grep -q "^$m" <<<"$left_out" || { echo "dietlibc: no $m members in dietlibc.a" >&2; exit 1; }
done
# shellcheck disable=SC2086
"${cross}ar" d "$src/bin-arm/dietlibc.a" $left_out
rm "$src/include/threads.h"
echo "$orig $orig_sha256" > "$src/.source"
echo "$stamp" > "$src/.built-from"
