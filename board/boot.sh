#!/usr/bin/env bash
# Boots a kernel of build.sh on the test board (qemu.sh's emulator, named by
# $CPUCTRL_BOARD_QEMU: the Versatile/PB with the handheld's clock block at
# 0xC0000000) with one program as init, and reports what the program did:
#   boot.sh [--no-mem] [--init WINDOW] [--final WINDOW] [--log LOG]
#           [--upll-stuck] [--boots N] [--gdb ENDPOINT] KERNEL PROGRAM [ARGUMENT...]
# The clock block starts from the registers in the file WINDOW (as
# "simchip save" writes them; all zero without --init), writes them to
# --final's file when the emulator exits, logs every access to LOG, and
# with --upll-stuck its UPLL never settles (see qemu/cpuctrl_clock.c).
# The initramfs holds /dev/console, /dev/null, /dev/urandom, /dev/mem (the
# kernel's own physical memory device, 1,1; left out with --no-mem) and
# PROGRAM as /NAME. The arguments go to it through the kernel command
# line, so each must be one word. What the program wrote to its console
# (descriptors 0 to 2) goes to standard output as the serial line carried
# it; the exit status is the program's, or 128 + the signal that ended it,
# taken from the kernel's "Attempted to kill init!" panic. A boot that
# does not get there within BOOT_SECONDS (default 60) exits 124; one that
# the emulator refuses or fails (a missing or wrong --init file, a --log or
# --final that cannot be written) exits 125, with the emulator's own words.
#
# With --boots N the board is not switched off when the program ends: the
# kernel's panic reboots it (a system reset, as a watchdog's), and the
# program runs again, N times in all; what each run wrote is printed, and
# the status is the last run's.
#
# With --gdb the board waits, before its first instruction, for gdb on the
# emulator's gdb stub at ENDPOINT (qemu's -gdb: tcp::PORT, or
# unix:PATH,server), and only BOOT_SECONDS, when set, limits the boot: in
# gdb-multiarch, "target remote :PORT", "symbol-file PROGRAM", a breakpoint
# in the program, "continue".
set -euo pipefail
mem=1
clock=()
boots=1
final=""
gdb=()
while [ $# -gt 0 ]; do
  case $1 in
    --no-mem) mem= ; shift ;;
    --init | --final | --log)
      [ $# -ge 2 ] || break
      path=$(realpath -m -- "$2")
      [ "$1" != --final ] || final=$path
      clock+=(-global "cpuctrl-clock.${1#--}=$path")
      shift 2 ;;
    --boots)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || break
      boots=$2
      shift 2 ;;
    --upll-stuck) clock+=(-global cpuctrl-clock.upll-stuck=on); shift ;;
    --gdb)
      [ -n "${2:-}" ] || break
      gdb=(-gdb "$2" -S)
      shift 2 ;;
    *) break ;;
  esac
done
if [ $# -lt 2 ]; then
  echo "usage: boot.sh [--no-mem] [--init WINDOW] [--final WINDOW] [--log LOG] [--upll-stuck] [--boots N]" \
    "[--gdb ENDPOINT]" \
    "KERNEL PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
if [ ! -x "${CPUCTRL_BOARD_QEMU:-}" ]; then
  echo "boot.sh: CPUCTRL_BOARD_QEMU names no emulator (board/qemu.sh builds it)" >&2
  exit 2
fi
kernel=$1
program=$2
shift 2
name=$(basename "$program")
for arg in "$@"; do
  case $arg in
    "" | *[[:space:]]*) echo "boot.sh: an argument must be one word: '$arg'" >&2; exit 2 ;;
  esac
done

case $name in
  *[!A-Za-z0-9._+-]*) echo "boot.sh: the program's name must be a plain file name: '$name'" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program goes in under its own name from a copy whose path has no
# space, which the initramfs list could not hold.
cp -- "$program" "$work/program"
{
  echo "dir /dev 0755 0 0"
  echo "nod /dev/console 0600 0 0 c 5 1"
  echo "nod /dev/null 0666 0 0 c 1 3"
  echo "nod /dev/urandom 0444 0 0 c 1 9"
  [ -z "$mem" ] || echo "nod /dev/mem 0600 0 0 c 1 1"
  echo "file /$name $work/program 0755 0 0"
} > "$work/list"
"$kernel/gen_init_cpio" "$work/list" > "$work/initramfs"
[ -z "$final" ] || rm -f -- "$final"

# The panic reboots at once; -no-reboot turns that into qemu's exit, and
# with more than one boot the console is watched for the last panic.
panic='Kernel panic - not syncing: Attempted to kill init! exitcode=0x'
reboot=(-no-reboot)
[ "$boots" -eq 1 ] || reboot=()
qemu=0
seconds=${BOOT_SECONDS:-60}
[ ${#gdb[@]} -eq 0 ] || seconds=${BOOT_SECONDS:-0}
QEMU_AUDIO_DRV=none timeout "$seconds" "$CPUCTRL_BOARD_QEMU" -M cpuctrl-board -m 32 "${clock[@]}" "${gdb[@]}" \
  -kernel "$kernel/zImage" -dtb "$kernel/versatile-pb.dtb" -initrd "$work/initramfs" \
  -append "console=ttyAMA0 loglevel=1 panic=-1 rdinit=/$name -- $*" \
  -display none -monitor none -serial "file:$work/console" "${reboot[@]}" >"$work/qemu.log" 2>&1 &
qemu_pid=$!
if [ "$boots" -gt 1 ]; then
  while kill -0 "$qemu_pid" 2>/dev/null &&
        [ "$(grep -o "${panic}[0-9a-f]*" "$work/console" 2>/dev/null | wc -l)" -lt "$boots" ]; do
    sleep 0.1
  done
  # The last run has ended: the board is switched off as -no-reboot would.
  pkill -TERM -P "$qemu_pid" 2>/dev/null || true
fi
wait "$qemu_pid" || qemu=$?

console=$(cat "$work/console" 2>/dev/null || true)
ended=$({ grep -o "${panic}[0-9a-f]*" <<<"$console" || true; } | wc -l)
if [ "$ended" -lt "$boots" ]; then
  if [ "$qemu" -eq 124 ]; then
    echo "boot.sh: $name did not end within $seconds s; the console showed:" >&2
    echo "$console" >&2
    exit 124
  fi
  echo "boot.sh: the emulator ended with status $qemu before $name had ended; it said:" >&2
  cat "$work/qemu.log" >&2
  exit 125
fi
if [ -n "$final" ] && [ ! -f "$final" ]; then
  echo "boot.sh: the emulator wrote no $final; it said:" >&2
  cat "$work/qemu.log" >&2
  exit 125
fi
# Each run's output: the text before its panic, after what the kernel
# printed of the panic before it (the rest of its line, and the stack dump
# that a panic prints: "CPU: ...", "Hardware name: ...", the backtrace and
# the exception stack).
dump='^(CPU: |Hardware name: |Backtrace:|Exception stack\(| |[0-9a-f]{4}:)'
rest=$console
for ((run = 1; run <= boots; run++)); do
  out=${rest%%"$panic"*}
  rest=${rest#*"$panic"}
  if [ "$run" -gt 1 ]; then
    out=${out#*$'\n'}
    while [[ $out =~ $dump ]]; do out=${out#*$'\n'}; done
  fi
  printf '%s' "$out"
done
code=$((0x$(sed -n "s/.*${panic}\([0-9a-f]*\).*/\1/p" <<<"$console" | sed -n "${boots}p")))
if ((code & 0x7f)); then
  exit $((128 + (code & 0x7f)))
fi
exit $(((code >> 8) & 0xff))
