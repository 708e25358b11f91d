#!/usr/bin/env bash
# Checks that the system calls of a kernel below FLOOR that answer ENOSYS
# are those that LIST names for ABI, no more and no fewer:
#   absent_check.sh VMLINUX oabi|eabi LIST FLOOR
# They are the entries of the kernel's sys_call_table that are
# sys_ni_syscall (COND_SYSCALL makes each call that the configuration
# leaves out an alias of it). LIST holds lines "NUMBER ABI NAME: why", ABI
# being oabi, eabi or both; "#" starts a comment. So an option lost, or a
# call newly left out by a kernel version, is seen at once.
set -euo pipefail
vmlinux=$1 abi=$2 list=$3 floor=$4
cross=${CROSS_COMPILE:-arm-linux-gnueabi-}
symbol() { "${cross}nm" "$vmlinux" | awk -v name="$1" '$3 == name { print $1 }'; }
table_at=$(symbol sys_call_table)
ni_at=$(symbol sys_ni_syscall)
if [ -z "$table_at" ] || [ -z "$ni_at" ]; then
  echo "absent_check: $vmlinux has no sys_call_table or no sys_ni_syscall" >&2
  exit 1
fi
# objdump shows the table as little-endian words of hexadecimal bytes.
found=$("${cross}objdump" -s --start-address=0x"$table_at" --stop-address=$((0x$table_at + floor * 4)) "$vmlinux" |
        awk 'sub(/^ [0-9a-f]+ /, "") { $0 = substr($0, 1, 35); for (i = 1; i <= NF; i++) print $i }' |
        awk -v ni="$ni_at" '{ w = substr($1,7,2) substr($1,5,2) substr($1,3,2) substr($1,1,2); if (w == ni) print NR - 1 }')
listed=$(sed 's/#.*//' "$list" | awk -v abi="$abi" '$2 == abi || $2 == "both" { print $1 }' | sort -n)
if [ "$found" != "$listed" ]; then
  echo "absent_check: the $abi kernel's calls below $floor that answer ENOSYS are not those of $(basename "$list")" \
    "(< listed, > found):" >&2
  diff <(echo "$listed") <(echo "$found") >&2 || true
  exit 1
fi
