#!/usr/bin/env bash
# The device binaries as init on a real Linux kernel that is as strict as
# the handheld's (build.sh), with the kernel's own /dev/mem, on the test
# board (qemu.sh), whose clock block at 0xC0000000 refuses every access
# that is not one aligned 16-bit access and logs every access:
#   real_kernel_test.sh DOWNLOADS OLD_ABI_BUILD EABI_BUILD VERSION SIMCHIP
# (a build folder that does not exist is skipped; each holds
# tool/cpuclock, tool/clockinfo, examples/set_cpu_clock and
# examples/clock_snapshot, and may hold examples/formatted_io, a program of
# the SDK's C runtime table, dietlibc/ and libgcc/, for the board's probe,
# and, as a build tree, its SDK, for the SDK's runtime on the old kernel;
# VERSION is the one clockinfo --help states; SIMCHIP makes the simulated
# chip's images). The old-ABI binaries run on the old-ABI kernel, the EABI
# ones on the EABI kernel.
#
# Each case runs twice from the same registers: on the board, and on the
# simulated chip under qemu-arm -cpu ti925t. Both must end with the same
# status, print the same bytes and leave the same registers, apart from
# what only the board models: its PLLs settle during a run (FPLL_VAL_REG,
# UPLL_VAL_REG and the UPLL's pending bit), the image's only between runs.
# The full runs' traffic on the bus must be exactly traffic/NAME, access by
# access. The board's own behaviour is probed too: its power-on values are
# the simulated chip's, and a reboot restores them; its PLLs settle on
# the 4th read; a restore of a UPLL word other than the one in place
# waits for it to settle; an init file of the wrong size is refused.
#
# The SDK's C and C++ runtime (c_runtime.cpp, built with the build's SDK)
# runs on each kernel, the old-ABI one with the 2.4 system-call floor:
# stdio, the clocks, sleeps and waits, files and descriptors, stat, a
# 64-bit offset, signals, abort, an exception, a system call by a number
# known only at run time, the set*id calls, locks, itimers, System V IPC
# and sockets, each with its status, and a stack guard that differs from
# boot to boot; the SDK's atomics case, and its threads cases in C and
# C++ on both (on the old-ABI one, threads are clone'd processes). A probe
# without a C library shows the old-ABI kernel's 2.4 interface: no call
# above 225, the indirect call with the base only, no AT_RANDOM.
#
# That the kernel is as strict as the handheld's is shown too: a probe of
# our own finds no set_tls and dies with SIGILL at the user helper, where
# qemu's user-mode emulator offers both; each ABI's cpuclock dies by a
# signal on the other ABI's kernel. And a probe of the bus (board_probe.c):
# a byte or a 32-bit access to the window ends the program with SIGBUS.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$top/scripts/lib/abi.sh"
downloads=$1
oabi_build=$2
eabi_build=$3
version=$4
simchip=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=$work # what every case reads; $work is each case's own
passed=0
failed=0
pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAILED: $1"; failed=$((failed + 1)); }
check() { if eval "$2"; then pass "$1"; else fail "$1"; fi; }

board=$("$top/board/qemu.sh" "$downloads" | tail -1)
export CPUCTRL_BOARD_QEMU=$board/qemu-system-arm

# The registers that a case starts from, as simchip save writes them:
# power-on values, and variants. poke WINDOW OFFSET VALUE sets one register.
poke() { printf "\\x$(printf %02x $(($3 & 0xff)))\\x$(printf %02x $(($3 >> 8)))" |
         dd of="$1" bs=1 seek=$(($2)) conv=notrunc status=none; }
