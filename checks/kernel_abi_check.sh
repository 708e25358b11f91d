#!/usr/bin/env bash
# Checks device binaries and libraries for what the handheld's kernel
# would refuse, which the emulator forgives:
#   kernel_abi_check.sh [--no-thread-pointer] oabi|eabi FILE...
# - the ELF EABI version of every file (and archive member): 0 for the old
#   ABI, 5 for EABI;
# - old ABI: every swi/svc carries its system-call number in the
#   instruction, 0x900000..0x9fffff (an EABI "svc 0" dies with SIGILL);
#   and a program (an executable) makes no call that Linux 2.4 lacks
#   (numbered 226 and above) but those that the SDK's C library makes
#   only with a fallback to an older call, which the handheld's kernel
#   answers with ENOSYS (the allow-list below), counting the cancellation
#   points, which go through the indirect call and whose numbers the C
#   library notes in the section .cpuctrl.calls;
# - both: no use of the kernel's user-helper page at 0xffff0f60..0xffff0fff
#   (the "mvn rN, #0xf000" idiom, or such an address as a literal), no
#   __arm_set_tls, and no stack-protector guard unless the C library's
#   start-up sets it up (__init_ssp, musl's);
# - both: r9, the thread pointer, written only where the C library sets
#   it (__set_thread_area, a new thread's __clone) or gives a thread back
#   its own (longjmp, the unwinder's __restore_core_regs: r9_writes.awk),
#   so that code built without -ffixed-r9 cannot leave a signal handler or
#   the rest of its thread with another thread pointer; and an
#   __aeabi_read_tp, where one is defined, that reads r9 (the SDK's),
#   not the kernel's helper page. --no-thread-pointer leaves out the rule
#   of r9 for the tools' C library (dietlibc), whose programs have one
#   thread and no thread pointer.
# Files must be given unstripped: the symbols are checked, and literal pools
# read as data only with them. A file without a symbol table is refused.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
objdump=${OBJDUMP:-arm-linux-gnueabi-objdump}
readelf=${READELF:-arm-linux-gnueabi-readelf}
nm=${NM:-arm-linux-gnueabi-nm}
objcopy=${OBJCOPY:-arm-linux-gnueabi-objcopy}

. "$here/../scripts/lib/abi.sh"
thread_pointer=1
if [ "${1:-}" = --no-thread-pointer ]; then
  thread_pointer=""
  shift
fi
abi=$1
shift
abi_describe "$abi" || exit 2
want_version=$abi_elf

# Calls numbered 226 and above (beyond mid-2.4 ARM kernels' table, which
# ends at readahead, 225) that a program may hold: each one that the C
# library makes only with a fallback to a call of Linux 2.4's when it
# answers ENOSYS, or where nothing of the old kernel's could be given to
# it anyway:
#   238 tkill (then kill: there each thread is a process), 239 sendfile64
#   (then sendfile, 187), 240 futex and 422 futex_time64 (then a sleep in
#   slices: with one thread only a signal handler can wake a wait), 242
#   sched_getaffinity (sysconf's count of processors, which stays 1
#   without it), 248 exit_group (then exit), 256 set_tid_address (then
#   getpid), 262 and 404 clock_settime (then settimeofday), 263 and 403
#   clock_gettime and 264 clock_getres (then gettimeofday for the
#   real-time clocks, times() for the monotonic and CPU-time ones), 265
#   and 407 clock_nanosleep (then nanosleep), 266 statfs64 and 267
#   fstatfs64 (then statfs and fstatfs, 99 and 100), 269 utimes, 326
#   futimesat, 348 utimensat and 412 utimensat_time64 (each then the next,
#   then utime, for a descriptor through its name in /proc), 281 to 297,
#   the socket calls, and 366 accept4 (then socketcall, and accept4 then
#   accept), 365 recvmmsg and 374 sendmmsg (then a recvmsg or a sendmsg
#   for each message), 327 fstatat64 (stat, lstat and fstat take the old
#   calls; only a real directory descriptor reaches it), 338
#   set_robust_list (only for a robust mutex, whose owner dies: never with
#   one thread), 358 dup3 (then dup2 and fcntl), 359 pipe2 (then pipe and
#   fcntl), 369 prlimit64 (then getrlimit and setrlimit), 397 statx (then
#   stat64 and the others).
late_with_fallback=" 238 239 240 242 248 256 262 263 264 265 266 267 269 $(seq -s ' ' 281 297) 326 327 338 348 358 359 365 366 369 
 374 397 403 404 407 412 422 "
