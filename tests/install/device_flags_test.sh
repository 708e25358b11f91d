#!/usr/bin/env bash
# A device build given flags of its own keeps the handheld's core, ABI and
# float settings:
#   device_flags_test.sh SOURCE DOWNLOADS
# builds both device presets with CMAKE_CXX_FLAGS=-Os and CMAKE_C_FLAGS=-g
# (the build itself checks every binary and the library), and checks the
# binaries again here. Then the build's own checks at work: the old-ABI
# preset with a known-bad object linked into every program (an ARMv5 clz;
# an EABI "svc 0") must fail to build, naming the fault, and so must its
# library when it asks for a function beyond the allowed imports.
set -euo pipefail
source=$1
. "$source/scripts/lib/abi.sh"
downloads=$2
checks=$source/checks
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for build in "device oabi" "device-eabi eabi"; do
  read -r preset abi <<<"$build"
  dir=$work/$preset
  if cmake -S "$source" --preset "$preset" -B "$dir" -DCPUCTRL_DOWNLOAD_DIR="$downloads" \
       -DCMAKE_CXX_FLAGS=-Os -DCMAKE_C_FLAGS=-g >"$work/log" 2>&1 &&
     cmake --build "$dir" >>"$work/log" 2>&1; then
    files=("$dir"/tool/*.full "$dir"/examples/*.full "$dir/lib/libcpuctrl.a")
    "$checks/armv4t_check.sh" "${files[@]}" && "$checks/kernel_abi_check.sh" "$abi" "${files[@]}" || status=1
  else
    echo "FAILED: $preset with CMAKE_CXX_FLAGS=-Os and CMAKE_C_FLAGS=-g:"
    grep -E "error|instructions the ARMv4T|ELF EABI|FAILED" "$work/log" | head -20
    status=1
  fi
done

fixtures=$source/tests/checks/fixtures
for bad in "clz instructions the ARMv4T core lacks" "svc0 system calls without an old-ABI number"; do
  read -r fixture phrase <<<"$bad"
  # Its code made global and asked for, so that no section is collected.
  abi_gcc oabi -c "$fixtures/$fixture.S" -o "$work/$fixture.o"
  arm-linux-gnueabi-objcopy --globalize-symbol=f "$work/$fixture.o"
  dir=$work/bad-$fixture
  if cmake -S "$source" --preset device -B "$dir" -DCPUCTRL_DOWNLOAD_DIR="$downloads" \
       -DCMAKE_EXE_LINKER_FLAGS="$work/$fixture.o -Wl,-u,f" >"$work/log" 2>&1 &&
     cmake --build "$dir" --target cpuclock >>"$work/log" 2>&1; then
    echo "FAILED: a device build with $fixture.o in every program builds"
    status=1
  elif grep -q "$phrase" "$work/log"; then
    echo "ok: a device build with $fixture.o in every program fails: $phrase"
  else
    echo "FAILED: a device build with $fixture.o fails, but not with \"$phrase\":"
    tail -20 "$work/log"
    status=1
  fi
done
cat > "$work/import.h" <<'HEADER'
extern "C" void cpuctrl_beyond_any_c_library(void);
static void __attribute__((used)) cpuctrl_calls_beyond(void) { cpuctrl_beyond_any_c_library(); }
HEADER
dir=$work/bad-import
if cmake -S "$source" --preset device -B "$dir" -DCPUCTRL_DOWNLOAD_DIR="$downloads" \
     -DCMAKE_CXX_FLAGS="-include $work/import.h" >"$work/log" 2>&1 &&
   cmake --build "$dir" --target cpuctrl >>"$work/log" 2>&1; then
  echo "FAILED: a device library that imports cpuctrl_beyond_any_c_library builds"
  status=1
elif grep -q "cpuctrl_beyond_any_c_library" "$work/log" && grep -q "does not allow" "$work/log"; then
  echo "ok: a device library that imports a function beyond the allowed ones fails to build"
else
  echo "FAILED: the device library with an extra import fails, but not naming it:"
  tail -20 "$work/log"
  status=1
fi
exit $status