peek() { echo $((0x$(od -An -tx2 -j$(($2)) -N2 "$1" | tr -d ' '))); }
# board_only FILE: FILE without what only the board models, the PLLs'
# settling during a run: both PLL value registers and the pending bit.
board_only() {
  poke "$1" 0x0912 0
  poke "$1" 0x0916 0
  poke "$1" 0x0902 $(($(peek "$1" 0x0902) & ~0x0002))
}
# console FILE: FILE as the serial console carries it, each "\n" as "\r\n".
console() {
  local text
  text=$(cat "$1"; echo .)
  text=${text%.}
  printf '%s' "${text//$'\n'/$'\r\n'}"
}
mkdir -p "$work/sim/dev"
"$simchip" prepare "$work/sim/dev/mem"
"$simchip" save "$work/sim/dev/mem" "$files/power-on"
cp "$files/power-on" "$files/apll-off"
poke "$files/apll-off" 0x0900 0x0100    # PLL_POWER_REG: the APLL powered down
cp "$files/power-on" "$files/upll-pending"
poke "$files/upll-pending" 0x0902 0x0002 # PLL_STATUS_REG: a UPLL change pending
cp "$files/power-on" "$files/upll-other"
poke "$files/upll-other" 0x0914 0x3C06   # UPLL_SET_REG and UPLL_VAL_REG: another word
poke "$files/upll-other" 0x0916 0x3C06
head -c 131072 /dev/zero > "$files/window-128k"

# same WHAT KERNEL STATUS [--no-mem] [--init WINDOW] [--upll-stuck]
#      [--traffic NAME] [--sim-init WINDOW] PROGRAM [ARGUMENT...]
# Runs PROGRAM on the board (from WINDOW, power-on values by default) and
# on the simulated chip (from the same registers; --upll-stuck there is the
# pending bit that WINDOW holds, which a file never clears). Both must end
# with STATUS, print the same bytes (the simulated chip's stdout, then its
# stderr; the console shows each "\n" as "\r\n") and leave the same
# registers but for board_only's. The board's log goes to $work/log; with
# --traffic it must be traffic/NAME exactly. $same_ok says whether all of
# that held, for the checks that follow a case. (--sim-init starts the
# simulated chip elsewhere, for the self-checks.)
same() {
  local what=$1 kernel=$2 status=$3 window=$files/power-on mem=1 traffic="" boot=() got=0 sim=0 sim_window=""
  shift 3
  while :; do
    case $1 in
      --no-mem) mem=""; boot+=(--no-mem); shift ;;
      --init) window=$2; shift 2 ;;
      --sim-init) sim_window=$2; shift 2 ;;
      --upll-stuck) boot+=(--upll-stuck); shift ;;
      --traffic) traffic=$2; shift 2 ;;
      *) break ;;
    esac
  done
  rm -rf "$work/sim" "$work/log" "$work/final"
  mkdir -p "$work/sim/dev"
  "$top/board/boot.sh" "${boot[@]}" --init "$window" --final "$work/final" --log "$work/log" "$kernel" "$@" \
    >"$work/board-out" || got=$?
  if [ -n "$mem" ]; then
    "$simchip" prepare "$work/sim/dev/mem"
    dd if="${sim_window:-$window}" of="$work/sim/dev/mem" bs=65536 seek=$((0xC0000000 / 65536)) conv=notrunc status=none
  fi
  qemu-arm -cpu ti925t -L "$work/sim" "$@" >"$work/sim-out" 2>"$work/sim-err" || sim=$?
  # The programs write their error last: the console shows it after the rest.
  { console "$work/sim-out"; console "$work/sim-err"; } >"$work/want"
  local problems=""
  [ "$got" = "$status" ] || problems+=" board status $got, not $status;"
  [ "$sim" = "$status" ] || problems+=" simulated chip status $sim, not $status;"
  cmp -s "$work/want" "$work/board-out" || problems+=" outputs differ;"
  if [ -n "$mem" ]; then
    "$simchip" save "$work/sim/dev/mem" "$work/sim-final"
    cp "$work/final" "$work/board-final"
    board_only "$work/sim-final"
    board_only "$work/board-final"
    cmp -s "$work/sim-final" "$work/board-final" || problems+=" registers differ at the end;"
  else
    [ ! -s "$work/log" ] || problems+=" the board saw accesses;"
  fi
  if [ -n "$traffic" ] && ! cmp -s "$here/traffic/$traffic" "$work/log"; then
    problems+=" traffic is not traffic/$traffic;"
  fi
  if [ -z "$problems" ]; then
    pass "$what"
    same_ok=1
    return
  fi
  fail "$what:$problems"
  same_ok=""
  diff <(sed -n 'l 0' "$work/want") <(sed -n 'l 0' "$work/board-out") | sed -n 's/^</  -/p; s/^>/  +/p' | head -20 || true
  [ -z "$traffic" ] || diff "$here/traffic/$traffic" "$work/log" | head -20 || true
}
# then_check WHAT CONDITION: check, after a case that passed.
then_check() { [ -z "$same_ok" ] || check "$@"; }

