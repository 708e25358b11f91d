#!/usr/bin/env bash
# Builds a Linux kernel for qemu's versatilepb board (an ARM926) that
# behaves like the handheld's kernel towards user space:
#   build.sh [--key] oabi|eabi DOWNLOADS [KERNELS]
# oabi takes old-ABI system calls only, as the handheld's kernel does, and
# like it offers what mid-2.4 ARM kernels did, whose table ends at 225
# (readahead): every call numbered 226 or above (tkill, sendfile64, futex,
# set_tid_address, the POSIX clocks, statfs64, the *at calls, statx, the
# 64-bit-time calls, ...) answers ENOSYS, while the 32-bit-time calls below
# it (nanosleep, 162) are there; the indirect call (113) takes the number
# with the old ABI's base, as 2.4's did, and answers ENOSYS to a bare one;
# the auxiliary vector carries no AT_RANDOM.
# eabi takes EABI ones only, with no old-ABI compatibility, and keeps every
# call (EABI kernels are all 2.6.16 or later). Both lack the user helpers
# at 0xffff0f60..0xffff0fff and the ARM-private set_tls call. Both take
# Linux's series (runtimes/linux/VERSION/patches), whose 2.4 interface is
# the old ABI's alone (without CONFIG_AEABI).
#
# What a tinyconfig kernel leaves out of the calls below 226 is put back
# (kernel.config); those that still answer ENOSYS are listed, each with
# why, in absent-below-226.txt, which the build checks against the table
# of the kernel it built.
#
# The source is Debian's linux-source-6.1 package, pinned by its version
# and SHA-256 (runtimes/linux/source.sh), kept in DOWNLOADS. The kernel is tinyconfig plus kernel.config and
# ABI.config, and goes to KERNELS/ABI-KEY/ (KERNELS defaults to
# DOWNLOADS/kernel): zImage, versatile-pb.dtb, the kernel's gen_init_cpio
# and SHA256SUMS, checked before every use. KEY hashes the source, the
# configuration, the series, this script and the cross compiler, so that a
# change of any of them builds anew. Prints that folder on its last line;
# with --key, only prints it, built or not (and fetches nothing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/fetch.sh"
. "$here/../../runtimes/linux/source.sh"

key_only=""
if [ "${1:-}" = --key ]; then
  key_only=1
  shift
fi
abi=${1:-}
case $abi in
  oabi | eabi) ;;
  *) echo "usage: build.sh [--key] oabi|eabi DOWNLOADS [KERNELS]" >&2; exit 2 ;;
esac
downloads=$2
kernels=${3:-$downloads/kernel}
cross=arm-linux-gnueabi-
floor=226

key=$({ echo "$linux_sha256"; cat "$here/kernel.config" "$here/$abi.config" "$linux_series"/*.patch "$here/absent-below-226.txt" "$here/absent_check.sh" "$0"
        "${cross}gcc" --version | head -1; } | sha256sum | cut -c1-16)
out=$kernels/$abi-$key
if [ -n "$key_only" ]; then
  echo "$out"
  exit 0
fi
mkdir -p "$kernels" 2>/dev/null || true
# One build of a kernel at a time: a second waits, then finds it built.
if kept_or_locked "$out"; then
  echo "$out"
  exit 0
fi
echo "kernel: building $abi from $linux_deb" >&2
# A build killed outright (a test's time-out) leaves its scratch folder,
# about 1.5 GB: the next build sweeps those of processes that have gone.
sweep_scratch "$kernels" build
work=$(mktemp -d "$kernels/.build.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT

fetch_linux "$downloads" "$work/apt"
src=$work/src
mkdir "$src"
linux_unpack "$downloads" "$src"
linux_patch "$src"
if [ "$abi" = oabi ]; then
  table=$src/arch/arm/tools/syscall.tbl
  awk -F'\t+' -v OFS='\t' -v floor=$floor '/^[0-9]/ && $1 >= floor && NF >= 4 { $4 = "sys_ni_syscall"; NF = 4 } { print }' \
    "$table" > "$work/syscall.tbl"
  grep -qP '^226\tcommon\tsetxattr\tsys_ni_syscall$' "$work/syscall.tbl" &&
    grep -qP '^225\tcommon\treadahead\t+sys_readahead\t' "$work/syscall.tbl" &&
    grep -qP '^162\tcommon\tnanosleep\t+sys_nanosleep_time32$' "$work/syscall.tbl" ||
    { echo "build.sh: the ARM system-call table is not as expected" >&2; exit 1; }
  cp "$work/syscall.tbl" "$table"
fi

cat "$here/kernel.config" "$here/$abi.config" > "$work/fragment"
kmake() {
  make -C "$src" -s ARCH=arm CROSS_COMPILE="$cross" O="$work/build" "$@" >>"$work/log" 2>&1 || {
    tail -40 "$work/log" >&2
    exit 1
  }
}
kmake KCONFIG_ALLCONFIG="$work/fragment" tinyconfig
# A kernel version that renames or drops an option must not quietly build
# another kernel than the one asked for.
while read -r line; do
  case $line in
    CONFIG_*=y) grep -qx "$line" "$work/build/.config" ;;
    "# CONFIG_"*" is not set") ! grep -q "^$(cut -d' ' -f2 <<<"$line")=" "$work/build/.config" ;;
    *) true ;;
  esac || { echo "build.sh: the kernel's configuration lacks: $line" >&2; exit 1; }
done < "$work/fragment"
kmake -j"$(nproc)" zImage versatile-pb.dtb

# The calls below 226 that answer ENOSYS on the kernel built must be the
# listed ones.
"$here/absent_check.sh" "$work/build/vmlinux" "$abi" "$here/absent-below-226.txt" "$floor"

staged=$work/out
mkdir "$staged"
cp "$work/build/arch/arm/boot/zImage" "$work/build/arch/arm/boot/dts/versatile-pb.dtb" \
   "$work/build/usr/gen_init_cpio" "$staged/"
keep "$staged" "$out"
echo "$out"
