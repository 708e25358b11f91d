#!/usr/bin/env bash
# The handheld's two ABIs, by the one name each has in this project, and
# what every other spelling of it is (the one place that maps them):
#   oabi  the old ABI, the handheld's own kernel: system calls numbered in
#         the SWI instruction, ELF EABI version 0
#   eabi  EABI (every kernel from 2.6.16 on): ELF EABI version 5
# and the ARM920T's core flags, without the ABI, and the platform's rules
# for whatever is linked into a program: r9 holds the thread pointer and
# nothing else may use it, and atomic accesses go through the C library's
# functions (ARMv4T has no atomic instruction but SWP).
#
# Sourced, `abi_describe NAME` sets, or fails on a name that is neither:
#   abi_mabi       GCC's -mabi: apcs-gnu | aapcs-linux
#   abi_title      for people: "old ABI" | "EABI"
#   abi_target     the SDK's target name: armv4t-cpuctrl-linux-musl |
#                  armv4t-cpuctrl-linux-musleabi
#   abi_musl_arch  musl's architecture: armoabi (this project's) | arm
#   abi_elf        the ELF header's EABI version: 0 | 5
#   abi_flags      the array of compiler flags: -mabi=..., the core's and
#                  the platform's
# and `abi_gcc NAME ARGUMENTS...` compiles with those flags.
# Run as `abi.sh NAME`, it prints those that CMake takes as KEY=VALUE lines
# (cmake/abi.cmake: mabi, title, target, flags); as `abi.sh --of-elf VERSION`, it prints the name that
# the ELF EABI version VERSION (two hex digits) stands for; as `abi.sh
# --names`, the names, which are also the device builds' presets and
# folders (build/NAME) and the prefix of each one's tests.

abi_names=(oabi eabi)
abi_core_flags=(-march=armv4t -marm -mfloat-abi=soft)
abi_platform_flags=(-ffixed-r9 -fno-inline-atomics)

# shellcheck disable=SC2034 # the abi_* variables are for the scripts that source this
abi_describe() {
  case ${1:-} in
    oabi)
      abi_mabi=apcs-gnu abi_title="old ABI" abi_target=armv4t-cpuctrl-linux-musl
      abi_musl_arch=armoabi abi_elf=0 ;;
    eabi)
      abi_mabi=aapcs-linux abi_title=EABI abi_target=armv4t-cpuctrl-linux-musleabi
      abi_musl_arch=arm abi_elf=5 ;;
    *)
      echo "abi: '${1:-}' is no ABI of the handheld's (${abi_names[*]})" >&2
      return 2 ;;
  esac
  abi_flags=(-mabi="$abi_mabi" "${abi_core_flags[@]}" "${abi_platform_flags[@]}")
}

# abi_gcc NAME ARGUMENTS...: Debian's cross compiler, for that ABI and the
# core.
abi_gcc() {
  abi_describe "$1" || return
  shift
  "${CROSS:-arm-linux-gnueabi-}gcc" "${abi_flags[@]}" "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  if [ "${1:-}" = --names ]; then
    echo "${abi_names[*]}"
    exit 0
  fi
  if [ "${1:-}" = --of-elf ]; then
    for name in "${abi_names[@]}"; do
      abi_describe "$name"
      [ "$(printf %02x "$abi_elf")" != "${2:-}" ] || { echo "$name"; exit 0; }
    done
    exit 2
  fi
  abi_describe "${1:-}" || exit 2
  printf '%s=%s\n' mabi "$abi_mabi" title "$abi_title" target "$abi_target" flags "${abi_flags[*]}"
fi