# expect WHAT KERNEL STATUS OUTPUT [BOOT OPTION...] PROGRAM [ARGUMENT...]:
# on the board alone, from power-on values unless an option says otherwise,
# PROGRAM prints OUTPUT and ends with STATUS.
expect() {
  local what=$1 kernel=$2 status=$3 output=$4 got=0 boot=(--init "$files/power-on") compare=1
  shift 4
  while [[ $1 == --* ]]; do
    case $1 in
      --no-mem | --upll-stuck) boot+=("$1"); shift ;;
      --no-init) boot=("${boot[@]:2}"); shift ;;
      --output-ignored) compare=""; shift ;;
      *) boot+=("$1" "$2"); shift 2 ;;
    esac
  done
  printf '%s' "${output//$'\n'/$'\r\n'}" > "$work/want"
  "$top/board/boot.sh" "${boot[@]}" "$kernel" "$@" > "$work/got" 2>"$work/said" || got=$?
  if [ "$got" = "$status" ] && { [ -z "$compare" ] || cmp -s "$work/want" "$work/got"; }; then
    pass "$what"
  else
    fail "$what: status $got, not $status; output (- wanted, + got):"
    diff <(sed -n 'l 0' "$work/want") <(sed -n 'l 0' "$work/got") | sed -n 's/^</  -/p; s/^>/  +/p' || true
  fi
}

