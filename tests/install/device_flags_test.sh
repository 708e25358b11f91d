#!/usr/bin/env bash
# A device build given flags of its own keeps the handheld's core, ABI and
# float settings:
#   device_flags_test.sh SOURCE DOWNLOADS
# builds both device presets with CMAKE_CXX_FLAGS=-Os and CMAKE_C_FLAGS=-g
# (the build itself checks every binary and the library), and checks the
# binaries again here.
set -euo pipefail
source=$1
downloads=$2
checks=$source/tests/checks
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for build in "device old" "device-eabi eabi"; do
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
exit $status
