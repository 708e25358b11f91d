#!/usr/bin/env bash
# Builds the compiler's helper library for the handheld's ARMv4T core:
#   libgcc.sh DEST ABI DOWNLOADS
# ABI is oabi or eabi (scripts/lib/abi.sh). Into
# DEST/libgcc/libgcc.a, with GCC's licence texts in DEST/libgcc/src/, beside
# every source file it is built from, and "TARBALL SHA256" in
# DEST/libgcc/.source. It holds what GCC's own libgcc for ARM Linux holds of
# these, in ARM state for ARMv4T (no clz), under both the GCC names and,
# for EABI, the run-time ABI's (__aeabi_*):
#   - from lib1funcs.S (which includes ieee754-df.S and ieee754-sf.S): the
#     32-bit division routines and __div0, the 64-bit shifts, the bit
#     counts, the soft-float single and double arithmetic, comparisons
#     and conversions, and the Thumb-1 switch tables' helpers (Thumb code,
#     for programs built with -mthumb);
#   - from libgcc2.c: 64-bit multiply, divide and modulo, the other bit
#     counts, byte swaps, the 64-bit float conversions that the assembler
#     files lack, integer powers, complex multiply and divide, and the
#     trapping arithmetic of -ftrapv;
#   - from fp16.c, the half-precision conversions (__fp16);
#   - for EABI, from bpabi.S, bpabi.c and unaligned-funcs.c: the 64-bit
#     divisions and comparisons of the run-time ABI, and unaligned accesses.
# and into DEST/libgcc/libgcc_eh.a the unwinder that C++ exceptions need:
# ARM's exception-handling tables are what GCC emits for both ABIs, so both
# get its ARM unwinder (unwind-arm.c, pr-support.c, libunwind.S) and the C
# personality routine (unwind-c.c). libunwind.S also saves and restores the
# VFP and iWMMXt registers, which soft-float code never has: those
# routines do nothing here (GCC's series, 12.2.0/patches), so that no coprocessor
# instruction is built.
# Left out: the atomics (linux-atomic.c), which call the kernel's helper
# page (the SDK's C library has its own), and __clear_cache, an
# ARM-private system call. The memory barrier
# that the compiler calls for ARMv4T, __sync_synchronize, only returns: the
# ARM920T is a uniprocessor with no barrier instruction, and the helper
# page's barrier, on kernels that have one, does nothing else there. No packaged libgcc
# will do: Debian's armel one is ARMv5TE, and the bare-metal compiler's is
# EABI version 5 only, which the linker refuses to mix with old-ABI objects.
#
# The source is GCC's own, from Debian's gcc-12-source package, downloaded
# into DOWNLOADS (see source.sh). libgcc2.c is compiled as GCC's build does
# (-DIN_LIBGCC2 -fbuilding-libgcc, so that the compiler itself describes the
# target's modes); the configuration headers that a whole GCC build would
# generate are the few lines below.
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
asm_routines=(_udivsi3 _divsi3 _umodsi3 _modsi3 _dvmd_lnx _lshrdi3 _ashrdi3 _ashldi3 _clzsi2 _clzdi2 _ctzsi2
              _arm_negdf2 _arm_addsubdf3 _arm_muldivdf3 _arm_cmpdf2 _arm_unorddf2 _arm_fixdfsi _arm_fixunsdfsi
              _arm_truncdfsf2 _arm_negsf2 _arm_addsubsf3 _arm_muldivsf3 _arm_cmpsf2 _arm_unordsf2 _arm_fixsfsi
              _arm_fixunssfsi _thumb1_case_sqi _thumb1_case_uqi _thumb1_case_shi _thumb1_case_uhi _thumb1_case_si)
c_routines=(_muldi3 _negdi2 _cmpdi2 _ucmpdi2 _divdi3 _moddi3 _divmoddi4 _udivdi3 _umoddi3 _udivmoddi4
            _ffssi2 _ffsdi2 _ctzdi2 _popcount_tab _popcountsi2 _popcountdi2 _paritysi2 _paritydi2 _clrsbsi2
            _clrsbdi2 _bswapsi2 _bswapdi2 _fixdfdi _fixunsdfdi _fixsfdi _fixunssfdi _powisf2 _powidf2
            _mulsc3 _muldc3 _divsc3 _divdc3 _absvsi2 _absvdi2 _addvsi3 _addvdi3 _subvsi3 _subvdi3
            _mulvsi3 _mulvdi3 _negvsi2 _negvdi2)
other_sources=(fp16.c)
if [ "$abi" = eabi ]; then
  asm_routines+=(_aeabi_lcmp _aeabi_ulcmp _aeabi_ldivmod _aeabi_uldivmod)
  other_sources+=(bpabi.c unaligned-funcs.c)
fi
flags=("${abi_flags[@]}")
c_flags=(-O2 -fomit-frame-pointer -fno-inline -fno-stack-protector -fvisibility=hidden -DHIDE_EXPORTS
         -DIN_GCC -DIN_LIBGCC2 -fbuilding-libgcc -Dinhibit_libc)
out=$dest/libgcc

