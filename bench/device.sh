#!/usr/bin/env bash
# Size and system-call figures of the device cpuclock, against its targets:
#   size      at most 19,820 bytes stripped (a plain C build of the same job
#             with the same C library and flags)
#   syscalls  exactly 10 in a three-argument run: open, mmap2, one write per
#             report line, exit
#   heap      none: no brk, no anonymous mapping, no allocator linked in
# Builds the device preset when needed, and runs the binary on an emulated
# ARMv4T core against a fresh simulated chip. Exits 1 when a target is missed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/deps device >/dev/null
cmake --workflow --preset device >/dev/null
cmake --build build/default --target simchip >/dev/null 2>&1 ||
  { cmake --preset default >/dev/null && cmake --build build/default --target simchip >/dev/null; }

bin=build/device/tool/cpuclock
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/dev"
build/default/sim/simchip prepare "$root/dev/mem"
[ -f "$root/dev/mem" ] || { echo "bench: no simulated chip" >&2; exit 2; }

size=$(stat -c %s "$bin")
trace=$(qemu-arm -cpu ti925t -strace -L "$root" "$bin" 0 10 200 2>&1 >/dev/null)
calls=$(grep -cE '^[0-9]+ [a-z_0-9]+\(' <<<"$trace" || true)
heap_calls=$(grep -cE '^[0-9]+ (brk|mmap2?\(.*MAP_ANON)' <<<"$trace" || true)
heap_symbols=$(arm-linux-gnueabi-nm "$bin.full" | grep -cE ' [TtWw] (malloc|calloc|realloc|free|sbrk|brk)$' || true)

status=0
verdict() { if [ "$1" = ok ]; then echo ok; else echo "MISSED"; status=1; fi; }
printf '%-10s %8s  target %-14s %s\n' size "$size" "<= 19820 bytes" \
  "$(verdict "$([ "$size" -le 19820 ] && echo ok)")"
printf '%-10s %8s  target %-14s %s\n' syscalls "$calls" "== 10" "$(verdict "$([ "$calls" -eq 10 ] && echo ok)")"
printf '%-10s %8s  target %-14s %s\n' heap "$([ $((heap_calls + heap_symbols)) -eq 0 ] && echo none || echo used)" \
  "none" "$(verdict "$([ $((heap_calls + heap_symbols)) -eq 0 ] && echo ok)")"
echo "system calls of 'cpuclock 0 10 200':"
sed 's/^[0-9]* /  /' <<<"$trace"
exit $status
