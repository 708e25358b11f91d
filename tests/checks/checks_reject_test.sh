#!/usr/bin/env bash
# Every check of the suite, fed known-bad fixtures built here from
# fixtures/: each must fail and name the fault, so that none can quietly
# stop checking.
#   checks_reject_test.sh HOST_LIBRARY
# HOST_LIBRARY is the host build's libcpuctrl.a, for the exports check.
set -euo pipefail
checks=$(cd "$(dirname "$0")" && pwd)
fixtures=$checks/fixtures
source=$(cd "$checks/../.." && pwd)
. "$source/scripts/lib/abi.sh"
library=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# rejects WHAT PHRASE COMMAND...: COMMAND fails and says PHRASE.
rejects() {
  local what=$1 phrase=$2 out status=0
  shift 2
  out=$("$@" 2>&1) || status=$?
  if [ "$status" -ne 0 ] && grep -qF -- "$phrase" <<<"$out"; then
    echo "ok: rejects $what"
    passed=$((passed + 1))
  else
    echo "FAILED: $what: status $status, and not \"$phrase\" in:"
    sed 's/^/  /' <<<"$out"
    failed=$((failed + 1))
  fi
}
# accepts WHAT COMMAND...: the good case passes, so that a rejection above
# is the fixture's fault and not the check's set-up.
accepts() {
  local what=$1 out
  shift
  if out=$("$@" 2>&1); then
    echo "ok: accepts $what"
    passed=$((passed + 1))
  else
    echo "FAILED: $what is rejected:"
    sed 's/^/  /' <<<"$out"
    failed=$((failed + 1))
  fi
}

# rejects and accepts themselves: a command that passes is no rejection, one
# that fails or says the wrong thing is no acceptance or rejection.
(passed=0 failed=0
 rejects "a passing command" "anything" true >/dev/null
 rejects "a failing command that says something else" "the phrase" sh -c 'echo other; exit 1' >/dev/null
 accepts "a failing command" false >/dev/null
 [ "$failed" -eq 3 ] && [ "$passed" -eq 0 ]) || {
  echo "FAILED: rejects() or accepts() lets a wrong result pass"
  failed=$((failed + 1))
}

# build NAME ABI [FLAGS...]: fixtures/NAME.S or .c as an object, old ABI or EABI.
build() {
  local name=$1 abi=$2 src
  shift 2
  src=$(ls "$fixtures/$name".[Sc])
  abi_describe "$abi"
  arm-linux-gnueabi-gcc "${abi_flags[@]}" -O1 -c "$@" "$src" -o "$work/$name-$abi.o"
  echo "$work/$name-$abi.o"
}

kernel_abi=$source/checks/kernel_abi_check.sh
accepts "an old-ABI object as old ABI" "$kernel_abi" oabi "$(build plain oabi)"
rejects "an ABI by a name that is no ABI's" "is no ABI of the handheld's" "$kernel_abi" old "$(build plain oabi)"
rejects "an EABI object as old ABI" "ELF EABI version 5, not 0" "$kernel_abi" oabi "$(build plain eabi)"
rejects "an old-ABI object as EABI" "ELF EABI version 0, not 5" "$kernel_abi" eabi "$(build plain oabi)"
rejects "svc 0 in the old ABI" "system calls without an old-ABI number" "$kernel_abi" oabi "$(build svc0 oabi)"
# program NAME: fixtures/NAME.S as an old-ABI program of its own.
program() {
  abi_gcc oabi -nostdlib -static "$fixtures/$1.S" -o "$work/$1"
  echo "$work/$1"
}
rejects "a program's call that Linux 2.4 lacks" "call 250" "$kernel_abi" oabi "$(program late_call)"
rejects "a program's call above 2.4's last, 225, without a fallback" "call 229" "$kernel_abi" oabi \
  "$(program late_call_after_225)"
accepts "a program's late call with a fallback" "$kernel_abi" oabi "$(program late_call_with_fallback)"
rejects "a cancellation point that Linux 2.4 lacks, by its noted number" "call 336" "$kernel_abi" oabi \
  "$(program late_cancellation_point)"