# cases ABI BUILD KERNEL: the cases of one build on its own kernel.
cases() {
  local abi=$1 build=$2 kernel=$3
  local cpuclock=$build/tool/cpuclock clockinfo=$build/tool/clockinfo
  same "$abi cpuclock 0 10 200" "$kernel" 0 --traffic cpuclock-0-10-200 "$cpuclock" 0 10 200
  then_check "$abi cpuclock 0 10 200 sets 0x6400 and reports the power-on FPLL" \
      'grep -q "set LCD-Timing = 0x6400" "$work/board-out" && grep -q "Sys.-Freq. = 199065600Hz M73 P1 S0" "$work/board-out"'
  same "$abi cpuclock, display clock from the UPLL" "$kernel" 0 "$cpuclock" 1 -5
  same "$abi cpuclock 0 10 254" "$kernel" 0 "$cpuclock" 0 10 254
  same "$abi cpuclock with the APLL off" "$kernel" 0 --init "$files/apll-off" "$cpuclock" 0 10 200
  then_check "$abi cpuclock with the APLL off: ACLK 0 Hz, its value register never read" \
      'grep -q "^ACLK-Freq. = 0Hz" "$work/board-out" && ! grep -q "^read 0x0918 " "$work/log"'
  for arguments in "" "0 10 200 0" "0 37" "1 -6" "0 0 32" "0 0 321"; do
    # shellcheck disable=SC2086
    same "$abi cpuclock $arguments: refused" "$kernel" 1 "$cpuclock" $arguments
    then_check "$abi cpuclock $arguments: no register touched" '[ ! -s "$work/log" ]'
  done
  same "$abi cpuclock without /dev/mem" "$kernel" 2 --no-mem "$cpuclock" 0 10 200
  same "$abi clockinfo" "$kernel" 0 "$clockinfo"
  then_check "$abi clockinfo only reads" '[ -s "$work/log" ] && ! grep -qv "^read " "$work/log"'
  same "$abi clockinfo 254" "$kernel" 0 "$clockinfo" 254
  same "$abi clockinfo with the APLL off" "$kernel" 0 --init "$files/apll-off" "$clockinfo"
  then_check "$abi clockinfo with the APLL off: ACLK off, its value register never read" \
      'grep -q "^ACLK: *off" "$work/board-out" && ! grep -q "^read 0x0918 " "$work/log"'
  same "$abi clockinfo --help" "$kernel" 0 "$clockinfo" --help
  then_check "$abi clockinfo --help names version $version" 'grep -q "clockinfo is part of cpuctrl $version" "$work/board-out"'
  same "$abi clockinfo without /dev/mem" "$kernel" 2 --no-mem "$clockinfo"
  same "$abi set_cpu_clock example" "$kernel" 0 "$build/examples/set_cpu_clock"
  # A program of the SDK's C runtime table, where the build has it.
  if [ -f "$build/examples/formatted_io" ]; then
    expect "$abi printf and scanf of floating point and long long" "$kernel" 0 \
      "$(cat "$here/../install/sdk-programs/formatted_io.expected")"$'\n' "$build/examples/formatted_io"
  fi
  same "$abi clock_snapshot example: capture, change, restore, the UPLL settles" "$kernel" 0 \
    --traffic clock_snapshot "$build/examples/clock_snapshot"
  same "$abi clock_snapshot example: the UPLL never settles, the wait ends at its bound" "$kernel" 1 \
    --init "$files/upll-pending" --upll-stuck --traffic clock_snapshot-upll-stuck "$build/examples/clock_snapshot"
  # A restore of the UPLL word when another one is in place: the board's
  # UPLL settles on it, and the wait sees it (the image's never would).
  expect "$abi clock_snapshot example: a UPLL word restored over another settles" "$kernel" 0 "" \
    --init "$files/upll-other" --final "$work/final" --output-ignored "$build/examples/clock_snapshot"
  check "$abi ... the UCLK reads 80179200 Hz at the end, and the UPLL holds the word, settled" \
    'grep -q "UCLK 80179200 Hz" "$work/got" && [ "$(peek "$work/final" 0x0914)" = $((0x4F02)) ] &&
     [ "$(peek "$work/final" 0x0916)" = $((0x4F02)) ] && [ "$(peek "$work/final" 0x0902)" = 0 ]'
  # The board itself, apart from the programs.
  expect "$abi board: an init file of 128 KiB is refused, in the emulator's words" "$kernel" 125 "" \
    --init "$files/window-128k" "$cpuclock" 0 10 200
  check "$abi board: ... which name its size" 'grep -q "holds 131072 bytes" "$work/said"'
  # The SDK's runtime, where the build has it.
  if [ -x "$files/c_runtime-$abi" ]; then
    local case
    while IFS='|' read -r case want_status want_output; do
      expect "$abi SDK runtime on this kernel: $case" "$kernel" "$want_status" "${want_output//\\n/$'\n'}" --no-mem \
        "$files/c_runtime-$abi" "$case"
    done <<'RUNTIME'
stdio|0|printf 42 2.500 text 1099511627776\nread back: a line\n
time|0|gettimeofday 0, clock_gettime(CLOCK_REALTIME) 0, the same second 1\ntime() follows, nanosleep 0\n
files|0|utime 0, utimes 0, mtime 1000000002; pipe2 0, close-on-exec 1, through it 1\nstat 0 size 12 regular 1, rename 0, read 12 "twelve bytes", unlink 0, gone 1\n
pread64|0|pwrite at 5 GiB 3, pread 3 "abc", size 5368709123\n
signal|0|raise: handled 10\nkill: handled 12, and the program goes on\n
abort|0|abort: the child ended by signal 6\n
exception|0|unwound 3\nunwound 2\nunwound 1\ncaught: deep enough\n
syscall|0|syscall(SYS_getpid) is getpid(): 1\nsetuid 0 setgid 0 seteuid 0 setegid 0 setreuid 0 setregid 0 setresuid 0 setresgid 0\n
clocks|0|clock_gettime 0; over a busy loop clock() advances 1, monotonic 1 and never back 1, process CPU time 1, thread CPU time 1\nthe date set back 0: system_clock goes back 1, steady_clock on 1\nclock_getres 0, at most 10 ms 1; steady_clock is steady 1\nclock_nanosleep of 50 ms 0, took 50 ms to 10 s 1; to a time 50 ms ahead 0, reached 1\n
waits|0|sem_timedwait of 1 s times out 1, after 1 s 1, under 0.2 s of CPU 1\nsetitimer 0; sem_wait woken by a handler's sem_post 1, under 0.2 s of CPU 1\npthread_cond_timedwait of 0.5 s times out 1, under 0.2 s of CPU 1\n
descriptor|0|mount /proc 0; futimens 0 mtime 1000000004, futimes 0 mtime 1000000006, on a closed descriptor EBADF\nsendfile from offset 2: 5, offset now 7; from the file's position: 3; sent "23456012"\nstatvfs 0 fstatvfs 0 statfs 0 fstatfs 0; block size 1, names up to 255, the same file system 1\n
kernel|0|flock 0, fcntl lock 0, madvise 0, setitimer and getitimer 0, 100 s set 1, alarm saw it 1\nsemop 0 value 1; shmat "shared" shmctl 0, attached 1; msgsnd 0 msgrcv 8 "message"; removed 0\nloopback up 0, listen 0, connect 0, accept4 close-on-exec 1, through it "ping" 1\nsocketpair 0, through it 1\n
devices|0|FBIOGET_VSCREENINFO ENOTTY, EVIOCGVERSION ENOTTY, JSIOCGAXES ENOTTY, SNDCTL_DSP_SPEED ENOTTY\nan input event of 16 bytes, at 1 s\n
RUNTIME
    # The stack guard: another in each of two boots, though the old-ABI
    # kernel gives no AT_RANDOM.
    local guard_status=0
    # shellcheck disable=SC2034 # read by a check's condition
    "$top/board/boot.sh" --no-mem --boots 2 "$kernel" "$files/c_runtime-$abi" guard | tr -d '\r' > "$work/guards" ||
      guard_status=$?
    check "$abi SDK runtime on this kernel: the stack guard differs from boot to boot" \
      '[ "$guard_status" = 0 ] && [ "$(grep -cE "^guard [0-9a-f]{8}$" "$work/guards")" = 2 ] &&
       [ "$(sort -u "$work/guards" | wc -l)" = 2 ]'
  fi
  # Atomics against signal handlers, each compare-and-swap interrupted at
  # every instruction, as the kernel delivers the signals.
  if [ -x "$files/atomics-$abi" ]; then
    local atomics
    atomics=$(cat "$programs/atomics.expected"; echo .)
    expect "$abi atomics on this kernel, put right in signal handlers" "$kernel" 0 "${atomics%.}" --no-mem \
      "$files/atomics-$abi"
  fi
  # Threads, where the build has its SDK: the cases of the SDK's threads
  # programs, with fork while threads run and an exec from a threaded
  # program (which qemu-arm cannot run). The old-ABI kernel, Linux 2.4, has
  # none of the kernel's threads: there each thread is a process.
  if [ -x "$files/threads-$abi" ]; then
    local id program expected arguments want
    # shellcheck disable=SC2034 # id is the case's word
    while read -r id program want_status expected arguments; do
      want=$(cat "$programs/$expected.expected"; echo .)
      # shellcheck disable=SC2086 # no arguments, or one
      expect "$abi $program on this kernel: ${arguments:-all}" "$kernel" "$want_status" "${want%.}" --no-mem \
        "$files/$program-$abi" $arguments
    done < <(awk '$2 == "threads" || $2 == "threads_cxx"' "$programs/cases.txt"
      printf '%s\n' "threads_fork threads 0 threads-fork fork" "threads_exec threads 0 threads-exec exec")
  fi
  # The probes are built where the build's own C library is at hand.
  [ -x "$files/board_probe-$abi" ] || return 0
  local settled="0x4904 0x4904 0x4904 0x5d04 0x5d04
0x4f02 0x4f02 0x4f02 0x3c06 0x3c06
0x0000
"
  expect "$abi board: each PLL settles on the 4th read of its value register" "$kernel" 0 "$settled" \
    "$files/board_probe-$abi" settle
  rm -rf "$work/sim" && mkdir -p "$work/sim/dev" && "$simchip" prepare "$work/sim/dev/mem"
  qemu-arm -cpu ti925t -L "$work/sim" "$files/board_probe-$abi" registers >"$work/power-on-sim"
  expect "$abi board: without an init file it powers on as the simulated chip, and so again after a reboot" \
    "$kernel" 0 "$(cat "$work/power-on-sim" "$work/power-on-sim")"$'\n' --no-init --boots 2 \
    "$files/board_probe-$abi" registers
  # The bus: only a 16-bit access passes; the others end in SIGBUS.
  for access in read8 write8 read16 write16 read32 write32; do
    # shellcheck disable=SC2034 # read by a check's condition
    local want_status=135 want_output="" width=${access//[a-z]/} direction=${access%%[0-9]*}
    [ "$width" != 16 ] || { want_status=0; want_output="done"$'\n'; }
    expect "$abi bus probe: $access" "$kernel" "$want_status" "$want_output" --log "$work/log" \
      "$files/board_probe-$abi" "$access"
    if [ "$width" = 16 ]; then
      check "$abi bus probe: the $access passed" 'grep -qx "$direction 0x0900 0x0000 16" "$work/log"'
    else
      check "$abi bus probe: the $access is refused" '[ "$(cat "$work/log")" = "refused $direction 0x0900 $width" ]'
    fi
  done
}
# A program that ends by a signal, whichever: for a binary of the other ABI.
expect_signal() {
  local what=$1 kernel=$2 got=0
  shift 2
  "$top/board/boot.sh" "$kernel" "$@" > "$work/got" || got=$?
  if [ "$got" -gt 128 ]; then
    echo "ok: $what (signal $((got - 128)))"
    passed=$((passed + 1))
  else
    echo "FAILED: $what: status $got, not a signal"
    failed=$((failed + 1))
  fi
}

oabi_kernel=$("$top/board/kernel/build.sh" oabi "$downloads" | tail -1)
eabi_kernel=$("$top/board/kernel/build.sh" eabi "$downloads" | tail -1)

# expect itself: a wrong status or output is a failure.
if (passed=0 failed=0
    expect "a wrong status" "$oabi_kernel" 1 "" --no-mem "$oabi_build/tool/cpuclock" >/dev/null
    expect "a wrong output" "$oabi_kernel" 2 "cpuclock: something else" --no-mem "$oabi_build/tool/cpuclock" >/dev/null
    [ "$failed" -ne 2 ]); then
  echo "FAILED: expect() lets a wrong status or output pass"
  failed=$((failed + 1))
fi
# ... and same(): another traffic, or another status, is a failure.
if (passed=0 failed=0 work=$work/self-check
    mkdir "$work"
    same "other traffic" "$oabi_kernel" 0 --traffic clock_snapshot "$oabi_build/tool/cpuclock" 0 10 200 >/dev/null
    same "a wrong status" "$oabi_kernel" 1 "$oabi_build/tool/cpuclock" 0 10 200 >/dev/null
    cp "$files/power-on" "$work/masks" && poke "$work/masks" 0x3B40 0x00FF
    same "other registers at the end" "$oabi_kernel" 0 --sim-init "$work/masks" "$oabi_build/tool/cpuclock" 0 10 200 \
      >/dev/null
    cp "$files/power-on" "$work/fpll" && poke "$work/fpll" 0x0912 0x5D04
    same "another output" "$oabi_kernel" 0 --sim-init "$work/fpll" "$oabi_build/tool/cpuclock" 0 10 200 >/dev/null
    [ "$failed" -ne 4 ]); then
  echo "FAILED: same() lets other traffic, a wrong status, other registers or another output pass"
  failed=$((failed + 1))
fi

# The board's probe, for each ABI, on the builds' own C library.
"$top/scripts/lib/regs_h.sh" > "$files/cpuctrl_regs.h"
for abi in oabi eabi; do
  build=${abi}_build
  [ -d "${!build}/dietlibc" ] || continue
  abi_describe "$abi"
  arm-linux-gnueabi-gcc "${abi_flags[@]}" -Os -fno-stack-protector -nostdinc \
    -isystem "${!build}/dietlibc/include" -I "$files" -static -nostdlib "${!build}/dietlibc/bin-arm/start.o" \
    "$here/board_probe.c" -Wl,--start-group "${!build}/dietlibc/bin-arm/dietlibc.a" "${!build}/libgcc/libgcc.a" \
    -Wl,--end-group -o "$files/board_probe-$abi"
done

# The SDK's runtime, for each ABI, built with the build's SDK as a game is.
programs=$top/tests/install/sdk-programs
for abi in oabi eabi; do
  build=${abi}_build
  [ -f "${!build}/cmake_install.cmake" ] && [ -d "${!build}/musl" ] || continue
  cmake --install "${!build}" --prefix "$files/sdk-$abi" >/dev/null
  gxx=("$files/sdk-$abi"/bin/*-g++)
  "${gxx[0]}" -std=c++17 -O2 "$here/c_runtime.cpp" -o "$files/c_runtime-$abi"
  gcc=("$files/sdk-$abi"/bin/*-gcc)
  "${gcc[0]}" -O2 -pthread "$programs/threads.c" -o "$files/threads-$abi"
  "${gxx[0]}" -std=c++20 -O2 -pthread "$programs/threads_cxx.cpp" -o "$files/threads_cxx-$abi"
  "${gcc[0]}" -O2 "$programs/atomics.c" -o "$files/atomics-$abi"
  "$top/checks/kernel_abi_check.sh" "$abi" "$files/c_runtime-$abi" "$files/threads-$abi" "$files/threads_cxx-$abi" \
    "$files/atomics-$abi" \
    >/dev/null ||
    fail "the $abi SDK runtime programs ask for what the handheld's kernel lacks"
done

abi_gcc oabi -nostdlib -static -o "$work/probe" "$here/probe.S"
probe_found="set_tls: ENOSYS
calling the helper at 0xffff0fe0
"
expect "the old-ABI kernel has no set_tls and no user helper (SIGILL)" "$oabi_kernel" 132 "$probe_found" "$work/probe"
got=0
qemu-arm -cpu ti925t "$work/probe" > "$work/got" || got=$?
if [ "$got" = 0 ] && [ "$(cat "$work/got")" = "set_tls: done
calling the helper at 0xffff0fe0
the helper returned the thread pointer" ]; then
  echo "ok: qemu-arm offers both"
  passed=$((passed + 1))
else
  echo "FAILED: the probe under qemu-arm: status $got:"
  cat "$work/got"
  failed=$((failed + 1))
fi

# The old-ABI kernel's 2.4 interface, below the C library.
abi_gcc oabi -nostdlib -static -ffreestanding -fno-stack-protector -O2 -o "$work/floor_probe" "$here/floor_probe.c"
expect "the old-ABI kernel: the table ends at 225, the indirect call wants the base, no AT_RANDOM" "$oabi_kernel" 0 \
  "call 225 (readahead of descriptor -1): EBADF
call 230 (lgetxattr): ENOSYS
indirect call of getpid (20), a bare number: ENOSYS
indirect call of getpid, with the base: 1
AT_RANDOM: absent
" "$work/floor_probe"
got=0
qemu-arm -cpu ti925t "$work/floor_probe" > "$work/got" || got=$?
if [ "$got" = 0 ] && grep -q "^call 230 (lgetxattr): something else$" "$work/got" &&
   grep -q "bare number: something else$" "$work/got" && grep -q "^AT_RANDOM: given$" "$work/got"; then
  pass "... where qemu-arm offers call 230, a bare indirect number and AT_RANDOM"
else
  fail "the floor probe under qemu-arm: status $got: $(cat "$work/got")"
fi

oabi_cases() {
  cases oabi "$oabi_build" "$oabi_kernel"
  expect_signal "the old-ABI cpuclock on the EABI kernel" "$eabi_kernel" "$oabi_build/tool/cpuclock" 0 10 200
}
eabi_cases() {
  cases eabi "$eabi_build" "$eabi_kernel"
  expect "the EABI cpuclock on the old-ABI kernel (SIGILL)" "$oabi_kernel" 132 "" "$eabi_build/tool/cpuclock" 0 10 200
}
# The two builds' cases at once, each in a folder of its own; their lines
# and counts are taken in order when both have ended.
for abi in oabi eabi; do
  build=${abi}_build
  [ -x "${!build}/tool/cpuclock" ] || continue
  (work=$work/$abi passed=0 failed=0
   mkdir "$work"
   "${abi}_cases" >"$work/lines" 2>&1
   echo "$passed $failed" >"$work/counts") &
done
wait
for abi in oabi eabi; do
  [ -d "$work/$abi" ] || continue
  cat "$work/$abi/lines"
  if [ ! -f "$work/$abi/counts" ]; then
    echo "FAILED: the $abi cases stopped before their end"
    failed=$((failed + 1))
    continue
  fi
  read -r p f <"$work/$abi/counts"
  passed=$((passed + p))
  failed=$((failed + f))
done
echo "real_kernel: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