licences=(COPYING3 COPYING.RUNTIME)
stamp="$gcc_sha256 $(cat "$0" "$gcc_series"/*.patch | sha256sum | cut -d' ' -f1) ${flags[*]}
$("${cross}gcc" --version | head -1)"
if [ -f "$out/libgcc.a" ] && [ -f "$out/libgcc_eh.a" ] && [ "$(cat "$out/.built-from" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

apt_private "$dest/apt"
fetch_gcc "$downloads"

rm -rf "$out"
mkdir -p "$out/src/config" "$out/obj" "$out/tree"
# lib1funcs.S includes the other three whole, each guarded by its L_ macros;
# libgcc2.c wants libgcc2.h and the generic longlong.h, and for EABI the
# run-time ABI's names from bpabi-lib.h. GCC's licence and its runtime
# library exception go with the routines, and so does the series, which is
# applied to them (and the other files it changes) in their tree's places.
files=(libgcc/config/arm/{lib1funcs.S,ieee754-df.S,ieee754-sf.S,bpabi.S,bpabi.c,bpabi-lib.h}
       libgcc/config/arm/{unaligned-funcs.c,fp16.c} libgcc/{libgcc2.c,libgcc2.h}
       libgcc/config/arm/{unwind-arm.c,unwind-arm.h,pr-support.c,libunwind.S}
       libgcc/{unwind-arm-common.inc,unwind-c.c,unwind-pe.h} gcc/ginclude/unwind-arm-common.h
       include/longlong.h "${licences[@]}")
mapfile -t changed < <(series_files "$gcc_series")
gcc_unpack "$downloads" "$out/tree" "${files[@]}" "${changed[@]}"
gcc_patch "$out/tree"
for f in "${files[@]}"; do cp "$out/tree/$f" "$out/src/"; done
rm -rf "$out/tree"
mv "$out/src/unwind-arm.h" "$out/src/unwind.h"
cp "$gcc_series"/*.patch "$out/src/"
# What a GCC build generates for libgcc2.c, reduced to what it reads for
# this target: the word is 32 bits, there is no C library to include.
printf '#include <stddef.h>\n#include <float.h>\nextern void abort(void) __attribute__((__noreturn__));\n' \
  > "$out/src/config/tsystem.h"
printf '#define HAVE_GETIPINFO 1\n' > "$out/src/config/auto-target.h"
printf '#define MIN_UNITS_PER_WORD 4\n' > "$out/src/config/tm.h"
: > "$out/src/config/tconfig.h"
: > "$out/src/config/coretypes.h"
printf '#ifdef __ARM_EABI__\n#include "bpabi-lib.h"\n#endif\n' > "$out/src/config/libgcc_tm.h"

log=$out/build.log
for r in "${asm_routines[@]}"; do
  "${cross}gcc" "${flags[@]}" -c -x assembler-with-cpp "-DL$r" "$out/src/lib1funcs.S" -o "$out/obj/$r.o" \
    2>>"$log" || { cat "$log" >&2; exit 1; }
done
compile_c() {
  "${cross}gcc" "${flags[@]}" "${c_flags[@]}" -nostdinc -isystem "$("${cross}gcc" -print-file-name=include)" \
    -I"$out/src/config" -I"$out/src" -c "$@" 2>>"$log" ||
    { cat "$log" >&2; exit 1; }
}
for r in "${c_routines[@]}"; do
  compile_c "-DL$r" "$out/src/libgcc2.c" -o "$out/obj/$r.o"
done
# The old ABI's compiler calls the half-precision conversions by their
# generic names. (The file is written for both ABIs, whose sources are the
# same.)
printf '%s\n' '#include "fp16.c"' \
  'unsigned short __truncsfhf2 (unsigned int) __attribute__ ((alias ("__gnu_f2h_ieee")));' \
  'unsigned int __extendhfsf2 (unsigned short) __attribute__ ((alias ("__gnu_h2f_ieee")));' \
  'unsigned short __truncdfhf2 (unsigned long long) __attribute__ ((alias ("__gnu_d2h_ieee")));' \
  > "$out/src/fp16-names.c"
[ "$abi" != oabi ] || other_sources=(fp16-names.c)
for c in "${other_sources[@]}"; do
  compile_c "$out/src/$c" -o "$out/obj/${c%.c}.o"
done
printf '%s\n' '.text' '.global __sync_synchronize' '.type __sync_synchronize, %function' \
  '__sync_synchronize:' 'bx lr' '.size __sync_synchronize, . - __sync_synchronize' \
  '.section .note.GNU-stack,"",%progbits' > "$out/src/sync_synchronize.S"
"${cross}gcc" "${flags[@]}" -c "$out/src/sync_synchronize.S" -o "$out/obj/_sync_synchronize.o" 2>>"$log" ||
  { cat "$log" >&2; exit 1; }
(cd "$out/obj" && "${cross}ar" rcs ../libgcc.a ./*.o)
mkdir "$out/obj-eh"
for c in unwind-arm.c pr-support.c unwind-c.c; do
  compile_c -fexceptions "$out/src/$c" -o "$out/obj-eh/${c%.c}.o"
done
"${cross}gcc" "${flags[@]}" -I"$out/src" -c "$out/src/libunwind.S" -o "$out/obj-eh/libunwind.o" 2>>"$log" ||
  { cat "$log" >&2; exit 1; }
(cd "$out/obj-eh" && "${cross}ar" rcs ../libgcc_eh.a ./*.o)
echo "$gcc_tarball $gcc_sha256" > "$out/.source"
echo "$stamp" > "$out/.built-from"