floor=226

# noted_calls FILE: the numbers of the calls noted in FILE's .cpuctrl.calls
# (little-endian words, as the build machine's), as SWI numbers.
noted_calls() {
  local words
  words=$(mktemp)
  "$objcopy" --dump-section .cpuctrl.calls="$words" "$1" "$words.elf" 2>/dev/null || true
  od -An -v -tu4 "$words" | tr -s ' ' '\n' | grep . | while read -r n; do printf '0x%x\n' $((n | 0x900000)); done
  rm -f "$words" "$words.elf"
}

status=0
fail() {
  echo "$file: $1"
  [ -n "${2:-}" ] && echo "$2" | sort | uniq -c | head -10
  status=1
}

for file in "$@"; do
  versions=$("$readelf" -h "$file" | sed -n 's/^ *Flags: *0x\([0-9a-f]*\).*/\1/p' |
             while read -r flags; do echo $(( 0x$flags >> 24 )); done | sort -u)
  [ "$versions" = "$want_version" ] || fail "ELF EABI version ${versions//$'\n'/, }, not $want_version"

  dump=$("$objdump" -d --no-show-raw-insn "$file")
  code=$(awk -F'\t' 'NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ {print $2 "\t" $3}' <<<"$dump")
  if [ "$abi" = oabi ]; then
    bad=$(grep -E '^(svc|swi)' <<<"$code" | grep -vE '^(svc|swi)[a-z]*[[:space:]]+0x009[0-9a-f]{5}$' || true)
    [ -z "$bad" ] || fail "system calls without an old-ABI number:" "$bad"
    if [ "$("$readelf" -h "$file" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')" = EXEC ]; then
      late=$({ grep -oE '^(svc|swi)[a-z]*[[:space:]]+0x009[0-9a-f]{5}$' <<<"$code" | awk '{print $NF}'
               noted_calls "$file"; } | sort -u |
             while read -r n; do
               n=$((n - 0x900000))
               if [ "$n" -ge "$floor" ] && [ "$n" -lt $((0x0f0000)) ] && [[ $late_with_fallback != *" $n "* ]]; then
                 echo "call $n"
               fi
             done)
      [ -z "$late" ] || fail "system calls that the handheld's kernel (Linux 2.4) lacks:" "$late"
    fi
  fi
  bad=$(grep -E -e '^mvn[a-z]*[[:space:]]+[a-z0-9]+, #61440' -e '^\.word[[:space:]]+0xffff0f[6-9a-f][0-9a-f]$' \
        <<<"$code" || true)
  [ -z "$bad" ] || fail "uses the kernel's user-helper page:" "$bad"
  bad=$([ -z "$thread_pointer" ] || awk -f "$here/r9_writes.awk" <<<"$dump")
  [ -z "$bad" ] || fail "writes r9, the thread pointer (built without -ffixed-r9?):" "$bad"
  read_tp=$(awk '/^[0-9a-f]+ <__aeabi_read_tp>:$/ { on = 1; next } /^$/ { on = 0 }
                 on && NF >= 2 { sub(/^[^\t]*\t/, ""); sub(/[ \t]*[;@].*$/, ""); gsub(/\t/, " "); print }' <<<"$dump")
  [ -z "$read_tp" ] || [ "$read_tp" = $'mov r0, r9\nbx lr' ] ||
    fail "defines an __aeabi_read_tp that does not read r9:" "$read_tp"

  if ! grep -qE '[[:space:]]\.symtab[[:space:]]' <<<"$("$readelf" -S -W "$file")"; then
    fail "has no symbol table: give the unstripped file"
    continue
  fi
  symbols=$("$nm" "$file" 2>/dev/null | awk '{print $NF}')
  guard='|__stack_chk_guard|__guard_setup'
  ! grep -qx __init_ssp <<<"$symbols" || guard=""
  bad=$(grep -xE "__arm_set_tls$guard" <<<"$symbols" || true)
  [ -z "$bad" ] || fail "needs the thread register or a stack guard:" "$bad"
done
[ $status -eq 0 ] && echo "kernel_abi_check: $# files, $abi_title, nothing the handheld's kernel lacks"
exit $status
