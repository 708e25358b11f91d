#!/usr/bin/env bash
# A device build given flags of its own keeps the handheld's core, ABI and
# float settings:
#   device_flags_test.sh SOURCE DOWNLOADS
# builds both device presets with CMAKE_CXX_FLAGS=-Os and CMAKE_C_FLAGS=-g
# (the build itself checks every binary and the library), and checks the
# binaries again here. Then the build's own checks at work: the old-ABI
# preset with a known-bad object linked into every program (an ARMv5 clz;
# an EABI "svc 0") must fail to build, naming the fault, and so must its
# library when it asks for a function beyond the allowed imports. Each of
# the five builds is a case of its own, and they run side by side.
set -euo pipefail
source=$1
. "$source/scripts/lib/abi.sh"
downloads=$2
checks=$source/checks
fixtures=$source/tests/checks/fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# configure NAME PRESET [CMAKE_ARGUMENTS...]: the preset configured into
# $work/NAME, its words in $work/NAME.log.
configure() {
  cmake -S "$source" --preset "$2" -B "$work/$1" -DCPUCTRL_DOWNLOAD_DIR="$downloads" "${@:3}" >"$work/$1.log" 2>&1
}

# flags ABI: its preset with flags of its own.
flags() {
  local dir=$work/$1 files
  if configure "$1" "$1" -DCMAKE_CXX_FLAGS=-Os -DCMAKE_C_FLAGS=-g && cmake --build "$dir" >>"$work/$1.log" 2>&1; then
    files=("$dir"/tool/*.full "$dir"/examples/*.full "$dir/lib/libcpuctrl.a")
    "$checks/armv4t_check.sh" "${files[@]}" && "$checks/kernel_abi_check.sh" "$1" "${files[@]}"
  else
    echo "FAILED: $1 with CMAKE_CXX_FLAGS=-Os and CMAKE_C_FLAGS=-g:"
    grep -E "error|instructions the ARMv4T|ELF EABI|FAILED" "$work/$1.log" | head -20
    return 1
  fi
}

# bad FIXTURE PHRASE...: the old-ABI preset with FIXTURE's object in every
# program fails to build, saying PHRASE.
bad() {
  local fixture=$1 phrase=${*:2}
  # Its code made global and asked for, so that no section is collected.
  abi_gcc oabi -c "$fixtures/$fixture.S" -o "$work/$fixture.o"
  arm-linux-gnueabi-objcopy --globalize-symbol=f "$work/$fixture.o"
  if configure "bad-$fixture" oabi -DCMAKE_EXE_LINKER_FLAGS="$work/$fixture.o -Wl,-u,f" &&
     cmake --build "$work/bad-$fixture" --target cpuclock >>"$work/bad-$fixture.log" 2>&1; then
    echo "FAILED: a device build with $fixture.o in every program builds"
    return 1
  elif grep -q "$phrase" "$work/bad-$fixture.log"; then
    echo "ok: a device build with $fixture.o in every program fails: $phrase"
  else
    echo "FAILED: a device build with $fixture.o fails, but not with \"$phrase\":"
    tail -20 "$work/bad-$fixture.log"
    return 1
  fi
}

# import: the old-ABI library that asks for a function beyond the allowed
# imports fails to build, naming it.
import() {
  cat > "$work/import.h" <<'HEADER'
extern "C" void cpuctrl_beyond_any_c_library(void);
static void __attribute__((used)) cpuctrl_calls_beyond(void) { cpuctrl_beyond_any_c_library(); }
HEADER
  if configure bad-import oabi -DCMAKE_CXX_FLAGS="-include $work/import.h" &&
     cmake --build "$work/bad-import" --target cpuctrl >>"$work/bad-import.log" 2>&1; then
    echo "FAILED: a device library that imports cpuctrl_beyond_any_c_library builds"
    return 1
  elif grep -q "cpuctrl_beyond_any_c_library" "$work/bad-import.log" && grep -q "does not allow" "$work/bad-import.log"; then
    echo "ok: a device library that imports a function beyond the allowed ones fails to build"
  else
    echo "FAILED: the device library with an extra import fails, but not naming it:"
    tail -20 "$work/bad-import.log"
    return 1
  fi
}

cases=("flags oabi" "flags eabi" "bad clz instructions the ARMv4T core lacks"
       "bad svc0 system calls without an old-ABI number" "import")
pids=()
for i in "${!cases[@]}"; do
  # shellcheck disable=SC2086 # a case is its function's name and words
  (${cases[$i]}) >"$work/case-$i" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
for i in "${!cases[@]}"; do cat "$work/case-$i"; done
exit $status
