#!/usr/bin/env bash
# Builds the emulator of the board that the real-kernel test boots: qemu's
# ARM system emulator with board/board.patch (the Versatile/PB with the
# handheld's clock block at 0xC0000000, "-M cpuctrl-board") and the clock
# block itself, board/cpuctrl_clock.c, on the register map of lib/regs.hpp:
#   qemu.sh [--key] DOWNLOADS [CACHE]
# prints the folder that holds qemu-system-arm (with --key, only the folder
# it would be). The source is Debian's qemu source package, whichever
# version apt serves: apt checks each of its files against the SHA-256 that
# the archive's signed Sources index gives. (The .dsc's own signature, the
# uploader's, is not checked: that needs the debian-keyring package.) Its
# upstream tarball is kept in DOWNLOADS with that SHA-256 beside it, and is
# used offline from there. The emulator is built for ARM only, with the
# board's devices alone and no optional feature, and is kept in CACHE
# (default DOWNLOADS/kernel, with the kernels), keyed by the tarball, the
# patch, the device, the register map, this script and the compiler, and
# checked by its SHA-256 before use.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../cmake/apt-fetch.sh"

key_only=""
if [ "${1:-}" = --key ]; then
  key_only=1
  shift
fi
if [ $# -lt 1 ]; then
  echo "usage: qemu.sh [--key] DOWNLOADS [CACHE]" >&2
  exit 2
fi
downloads=$1
cache=${2:-$downloads/kernel}
board=$here/board
regs=$here/../../lib/regs.hpp
mkdir -p "$downloads" "$cache"

# The newest cached tarball whose recorded SHA-256 it still has, unless apt
# serves another: then that one, fetched and checked.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
apt_private "$work/apt"
tarball="" sha=""
if read -r _ file _ sha < <(apt_private_get source --print-uris qemu 2>/dev/null | grep "\.orig\.tar\.") &&
   [[ $sha == SHA256:* ]]; then
  tarball=$file
  sha=${sha#SHA256:}
  if [ ! -f "$downloads/$tarball.sha256" ] || [ "$(cat "$downloads/$tarball.sha256")" != "$sha" ]; then
    record_sha256 "$downloads/$tarball" "$sha"
  fi
  get_qemu() { apt_private_get source --download-only qemu; }
  fetch_verified "$downloads" "$tarball" "$sha" get_qemu "Debian's qemu source package"
else
  while read -r f; do
    if [ -f "$f.sha256" ] && sha256_ok "$f" "$(cat "$f.sha256")"; then
      tarball=$(basename "$f")
      sha=$(cat "$f.sha256")
      break
    fi
  done < <(ls "$downloads"/qemu_*.orig.tar.* 2>/dev/null | grep -v '\.sha256$' | sort -rV)
  [ -n "$tarball" ] || { fetch_failed "qemu_*.orig.tar.xz" "Debian's qemu source package" "$downloads"; exit 1; }
fi
echo "qemu: $tarball, SHA-256 $sha, as the archive's signed index gives it" >&2

configure_options=(--target-list=arm-softmmu --without-default-features --without-default-devices
                   --disable-werror --disable-docs --disable-tools --disable-install-blobs --enable-fdt=system)
key=$({ echo "$sha ${configure_options[*]}"; cat "$board/board.patch" "$board/cpuctrl_clock.c" "$regs" "$0"
        cc --version | head -1; } | sha256sum | cut -c1-16)
out=$cache/qemu-$key
if [ -n "$key_only" ]; then
  echo "$out"
  exit 0
fi
# One build at a time: a second waits, then finds it built.
if kept_or_locked "$out"; then
  echo "$out"
  exit 0
fi

sweep_scratch "$cache" build
src=$work/src
mkdir "$src"
tar -xJf "$downloads/$tarball" -C "$src" --strip-components=1
patch -s -p1 -d "$src" < "$board/board.patch"
cp "$board/cpuctrl_clock.c" "$src/hw/misc/"
# The register map, for C: each of the library's named offsets and bits.
sed -nE 's/^constexpr (RegOffset|uint16_t|uint32_t) ([A-Z0-9_]+) = (0x[0-9A-Fa-f]+)U?;.*/#define \2 \3/p' "$regs" \
  > "$src/hw/misc/cpuctrl_regs.h"
grep -q '^#define UPLL_SET_REG ' "$src/hw/misc/cpuctrl_regs.h" ||
  { echo "qemu.sh: no register map in $regs" >&2; exit 1; }
mkdir "$src/build"
log=$work/log
(cd "$src/build" && ../configure "${configure_options[@]}" && ninja qemu-system-arm) >"$log" 2>&1 ||
  { tail -40 "$log" >&2; exit 1; }

mkdir "$work/out"
strip -o "$work/out/qemu-system-arm" "$src/build/qemu-system-arm"
keep "$work/out" "$out"
echo "$out"
