#!/usr/bin/env bash
# Which of the test kernels an ARM program runs on, from its ELF header:
#   abi_of.sh PROGRAM
# prints eabi for ELF EABI version 5 (the top byte of e_flags, byte 39 of
# a 32-bit ELF header) and oabi for version 0, the old ABI; anything else,
# or a program that is not 32-bit little-endian ARM, is refused.
set -euo pipefail
file=$1
header=$(od -An -tx1 -N40 -- "$file" | tr -d ' \n')
# ELF magic, ELFCLASS32, little-endian, e_machine 40 (EM_ARM).
if [ "${header:0:12}" != 7f454c460101 ] || [ "${header:36:4}" != 2800 ]; then
  echo "abi_of: $file is no 32-bit ARM program" >&2
  exit 2
fi
"$(dirname "$0")/abi.sh" --of-elf "${header:78:2}" ||
  { echo "abi_of: $file has ELF EABI version 0x${header:78:2}, neither the old ABI nor EABI 5" >&2; exit 2; }
