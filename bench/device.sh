#!/usr/bin/env bash
# Size and system-call figures of the device cpuclock, old ABI (preset
# oabi) and EABI (preset eabi), against their targets:
#   size      at most 11,264 bytes stripped
#   syscalls  for 'cpuclock 0 10 200', exactly: open and mmap2 of the
#             window, close of the device, SIGPIPE ignored, one write per
#             report line, exit; and no ARM-private call (set_tls and the
#             like), which qemu's -strace does not show, found in the binary
#   heap      none: no brk, no anonymous mapping, no allocator linked in
# Builds both presets when needed, and runs each binary on an emulated
# ARMv4T core against a fresh simulated chip. Exits 1 when a target is
# missed. Then, with no target, the sizes of two C++ programs built with
# each ABI's installed SDK (stripped: one that prints through <cstdio>, one
# that uses std::vector and std::string), and the real-kernel test's costs:
# the time to build its old-ABI kernel and the board's emulator from a
# filled download cache (into a scratch folder, the built cache left
# alone), and the time of one boot that runs 'cpuclock 0 10 200' as init.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

size_max=11264
expected_calls="open mmap2 close rt_sigaction write write write write write write write exit"

scripts/deps device >/dev/null
cmake --workflow --preset oabi >/dev/null
cmake --workflow --preset eabi >/dev/null
cmake --build build/default --target simchip >/dev/null 2>&1 ||
  { cmake --preset default >/dev/null && cmake --build build/default --target simchip >/dev/null; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/dev"

status=0
verdict() { if [ "$1" = ok ]; then echo ok; else echo "MISSED"; status=1; fi; }
row() { printf '  %-12s %6s  target %-16s %s\n' "$1" "$2" "$3" "$(verdict "$4")"; }

for build in oabi eabi; do
  bin=build/$build/tool/cpuclock
  rm -f "$root/dev/mem"
  build/default/sim/simchip prepare "$root/dev/mem"
  [ -f "$root/dev/mem" ] || { echo "bench: no simulated chip" >&2; exit 2; }

  size=$(stat -c %s "$bin")
  trace=$(qemu-arm -cpu ti925t -strace -L "$root" "$bin" 0 10 200 2>&1 >/dev/null)
  calls=$(sed -nE 's/^[0-9]+ ([a-z_0-9]+)\(.*/\1/p' <<<"$trace" | tr '\n' ' ' | sed 's/ $//')
  # ARM-private calls: numbers 0x9f0000 and up in an old-ABI SWI; the
  # start-up's set_tls in an EABI one.
  private=$(arm-linux-gnueabi-objdump -d "$bin.full" | grep -cE $'\t(svc|swi)[a-z]*\t0x009f' || true)
  private=$((private + $(arm-linux-gnueabi-nm "$bin.full" | grep -cE ' __arm_set_tls$' || true)))
  heap_calls=$(grep -cE '^[0-9]+ (brk|mmap2?\(.*MAP_ANON)' <<<"$trace" || true)
  heap_symbols=$(arm-linux-gnueabi-nm "$bin.full" | grep -cE ' [TtWw] (malloc|calloc|realloc|free|sbrk|brk)$' || true)
  heap=$((heap_calls + heap_symbols))

  echo "$build ($bin):"
  row size "$size" "<= $size_max bytes" "$([ "$size" -le "$size_max" ] && echo ok)"
  row syscalls "$(wc -w <<<"$calls")" "as listed below" "$([ "$calls" = "$expected_calls" ] && echo ok)"
  row arm-private "$private" "0" "$([ "$private" -eq 0 ] && echo ok)"
  row heap "$([ "$heap" -eq 0 ] && echo none || echo used)" "none" "$([ "$heap" -eq 0 ] && echo ok)"
  echo "  system calls: $calls"
  echo "  expected:     $expected_calls"
done

printf '#include <cstdio>\nint main() { std::puts("hello"); }\n' > "$root/cstdio.cpp"
printf '%s\n' '#include <cstdio>' '#include <string>' '#include <vector>' \
  'int main() { std::vector<std::string> v{"hello", "handheld"}; std::printf("%s\n", (v[0] + v[1]).c_str()); }' \
  > "$root/vector.cpp"
echo "C++ programs built with the SDK (stripped):"
for build in oabi eabi; do
  cmake --install "build/$build" --prefix "$root/sdk-$build" >/dev/null
  gxx=("$root/sdk-$build"/bin/*-g++)
  for program in cstdio vector; do
    "${gxx[0]}" -std=c++17 -Os "$root/$program.cpp" -s -o "$root/$program"
    printf '  %-12s %-8s %7s bytes\n' "$build" "$program" "$(stat -c %s "$root/$program")"
  done
done

downloads=$(sed -n 's/^CPUCTRL_DOWNLOAD_DIR:PATH=//p' build/oabi/CMakeCache.txt)
board/kernel/build.sh oabi "$downloads" >/dev/null # fills the download cache
seconds() { date +%s.%N; }
start=$(seconds)
kernel=$(board/kernel/build.sh oabi "$downloads" "$root/kernels" 2>/dev/null | tail -1)
built=$(echo "$(seconds) - $start" | bc)
board/qemu.sh "$downloads" >/dev/null 2>&1 # fills the download cache
start=$(seconds)
board/qemu.sh "$downloads" "$root/kernels" >/dev/null 2>&1
emulator_built=$(echo "$(seconds) - $start" | bc)
CPUCTRL_BOARD_QEMU=$(board/qemu.sh "$downloads" 2>/dev/null | tail -1)/qemu-system-arm
export CPUCTRL_BOARD_QEMU
build/default/sim/simchip save "$root/dev/mem" "$root/power-on"
boots=5
start=$(seconds)
for _ in $(seq $boots); do
  board/boot.sh --init "$root/power-on" "$kernel" build/oabi/tool/cpuclock 0 10 200 >/dev/null
done
boot=$(echo "scale=2; ($(seconds) - $start) / $boots" | bc)
echo "real-kernel test:"
printf '  %-12s %6.1f s  (old-ABI kernel, %s cores, from the download cache)\n' build "$built" "$(nproc)"
printf '  %-12s %6.1f s  (the board'"'"'s emulator, %s cores, from the download cache)\n' emulator "$emulator_built" "$(nproc)"
printf '  %-12s %6.2f s  (cpuclock 0 10 200 as init, mean of %s)\n' boot "$boot" "$boots"
exit $status
