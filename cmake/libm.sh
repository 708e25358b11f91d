#!/usr/bin/env bash
# Builds the maths library of the device SDK (<math.h>, -lm) for the
# handheld's ARMv4T core, soft float:
#   libm.sh DEST ABI DOWNLOADS
# into DEST/libm/libm.a and its header DEST/libm/include/math.h, with its
# licence in DEST/libm/COPYRIGHT and "TARBALL SHA256" in DEST/libm/.source.
# ABI is GCC's -mabi.
#
# dietlibc's own maths library has, on ARM, only a few functions (no sqrt,
# sin or floor: its others are x86 assembler). These are musl's portable C
# ones (src/math and the soft-float src/fenv, MIT licence; see musl.sh). They
# need nothing of a C library but the compiler's soft-float helpers; their
# own headers are musl's, whose types for them are those of every Linux C
# library for the ABI. finite() is left to dietlibc, which has it.
#
# The header is musl's math.h, which declares all of C99's functions and
# macros (dietlibc's lacks sqrtf, round, NAN, fpclassify and more, so that
# calls of them would build as calls of functions returning int), on its
# own: float_t and double_t written out for ARM, and what
# musl offers only to _XOPEN_SOURCE or _BSD_SOURCE (M_PI and the like)
# offered, as dietlibc's math.h does, to every program not built for strict
# ISO C.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/apt-fetch.sh"
. "$here/musl.sh"

dest=$1
abi=$2
downloads=$3
cross=${CROSS:-arm-linux-gnueabi-}
out=$dest/libm
flags=(-mabi="$abi" -march=armv4t -marm -mfloat-abi=soft -Os -ffunction-sections -fdata-sections
       -fno-stack-protector -std=c99 -nostdinc -ffreestanding -fexcess-precision=standard -frounding-math
       -D_XOPEN_SOURCE=700)

stamp="$musl_sha256 $(cat "$0" "$here/musl.sh" | sha256sum | cut -d' ' -f1) ${flags[*]}
$("${cross}gcc" --version | head -1)"
if [ -f "$out/libm.a" ] && [ "$(cat "$out/.built-from" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

apt_private "$dest/apt"
fetch_musl "$downloads"

rm -rf "$out"
mkdir -p "$out/src" "$out/obj"
tar -xzf "$downloads/$musl_orig" -C "$out/src" --strip-components=1 --wildcards \
  '*/COPYRIGHT' '*/include/*' '*/arch/arm/*' '*/arch/generic/*' '*/src/internal/*' \
  '*/src/math/*' '*/src/fenv/*' '*/tools/mkalltypes.sed'
src=$out/src
mkdir -p "$src/generated/bits"
sed -f "$src/tools/mkalltypes.sed" "$src/arch/arm/bits/alltypes.h.in" "$src/include/alltypes.h.in" \
  > "$src/generated/bits/alltypes.h"
cp "$src/arch/arm/bits/syscall.h.in" "$src/generated/bits/syscall.h"
includes=(-I"$src/arch/arm" -I"$src/arch/generic" -I"$src/generated" -I"$src/src/include" -I"$src/src/internal"
          -I"$src/include")
# Each portable source, or its ARM version where there is one (which falls
# back to the portable code without a VFP).
sources=()
for f in "$src"/src/math/*.c "$src"/src/fenv/*.c; do
  [ "$(basename "$f")" = finite.c ] && continue
  arm=$(dirname "$f")/arm/$(basename "$f")
  [ -f "$arm" ] && f=$arm
  sources+=("$f")
done
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -I{} sh -c 'o="$1/obj/$(basename "$0" .c).o"; shift; exec "$@" -c "$0" -o "$o"' \
    {} "$out" "${cross}gcc" "${flags[@]}" "${includes[@]}" 2>"$out/build.log" || { cat "$out/build.log" >&2; exit 1; }
(cd "$out/obj" && "${cross}ar" rcs ../libm.a ./*.o)
mkdir -p "$out/include"
sed -e '/^#include <features.h>$/d' -e '/^#define __NEED_float_t$/d' -e 's|^#define __NEED_double_t$|typedef float float_t;\ntypedef double double_t;|' \
    -e '/^#include <bits\/alltypes.h>$/d' \
    -e 's/^#if defined(_XOPEN_SOURCE) || defined(_BSD_SOURCE)$/#if !defined(__STRICT_ANSI__) || defined(_XOPEN_SOURCE) || defined(_BSD_SOURCE)/' \
    -e 's/^#if defined(_XOPEN_SOURCE) || defined(_GNU_SOURCE) || defined(_BSD_SOURCE)$/#if !defined(__STRICT_ANSI__) || defined(_XOPEN_SOURCE) || defined(_GNU_SOURCE) || defined(_BSD_SOURCE)/' \
    -e 's/^#if defined(_GNU_SOURCE) || defined(_BSD_SOURCE)$/#if !defined(__STRICT_ANSI__) || defined(_GNU_SOURCE) || defined(_BSD_SOURCE)/' \
    "$src/include/math.h" > "$out/include/math.h"
[ "$(grep -c '__STRICT_ANSI__\|^typedef' "$out/include/math.h")" = 5 ] ||
  { echo "libm.sh: musl's math.h is not as expected" >&2; exit 1; }
cp "$src/COPYRIGHT" "$out/COPYRIGHT"
echo "$musl_orig $musl_sha256" > "$out/.source"
echo "$stamp" > "$out/.built-from"
