#!/usr/bin/env bash
# Boots a kernel of build.sh on the test board (qemu.sh's emulator, named by
# $CPUCTRL_BOARD_QEMU: the Versatile/PB with the handheld's clock block at
# 0xC0000000) with one program as init, and reports what the program did:
#   boot.sh [--no-mem] [--init WINDOW] [--final WINDOW] [--log LOG]
#           [--upll-stuck] KERNEL PROGRAM [ARGUMENT...]
# The clock block starts from the registers in the file WINDOW (as
# "simchip save" writes them; all zero without --init), writes them to
# --final's file when the emulator exits, logs every access to LOG, and
# with --upll-stuck its UPLL never settles (see board/cpuctrl_clock.c).
# The initramfs holds /dev/console, /dev/mem (the kernel's own physical
# memory device, 1,1; left out with --no-mem) and PROGRAM as /NAME. The
# arguments go to it through the kernel command line, so each must be one
# word. What the program wrote to its console (descriptors 0 to 2) goes to
# standard output as the serial line carried it; the exit status is the
# program's, or 128 + the signal that ended it, taken from the kernel's
# "Attempted to kill init!" panic. A boot that does not get there within
# BOOT_SECONDS (default 60) exits 124.
set -euo pipefail
mem=1
clock=()
while [ $# -gt 0 ]; do
  case $1 in
    --no-mem) mem= ; shift ;;
    --init | --final | --log)
      [ $# -ge 2 ] || break
      clock+=(-global "cpuctrl-clock.${1#--}=$(realpath -m "$2")")
      shift 2 ;;
    --upll-stuck) clock+=(-global cpuctrl-clock.upll-stuck=on); shift ;;
    *) break ;;
  esac
done
if [ $# -lt 2 ]; then
  echo "usage: boot.sh [--no-mem] [--init WINDOW] [--final WINDOW] [--log LOG] [--upll-stuck] KERNEL PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
if [ ! -x "${CPUCTRL_BOARD_QEMU:-}" ]; then
  echo "boot.sh: CPUCTRL_BOARD_QEMU names no emulator (tests/kernel/qemu.sh builds it)" >&2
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo "dir /dev 0755 0 0"
  echo "nod /dev/console 0600 0 0 c 5 1"
  [ -z "$mem" ] || echo "nod /dev/mem 0600 0 0 c 1 1"
  echo "file /$name $program 0755 0 0"
} > "$work/list"
"$kernel/gen_init_cpio" "$work/list" > "$work/initramfs"

# The panic reboots at once, and -no-reboot turns that into qemu's exit.
QEMU_AUDIO_DRV=none timeout "${BOOT_SECONDS:-60}" "$CPUCTRL_BOARD_QEMU" -M cpuctrl-board -m 32 "${clock[@]}" \
  -kernel "$kernel/zImage" -dtb "$kernel/versatile-pb.dtb" -initrd "$work/initramfs" \
  -append "console=ttyAMA0 loglevel=1 panic=-1 rdinit=/$name -- $*" \
  -display none -monitor none -serial "file:$work/console" -no-reboot >"$work/qemu.log" 2>&1 || true

panic='Kernel panic - not syncing: Attempted to kill init! exitcode=0x'
console=$(cat "$work/console" 2>/dev/null || true)
if [[ $console != *"$panic"* ]]; then
  echo "boot.sh: $name did not end within ${BOOT_SECONDS:-60} s; the console showed:" >&2
  echo "$console" >&2
  exit 124
fi
printf '%s' "${console%%"$panic"*}"
code=$((0x$(sed -n "s/.*${panic}\([0-9a-f]*\).*/\1/p" "$work/console" | head -1)))
if ((code & 0x7f)); then
  exit $((128 + (code & 0x7f)))
fi
exit $(((code >> 8) & 0xff))