for abi in oabi eabi; do
  rejects "mvn rN, #0xf000 ($abi)" "uses the kernel's user-helper page" "$kernel_abi" "$abi" "$(build helper_mvn $abi)"
  rejects "a helper address as a literal ($abi)" "uses the kernel's user-helper page" \
    "$kernel_abi" "$abi" "$(build helper_literal $abi)"
  accepts "a call of __aeabi_read_tp ($abi)" "$kernel_abi" "$abi" "$(build read_tp $abi)"
  rejects "an __aeabi_read_tp of the helper page's ($abi)" "defines an __aeabi_read_tp that does not read r9" \
    "$kernel_abi" "$abi" "$(build defines_read_tp $abi)"
  accepts "the SDK's __aeabi_read_tp, from r9 ($abi)" "$kernel_abi" "$abi" "$(build defines_read_tp_r9 $abi)"
  # r9 is the thread pointer: code built without -ffixed-r9 may not use it.
  abi_describe "$abi"
  arm-linux-gnueabi-gcc -mabi="$abi_mabi" "${abi_core_flags[@]}" -O1 -c "$fixtures/uses_r9.c" -o "$work/uses_r9-$abi.o"
  rejects "code built without -ffixed-r9 ($abi)" "mix: ldr r9, [r0]" "$kernel_abi" "$abi" "$work/uses_r9-$abi.o"
  accepts "... but for the tools' C library, which has no thread pointer ($abi)" "$kernel_abi" --no-thread-pointer \
    "$abi" "$work/uses_r9-$abi.o"
  accepts "the same code built with -ffixed-r9 ($abi)" "$kernel_abi" "$abi" "$(build uses_r9 $abi)"
  # Each way an instruction writes r9, in a function of a program's own.
  for write in "mov r9, r0" "add r9, r0, #1" "ldr r9, [r0]" "pop {r4, r9, pc}" "ldmia r0, {r1, r9}" \
               "ldr r0, [r9], #4" "ldr r0, [r9, #4]!" "umull r9, r0, r1, r2" "umull r0, r9, r1, r2"; do
    printf '\t.text\n\t.global f\n\t.type f, %%function\nf:\t%s\n\tbx lr\n' "$write" > "$work/r9.S"
    abi_gcc "$abi" -c "$work/r9.S" -o "$work/r9-$abi.o"
    rejects "$write, a write of r9 ($abi)" "f: " "$kernel_abi" "$abi" "$work/r9-$abi.o"
  done
  rejects "__arm_set_tls ($abi)" "__arm_set_tls" "$kernel_abi" "$abi" "$(build set_tls $abi)"
  rejects "a stack guard ($abi)" "__stack_chk_guard" \
    "$kernel_abi" "$abi" "$(build stack_guard $abi -fstack-protector-all)"
  accepts "/dev/urandom named ($abi)" "$kernel_abi" "$abi" "$(build reads_urandom $abi)"
  accepts "a stack guard that the C library sets up ($abi)" "$kernel_abi" "$abi" "$(build guard_set_up $abi)"
  arm-linux-gnueabi-strip -o "$work/stripped-$abi.o" "$(build plain $abi)"
  rejects "a file without symbols ($abi)" "has no symbol table" "$kernel_abi" "$abi" "$work/stripped-$abi.o"
done

armv4t=$source/checks/armv4t_check.sh
accepts "ARMv4T code" "$armv4t" "$(build plain eabi)"
accepts "the compiler's trap" "$armv4t" "$(build trap eabi)"
rejects "clz" "clz" "$armv4t" "$(build clz eabi)"
rejects "ldrd" "ldrd" "$armv4t" "$(build ldrd eabi)"
rejects "the thread register" "cr13, cr0, {3}" "$armv4t" "$(build tls_register eabi)"
rejects "v5TE build attributes" "build attributes name v5TE" "$armv4t" "$(build v5te_attributes eabi)"
rejects "a v6 media instruction" "uadd8" "$armv4t" "$(build uadd8 eabi)"
rejects "bxj" "bxj" "$armv4t" "$(build bxj eabi)"
rejects "FP build attributes" "Tag_FP_arch: VFPv2" "$armv4t" "$(build fp_attributes eabi)"
rejects "Thumb-2 build attributes" "Tag_THUMB_ISA_use: Thumb-2" "$armv4t" "$(build thumb2_attributes eabi)"
rejects "a Thumb-2 load in Thumb code" "ldr.w" "$armv4t" "$(build thumb2_load eabi)"
accepts "Thumb-1 code" "$armv4t" "$(build thumb1 eabi)"
# Defined encodings whose result ARMv4T leaves unpredictable.
accepts "writeback and multiplies as ARMv4T defines them" "$armv4t" "$(build writeback_defined eabi)"
for fixture in "load_writeback_base ldr	r0, [r0], #4" "ldm_writeback_base ldm	r0!, {r0, r1}" \
               "mul_same_register mul	r0, r0, r1" "writeback_base_is_offset ldrh	r2, [r1, r1]!" \
               "long_multiply_rdhi_rm umull	r0, r1, r1, r2" "stm_writeback_base_not_first stmia	r1!, {r0, r1}"; do
  rejects "${fixture#* }" "${fixture#* }   (UNPREDICTABLE on ARMv4T)" "$armv4t" "$(build "${fixture%% *}" eabi 2>/dev/null)"
done
for abi in oabi eabi; do
  rejects "VFP code ($abi)" "vmla.f64" "$armv4t" "$(build vfp $abi -mfpu=vfp -mfloat-abi=softfp)"
done

exports=$checks/exports_check.sh
header=$source/lib/cpuctrl.h
accepts "the library" "$exports" nm "$library" "$header"
cp "$library" "$work/extra.a"
cc -c "$fixtures/extra_global.c" -o "$work/extra_global.o"
ar rs "$work/extra.a" "$work/extra_global.o" 2>/dev/null
rejects "an extra global symbol" "cpuctrl_scratch" "$exports" nm "$work/extra.a" "$header"
cp "$library" "$work/missing.a"
ar d "$work/missing.a" window.cpp.o
rejects "a missing function of the header" "cpuctrl_init" "$exports" nm "$work/missing.a" "$header"

