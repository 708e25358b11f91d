#!/usr/bin/env bash
# The SDK's C library against Debian's armel glibc, in exact guest
# instructions (qemu's instruction-count plugin, tests/plugin/insn.c of the
# pinned qemu tarball, built with the host's gcc and glib and loaded by
# Debian's qemu-arm): bench/c_library.c's routines over 150 KiB buffers,
# per byte, and its loops of small-block churn, 8 KiB blocks, blocks of 8
# to 8.25 KiB, integer printf, an uncontended mutex lock and unlock,
# atomic_fetch_add and a read of the thread pointer (errno's address), and
# bench/cxx_library.cpp's std::string built by += of std::to_string
# (against Debian's armel libstdc++), in all:
#   bench/c_library.sh [--check] DOWNLOADS BUILD...
# BUILD is a device build (build/oabi, build/eabi), whose SDK is
# installed into a scratch prefix and builds the programs. With --check,
# the limits hold, each with 3 % headroom: memset 0.12 instructions a
# byte, aligned memcpy and memmove 0.16, a differently aligned memcpy
# 0.70, strlen 1.5; small-block churn and the 8 to 8.25 KiB blocks at
# most glibc's count; 1,000 malloc(8192) and free with no system call a
# block; integer printf within 1.25 times glibc's count, the std::string
# and the mutex within 1.1 times, the thread pointer within glibc's, and
# atomic_fetch_add within 2 times (glibc's takes the kernel's helper page,
# which the handheld's kernel lacks; the SDK's takes a lock with SWP).
# An empty program's text keeps within 1 KB of what it was before the C
# library had threads (9,992 bytes on the old ABI, 10,104 on EABI), and
# it makes no system call but set_tid_address at start and exit_group.
# The counts are exact: the same binary counts the same whatever the
# machine does. Before it counts, the bench checks itself: the set-up's
# count is subtracted (the set-up alone counts 0), mmap is counted among
# the system calls, and a limit's headroom is 3 %, no more.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=""
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
if [ $# -lt 2 ]; then
  echo "usage: bench/c_library.sh [--check] DOWNLOADS BUILD..." >&2
  exit 2
fi
downloads=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tarball=$("$here/../board/qemu.sh" --source "$downloads" | tail -1)
tar --no-same-owner -xJf "$tarball" -C "$work" --strip-components=1 --wildcards '*/tests/plugin/insn.c' '*/include/qemu/qemu-plugin.h'
# shellcheck disable=SC2046
gcc -shared -fPIC -O2 -I "$work/include/qemu" $(pkg-config --cflags glib-2.0) "$work/tests/plugin/insn.c" \
  -o "$work/libinsn.so" $(pkg-config --libs glib-2.0)
# insns PROGRAM CASE [QEMU OPTION...]: the instructions that CASE adds to
# the set-up alone; a run that does not end with status 0 stops the bench.
insns() {
  local program=$1 what=$2 base
  shift 2
  count() {
    local case=$1 said status=0
    shift
    said=$(qemu-arm "$@" -plugin "$work/libinsn.so" -d plugin "$program" "$case" 2>&1 >/dev/null) || status=$?
    if [ "$status" -ne 0 ]; then
      echo "c_library.sh: ${program##*/} $case ended with status $status" >&2
      return 1
    fi
    sed -n 's/^total insns: //p' <<<"$said"
  }
  base=$(count none "$@")
  echo $(($(count "$what" "$@") - base))
}
# calls PROGRAM CASE [QEMU OPTION...]: the memory system calls CASE makes.
calls() { qemu-arm "${@:3}" -strace "$1" "$2" 2>&1 >/dev/null | grep -cE '^[0-9]+ (brk|mmap2?|munmap|mremap)\(' || true; }

arm-linux-gnueabi-gcc -O2 -static "$here/c_library.c" -o "$work/glibc"
arm-linux-gnueabi-g++ -O2 -static "$here/cxx_library.cpp" -o "$work/glibc-cxx"
glibc_malloc=$(insns "$work/glibc" malloc)
glibc_malloc_8k=$(insns "$work/glibc" malloc-8k-range)
glibc_printf=$(insns "$work/glibc" printf)
declare -A glibc_count empty_before=([oabi]=9992 [eabi]=10104)
for what in mutex fetch-add thread-pointer; do
  glibc_count[$what]=$(insns "$work/glibc" "$what")
done
glibc_append=$(insns "$work/glibc-cxx" append)
bytes=$((20 * 150 * 1024))
failed=0
# verdict VALUE LIMIT: with --check, $mark says whether VALUE keeps within
# LIMIT and its headroom (and a miss fails the run).
verdict() {
  mark=""
  [ -n "$check" ] || return 0
  if [ "$1" -le $(($2 * 103 / 100)) ]; then mark=ok; else mark=OVER; failed=1; fi
}
# The bench's own rules, on glibc's program: the set-up alone counts 0,
# the 20 regions mapped are counted, and the headroom ends at 3 %.
self_check() {
  local none mapped
  none=$(insns "$work/glibc" none)
  mapped=$(calls "$work/glibc" mmap-20)
  [ "$none" -eq 0 ] || { echo "c_library.sh: the set-up's count is not subtracted ($none)" >&2; return 1; }
  [ "$mapped" -ge 20 ] || { echo "c_library.sh: 20 mappings counted as $mapped system calls" >&2; return 1; }
  (check=1 failed=0
   verdict 103 100 && [ "$mark" = ok ] && verdict 104 100 && [ "$mark" = OVER ]) ||
    { echo "c_library.sh: a limit's headroom is not 3 %" >&2; return 1; }
}
self_check
printf '%-28s %-8s %12s %14s %s\n' routine ABI instructions "per byte/call" limit
for build in "$@"; do
  abi=$("$here/../scripts/lib/abi_of.sh" "$build/tool/cpuclock")
  cmake --install "$build" --prefix "$work/sdk-$abi" >/dev/null
  gcc=("$work/sdk-$abi"/bin/*-gcc)
  "${gcc[0]}" -O2 "$here/c_library.c" -o "$work/musl-$abi"
  "${gcc[0]%gcc}g++" -O2 "$here/cxx_library.cpp" -o "$work/musl-cxx-$abi"
  for row in memset:120 memcpy:160 memmove:160 memcpy-unaligned:700 strlen:1500; do
    what=${row%%:*}
    limit=${row#*:}
    n=$(insns "$work/musl-$abi" "$what" -cpu ti925t)
    milli=$((n * 1000 / bytes))
    verdict "$milli" "$limit"
    printf '%-28s %-8s %12d %10d.%03d  <= %d.%03d %s\n' "$what" "$abi" "$n" $((milli / 1000)) $((milli % 1000)) \
      $((limit / 1000)) $((limit % 1000)) "$mark"
  done
  n=$(insns "$work/musl-$abi" malloc -cpu ti925t)
  verdict "$n" "$glibc_malloc"
  printf '%-28s %-8s %12d %14s  <= glibc %d %s\n' "malloc/free churn" "$abi" "$n" "" "$glibc_malloc" "$mark"
  n=$(insns "$work/musl-$abi" malloc-8k-range -cpu ti925t)
  verdict "$n" "$glibc_malloc_8k"
  printf '%-28s %-8s %12d %14s  <= glibc %d %s\n' "malloc/free, 8 to 8.25 KiB" "$abi" "$n" "" "$glibc_malloc_8k" "$mark"
  n=$(calls "$work/musl-$abi" malloc-8192 -cpu ti925t)
  verdict "$n" 10
  printf '%-28s %-8s %12d %14s  <= 10 %s\n' "system calls, 1000 x 8 KiB" "$abi" "$n" "" "$mark"
  n=$(insns "$work/musl-$abi" printf -cpu ti925t)
  verdict $((n * 100 / glibc_printf)) 125
  printf '%-28s %-8s %12d %10d.%02dx  <= 1.25 x glibc %d %s\n' "integer printf" "$abi" "$n" $((n / glibc_printf)) \
    $((n * 100 / glibc_printf % 100)) "$glibc_printf" "$mark"
  for row in mutex:110:"mutex lock+unlock" fetch-add:200:atomic_fetch_add thread-pointer:100:"thread pointer"; do
    what=${row%%:*} rest=${row#*:}
    limit=${rest%%:*} title=${rest#*:}
    theirs=${glibc_count[$what]}
    n=$(insns "$work/musl-$abi" "$what" -cpu ti925t)
    verdict $((n * 100 / theirs)) "$limit"
    printf '%-28s %-8s %12d %10d.%02dx  <= %d.%02d x glibc %d %s\n' "$title" "$abi" "$n" $((n / theirs)) \
      $((n * 100 / theirs % 100)) $((limit / 100)) $((limit % 100)) "$theirs" "$mark"
  done
  echo 'int main(void) { return 0; }' > "$work/empty.c"
  "${gcc[0]}" -O2 "$work/empty.c" -o "$work/empty-$abi"
  n=$(arm-linux-gnueabi-size "$work/empty-$abi" | awk 'NR == 2 { print $1 }')
  verdict "$n" $((empty_before[$abi] + 1024))
  printf '%-28s %-8s %12d %14s  <= %d + 1024 %s\n' "empty program, text bytes" "$abi" "$n" "" "${empty_before[$abi]}" \
    "$mark"
  calls=$(qemu-arm -cpu ti925t -strace "$work/empty-$abi" 2>&1 >/dev/null | sed -n 's/^[0-9]* \([a-z_0-9]*\)(.*/\1/p' |
          tr '\n' ' ')
  mark=""
  if [ -n "$check" ]; then
    if [ "$calls" = "set_tid_address exit_group " ]; then mark=ok; else mark=OVER; failed=1; fi
  fi
  printf '%-28s %-8s %27s  = set_tid_address exit_group %s\n' "empty program, system calls" "$abi" "$calls" "$mark"
  n=$(insns "$work/musl-cxx-$abi" append -cpu ti925t)
  verdict $((n * 100 / glibc_append)) 110
  printf '%-28s %-8s %12d %10d.%02dx  <= 1.1 x glibc %d %s\n' "std::string += to_string" "$abi" "$n" \
    $((n / glibc_append)) $((n * 100 / glibc_append % 100)) "$glibc_append" "$mark"
done
[ "$failed" -eq 0 ]
