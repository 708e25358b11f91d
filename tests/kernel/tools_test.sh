#!/usr/bin/env bash
# The real-kernel test's own tools, shown refusing what they must:
#   tools_test.sh DOWNLOADS
# - build.sh: the scratch of a build that was killed is swept; its cache
#   key changes with each configuration (the ABI's and the shared one),
#   the patches and the list of calls that answer ENOSYS, whose check
#   refuses a table with one more or one fewer; a cached kernel whose files fail its
#   SHA256SUMS is not used; an option that the kernel's configuration
#   lacks fails the build and is named;
# - qemu.sh: the board emulator's cache key changes with the board's patch,
#   the clock block's source, the library's register map and the chip's
#   power-on values;
# - boot.sh: without the board's emulator it refuses to boot; a program
#   that never ends is stopped after BOOT_SECONDS, and the boot ends with
#   status 124; the emulator's own failures (an init file that is not
#   there, a log or final window that cannot be written) end it at once
#   with status 125 and the emulator's words, as does an emulator that
#   writes no final window where a stale one lay; with --boots N the
#   status is the last run's; a program's path may hold a space, its own
#   name not;
# - regs_h.sh refuses a header without the register map;
# - abi_of.sh, which picks the kernel for scripts/sim --board: old ABI or
#   EABI, from the ELF header.
# build.sh runs from a copy of its folder, into kernel folders of its own;
# only the download cache (the kernel source, already there) is shared.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
downloads=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source/tests/install/check.sh"
. "$source/scripts/lib/abi.sh"

tree=$work/tree
mkdir -p "$tree/scripts/lib" "$tree/lib" "$tree/sim" "$tree/runtimes" "$work/kernels" "$work/bin"
cp -r "$source/board" "$tree/"
cp -r "$source/runtimes/linux" "$tree/runtimes/"
cp "$source/scripts/lib/fetch.sh" "$source/scripts/lib/regs_h.sh" "$tree/scripts/lib/"
cp "$source/lib/regs.hpp" "$tree/lib/"
cp "$source/sim/power_on.hpp" "$tree/sim/"
build=$tree/board/kernel/build.sh
key() { "$build" --key "$1" "$downloads" "$work/kernels" 2>/dev/null; }