imports=$source/checks/imports_check.sh
arm-linux-gnueabi-ar rcs "$work/printf.a" "$(build calls_printf eabi)"
rejects "a call outside the allowed list" "printf" \
  "$imports" arm-linux-gnueabi-nm "$work/printf.a" "$source/checks/device-library-imports.txt"

# What libstdc++'s configure chose: no threads, no thread-local storage,
# the clock_gettime or futex system call, or a steady_clock that is not
# monotonic.
cxx_config=$source/checks/cxx_config_check.sh
accepts "the C++ library's configuration" "$cxx_config" "$fixtures/cxx_config.h"
for wanted in _GLIBCXX_HAS_GTHREADS _GLIBCXX_HAVE_TLS; do
  sed "s|^#define $wanted 1|/* #undef $wanted */|" "$fixtures/cxx_config.h" > "$work/without.h"
  rejects "a C++ library without $wanted" "configure left out $wanted" "$cxx_config" "$work/without.h"
done
for unwanted in _GLIBCXX_USE_CLOCK_GETTIME_SYSCALL _GLIBCXX_HAVE_LINUX_FUTEX; do
  sed "s|^/\* #undef $unwanted \*/|#define $unwanted 1|" "$fixtures/cxx_config.h" > "$work/with.h"
  rejects "a C++ library with $unwanted" "configure chose $unwanted" "$cxx_config" "$work/with.h"
done
grep -v _GLIBCXX_USE_CLOCK_MONOTONIC "$fixtures/cxx_config.h" > "$work/not-steady.h"
rejects "a C++ library whose steady_clock is not monotonic" "configure left out _GLIBCXX_USE_CLOCK_MONOTONIC" \
  "$cxx_config" "$work/not-steady.h"

# The documentation, one character away from its example files.
docs=$checks/doc_examples_check.sh
mkdir -p "$work/docs"
cp -r "$source/README.md" "$source/man" "$source/examples" "$work/"
cp "$source/docs/sdk.md" "$work/docs/"
accepts "the documentation as it stands" "$docs" "$work/README.md" "$work/man/cpuctrl.3" "$work/examples" \
  "$work/docs/sdk.md"
sed -i 's|set_FCLK(200);  /\* CPU clock|set_FCLK(201);  /* CPU clock|' "$work/README.md"
rejects "a README example one character off" "README.md: an example that is no file of" \
  "$docs" "$work/README.md" "$source/man/cpuctrl.3" "$work/examples"
sed -i 's|set_FCLK(200);  /\* CPU clock|set_FCLK(201);  /* CPU clock|' "$work/man/cpuctrl.3"
rejects "a manual example one character off" "cpuctrl.3: an example that is no file of" \
  "$docs" "$source/README.md" "$work/man/cpuctrl.3" "$work/examples"
sed -i 's|return a.hz > b.hz;|return a.hz < b.hz;|' "$work/docs/sdk.md"
rejects "the SDK manual's C++ example one character off" "sdk.md: an example that is no file of" \
  "$docs" "$source/README.md" "$source/man/cpuctrl.3" "$work/examples" "$work/docs/sdk.md"

# The tree's layout: the project as it stands, and a script of a product
# that runs a test's helper (fixtures/layout/, where a README may speak of
# the tests).
layout=$source/checks/layout_check.sh
accepts "the project's tree" "$layout" "$source"
rejects "a product's script that runs a test's file" "scripts/bad.sh:3:" "$layout" "$fixtures/layout"
rejects "a product's script that names a test's folder at the end of a line" "scripts/ends.sh:3:" \
  "$layout" "$fixtures/layout"

# The lint's list of the shell: files named *.sh, and those whose #! line
# runs a shell, through env too; no other script and no text.
shell=$source/scripts/lib/shell_files.sh
mkdir -p "$work/shell"
printf 'echo named\n' > "$work/shell/named.sh"
printf '#!/usr/bin/env bash\necho\n' > "$work/shell/env-bash"
printf '#!/bin/sh\necho\n' > "$work/shell/sh"
printf '#!/bin/bash\necho\n' > "$work/shell/bash"
printf '#!/usr/bin/env python3\nprint()\n' > "$work/shell/python"
printf 'a text that says bash\n' > "$work/shell/text"
# shellcheck disable=SC2034 # read by the check below
listed=$(cd "$work/shell" && "$shell" named.sh env-bash sh bash python text | tr '\0' ' ')
if [ "$listed" = "named.sh env-bash sh bash " ]; then
  echo "ok: the lint's list takes *.sh and the shells' #! lines, env's too, and nothing else"
  passed=$((passed + 1))
else
  echo "FAILED: the lint's list of shell files is '$listed'"
  failed=$((failed + 1))
fi

echo "checks_reject: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
