#!/usr/bin/env bash
# Builds the emulator of the board that the real-kernel test boots: qemu's
# ARM system emulator with the series of qemu/ (the Versatile/PB with the
# handheld's clock block at 0xC0000000, "-M cpuctrl-board") and the clock
# block itself, qemu/cpuctrl_clock.c, on the register map of lib/regs.hpp:
#   qemu.sh [--key] DOWNLOADS [CACHE]
# prints the folder that holds qemu-system-arm (with --key, only the folder
# it would be; it then fetches nothing; with --source, only the path of
# qemu's checked tarball, which bench/c_library.sh builds qemu's
# instruction-count plugin from). The source is pinned in qemu/source.sh
# and kept in DOWNLOADS; apt is asked for it only when it is not there. The emulator is built for ARM only, with the
# board's devices alone and no optional feature, and is kept in CACHE
# (default DOWNLOADS/kernel, with the kernels), keyed by the tarball, the
# series, the device, the register map, the chip's power-on values, this
# script and the compiler, and checked by its SHA-256 before use.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/lib/fetch.sh"
. "$here/qemu/source.sh"

key_only=""
source_only=""
case ${1:-} in
  --key) key_only=1; shift ;;
  --source) source_only=1; shift ;;
esac
if [ $# -lt 1 ]; then
  echo "usage: qemu.sh [--key | --source] DOWNLOADS [CACHE]" >&2
  exit 2
fi
downloads=$1
cache=${2:-$downloads/kernel}
board=$here/qemu
regs=$here/../lib/regs.hpp
power_on=$here/../sim/power_on.hpp
# --source: only the checked tarball, whose path is printed.
if [ -n "$source_only" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  apt_private "$work/apt"
  fetch_qemu "$downloads"
  echo "$downloads/$qemu_tarball"
  exit 0
fi

configure_options=(--target-list=arm-softmmu --without-default-features --without-default-devices
                   --disable-werror --disable-docs --disable-tools --disable-install-blobs --enable-fdt=system)
key=$({ echo "$qemu_sha256 ${configure_options[*]}"; cat "$qemu_series"/*.patch "$board/cpuctrl_clock.c" "$regs" "$power_on" "$0" "$here/../scripts/lib/regs_h.sh"
        cc --version | head -1; } | sha256sum | cut -c1-16)
out=$cache/qemu-$key
if [ -n "$key_only" ]; then
  echo "$out"
  exit 0
fi
mkdir -p "$cache" 2>/dev/null || true
# One build at a time: a second waits, then finds it built.
if kept_or_locked "$out"; then
  echo "$out"
  exit 0
fi
echo "qemu: building the board's emulator from $qemu_tarball (about 4 CPU-minutes)" >&2

sweep_scratch "$cache" build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
apt_private "$work/apt"
fetch_qemu "$downloads"
src=$work/src
mkdir "$src"
qemu_unpack "$downloads" "$src"
qemu_patch "$src"
cp "$board/cpuctrl_clock.c" "$src/hw/misc/"
# The register map, for C: each of the library's named offsets and bits.
"$here/../scripts/lib/regs_h.sh" "$regs" > "$src/hw/misc/cpuctrl_regs.h"
# The chip's power-on values, as the simulated chip seeds its image: each
# {REGISTER, VALUE} line of the table.
sed -nE 's/^ *(\{[A-Z0-9_]+, (0x[0-9A-Fa-f]+|[A-Z0-9_]+)\},).*/\1/p' "$power_on" > "$src/hw/misc/cpuctrl_power_on.h"
grep -q '^{FPLL_SET_REG, ' "$src/hw/misc/cpuctrl_power_on.h" ||
  { echo "qemu.sh: no power-on values in $power_on" >&2; exit 1; }
mkdir "$src/build"
log=$work/log
(cd "$src/build" && ../configure "${configure_options[@]}" && ninja qemu-system-arm) >"$log" 2>&1 ||
  { tail -40 "$log" >&2; exit 1; }

mkdir "$work/out"
strip -o "$work/out/qemu-system-arm" "$src/build/qemu-system-arm"
keep "$work/out" "$out"
echo "$out"