oabi=$(key oabi)
check "the two ABIs' kernels have keys of their own" '[ "$oabi" != "$(key eabi)" ]'
for input in board/kernel/{oabi.config,kernel.config,absent-below-226.txt,absent_check.sh} \
             $(cd "$tree" && ls runtimes/linux/*/patches/*.patch); do
  cp "$tree/$input" "$work/saved"
  echo "# changed" >> "$tree/$input"
  check "a changed $input changes the key" '[ "$(key oabi)" != "$oabi" ]'
  cp "$work/saved" "$tree/$input"
done

# A cached kernel: taken as it stands while its files pass SHA256SUMS, and
# never once one fails (the build then starts, and here fails at once: the
# kernel source cannot be unpacked).
mkdir -p "$oabi"
for f in zImage versatile-pb.dtb gen_init_cpio; do echo "$f" > "$oabi/$f"; done
(cd "$oabi" && sha256sum zImage versatile-pb.dtb gen_init_cpio > SHA256SUMS)
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-deb"
chmod +x "$work/bin/dpkg-deb"
built() { PATH=$work/bin:$PATH "$build" oabi "$downloads" "$work/kernels" 2>/dev/null | tail -1; }
check "a cached kernel whose files pass SHA256SUMS is used" '[ "$(built)" = "$oabi" ]'
echo "damaged" > "$oabi/zImage"
# A build killed outright leaves its scratch folder: the next one sweeps
# those of processes that have gone, and leaves a live one's.
mkdir "$work/kernels/.build.999999999.left" "$work/kernels/.build.$$.live"
check "a cached kernel whose files fail SHA256SUMS is not" '[ "$(built)" != "$oabi" ]'
check "kernel scratch of processes that have gone is swept by a build, a live one's kept" \
  '[ ! -e "$work/kernels/.build.999999999.left" ] && [ -d "$work/kernels/.build.$$.live" ]'
rmdir "$work/kernels/.build.$$.live"

# The kernel's configuration must hold every option asked for.
echo "CONFIG_NO_SUCH_OPTION_IN_ANY_KERNEL=y" >> "$tree/board/kernel/kernel.config"
check "an option that the kernel lacks fails the build, named" \
  '! "$build" oabi "$downloads" "$work/kernels" >/dev/null 2>"$work/said" &&
   grep -q "lacks: CONFIG_NO_SUCH_OPTION_IN_ANY_KERNEL=y" "$work/said"'

# The calls that answer ENOSYS below the floor: a table of ours, with
# sys_ni_syscall where the list says, passes; one more or one fewer such
# entry, or another ABI's list, fails, named.
table() {
  { echo '.text'; echo '.global _start'; echo '_start:'; echo 'sys_ni_syscall: bx lr'; echo 'getpid: bx lr'
    echo 'sys_call_table:'
    for ((n = 0; n < 226; n++)); do
      if grep -qE "^$n (oabi|both) " "$source/board/kernel/absent-below-226.txt" && [ "$n" != "${1:-}" ] ||
         [ "$n" = "${2:-}" ]; then
        echo '.word sys_ni_syscall'
      else
        echo '.word getpid'
      fi
    done; } > "$work/table.S"
  arm-linux-gnueabi-gcc -nostdlib -static "$work/table.S" -o "$work/table"
}
absent_check() { "$tree/board/kernel/absent_check.sh" "$work/table" "$1" "$tree/board/kernel/absent-below-226.txt" 226; }
table
check "the calls below 226 that answer ENOSYS: the listed ones pass" 'absent_check oabi 2>"$work/said"'
check "... and another ABI's list does not" '! absent_check eabi 2>"$work/said"'
table 51
check "... nor a kernel that has one of them (51, acct)" \
  '! absent_check oabi 2>"$work/said" && grep -qx "< 51" "$work/said"'
table "" 20
check "... nor a kernel that lacks one more (20, getpid)" \
  '! absent_check oabi 2>"$work/said" && grep -qx "> 20" "$work/said"'

# The emulator is built again when what it is built from changes.
qemu_key() { "$tree/board/qemu.sh" --key "$downloads" "$work/kernels" 2>/dev/null; }
# shellcheck disable=SC2034 # read by a check's condition
before=$(qemu_key)
for changed in $(cd "$tree" && ls board/qemu/*/patches/*.patch) board/qemu/cpuctrl_clock.c lib/regs.hpp sim/power_on.hpp; do
  cp "$tree/$changed" "$work/kept"
  echo "// changed" >> "$tree/$changed"
  check "the emulator's key changes with $changed" '[ -n "$before" ] && [ "$(qemu_key)" != "$before" ]'
  cp "$work/kept" "$tree/$changed"
done
check "... and is the same again without the change" '[ "$(qemu_key)" = "$before" ]'
# The register map for C is the library's, or nothing is made of it.
echo "constexpr int NOT_A_REGISTER = 1;" > "$work/no-map.hpp"
check "regs_h.sh refuses a header without the register map, naming it" \
  '! "$source/scripts/lib/regs_h.sh" "$work/no-map.hpp" >/dev/null 2>"$work/said" && grep -q "no register map" "$work/said"'

# A program that never ends, as init: "b ." at its entry.
printf '.globl _start\n_start: b _start\n' > "$work/forever.S"
abi_gcc oabi -nostdlib -static "$work/forever.S" -o "$work/forever"
kernel=$("$source/board/kernel/build.sh" oabi "$downloads" 2>/dev/null | tail -1)
ended=0
CPUCTRL_BOARD_QEMU="" "$source/board/boot.sh" "$kernel" "$work/forever" >/dev/null 2>"$work/said" || ended=$?
check "without the board's emulator, boot.sh refuses to boot" \
  '[ "$ended" -eq 2 ] && grep -q "names no emulator" "$work/said"'
# An emulator of our own that writes, for each boot, the panic of a
# program ending with the next of STATUSES, and no final window: a stale
# --final file is not taken for the board's (status 125), and with
# --boots N the status is the last run's.
fake=$work/fake-qemu
cat > "$fake" <<'FAKE'
#!/bin/sh
while [ $# -gt 0 ]; do
  case $1 in -serial) console=${2#file:}; shift ;; esac
  shift
done
for status in $STATUSES; do
  printf 'run\nKernel panic - not syncing: Attempted to kill init! exitcode=0x%08x\n' $((status << 8)) >> "$console"
done
FAKE
chmod +x "$fake"
echo "stale" > "$work/stale-final"
ended=0
STATUSES=2 CPUCTRL_BOARD_QEMU=$fake "$source/board/boot.sh" --final "$work/stale-final" "$kernel" "$work/forever" \
  >/dev/null 2>"$work/said" || ended=$?
check "an emulator that writes no final window, a stale one in its place: status 125, the file gone" \
  '[ "$ended" -eq 125 ] && grep -q "wrote no" "$work/said" && [ ! -e "$work/stale-final" ]'
ended=0
STATUSES="43 44 8" CPUCTRL_BOARD_QEMU=$fake "$source/board/boot.sh" --boots 3 "$kernel" "$work/forever" \
  >"$work/runs" 2>&1 || ended=$?
check "with --boots 3, each run's output and the last run's status" \
  '[ "$ended" -eq 8 ] && [ "$(grep -c "^run" "$work/runs")" = 3 ]'

CPUCTRL_BOARD_QEMU=$("$source/board/qemu.sh" "$downloads" 2>/dev/null | tail -1)/qemu-system-arm
export CPUCTRL_BOARD_QEMU
# shellcheck disable=SC2034 # read by a check's condition
start=$(date +%s)
ended=0
BOOT_SECONDS=5 "$source/board/boot.sh" "$kernel" "$work/forever" >/dev/null 2>&1 || ended=$?
check "a program that never ends is stopped after BOOT_SECONDS, with status 124" \
  '[ "$ended" -eq 124 ] && [ $(($(date +%s) - start)) -lt 30 ]'

# The kernel for a program: its ABI, read from its ELF header.
abi_gcc eabi -nostdlib -static "$work/forever.S" -o "$work/forever-eabi"
check "abi_of: the old-ABI program is oabi, the EABI one eabi, and a host program is refused" \
  '[ "$("$source/scripts/lib/abi_of.sh" "$work/forever")" = oabi ] &&
   [ "$("$source/scripts/lib/abi_of.sh" "$work/forever-eabi")" = eabi ] &&
   ! "$source/scripts/lib/abi_of.sh" /bin/sh 2>/dev/null'

# The emulator's own failures are its, not a time-out: at once, with its
# words.
printf '.globl _start\n_start: mov r0, #3\n swi 0x900001\n' > "$work/exit3.S"
mkdir "$work/with space"
abi_gcc oabi -nostdlib -static "$work/exit3.S" -o "$work/with space/exit3"
boot() { ended=0; BOOT_SECONDS=60 "$source/board/boot.sh" "$@" >"$work/out" 2>"$work/said" || ended=$?; }
boot --init "$work/no-such-window" "$kernel" "$work/with space/exit3"
check "an init file that is not there: status 125 and the emulator's words" \
  '[ "$ended" -eq 125 ] && grep -q "no-such-window" "$work/said"'
boot --log "$work/no-such-folder/log" "$kernel" "$work/with space/exit3"
check "a log that cannot be written: status 125 and the emulator's words" \
  '[ "$ended" -eq 125 ] && grep -q "cannot write .*no-such-folder/log" "$work/said"'
boot --final "$work/no-such-folder/final" "$kernel" "$work/with space/exit3"
check "a final window that cannot be written: status 125, not the program's" \
  '[ "$ended" -eq 125 ] && grep -q "wrote no .*no-such-folder/final" "$work/said"'
cp "$work/with space/exit3" "$work/with space/exit 3"
boot "$kernel" "$work/with space/exit 3"
check "a program whose own name holds a space is refused (it becomes init by that name)" \
  '[ "$ended" -eq 2 ] && grep -q "must be a plain file name" "$work/said"'
boot --final "$work/with space/final, too" "$kernel" "$work/with space/exit3"
check "a program and a final window whose paths hold a space and a comma" \
  '[ "$ended" -eq 3 ] && [ "$(stat -c %s "$work/with space/final, too")" -eq 65536 ]'

# The board's gdb stub: the boot waits for gdb, which stops the program at
# a breakpoint (a hardware one: the program's pages are not there before
# it runs) and lets it go on to its end.
printf '.globl _start\n_start: mov r0, #5\nstop: swi 0x900001\n' > "$work/exit5.S"
abi_gcc oabi -nostdlib -static "$work/exit5.S" -o "$work/exit5"
(boot --gdb "unix:$work/board.socket,server" "$kernel" "$work/exit5"; echo "$ended" >"$work/gdb-ended") &
for _ in $(seq 300); do [ -S "$work/board.socket" ] && break; sleep 0.1; done
timeout 120 gdb-multiarch -batch -ex "target remote $work/board.socket" -ex "symbol-file $work/exit5" \
  -ex "hbreak stop" -ex continue -ex "delete" -ex continue >"$work/gdb.out" 2>&1 || true
wait
check "with --gdb the board waits for gdb, which stops the program at a breakpoint, and it then ends" \
  'grep -q "^Breakpoint 1, .* in stop ()" "$work/gdb.out" &&
   [ "$(cat "$work/gdb-ended")" -eq 5 ] || { cat "$work/gdb.out"; false; }'
exit $status
