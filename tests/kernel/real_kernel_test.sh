#!/usr/bin/env bash
# The device binaries as init on a real Linux kernel that is as strict as
# the handheld's (build.sh), with the kernel's own /dev/mem:
#   real_kernel_test.sh DOWNLOADS OLD_ABI_BUILD EABI_BUILD VERSION
# (a build folder that does not exist is skipped; each holds
# tool/cpuclock, tool/clockinfo, examples/set_cpu_clock and
# examples/clock_snapshot, and may hold examples/formatted_io, a program of
# the SDK's C runtime table; VERSION is the one clockinfo --help states). The old-ABI binaries run
# on the old-ABI kernel, the EABI ones on the EABI kernel. Physical
# 0xC0000000 of the versatilepb board reads as zero and ignores writes, so
# the chip reads all-zero: every PLL word is 0, which is M 0, P 0, S 0 and
# 8 * 7372800 / 2 = 29491200 Hz.
#
# That the kernel is as strict as the handheld's is shown too: a probe of
# our own finds no set_tls and dies with SIGILL at the user helper, where
# qemu's user-mode emulator offers both; each ABI's cpuclock dies by a
# signal on the other ABI's kernel.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
downloads=$1
old_build=$2
eabi_build=$3
version=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# expect WHAT KERNEL STATUS OUTPUT [--no-mem] PROGRAM [ARGUMENT...]
# OUTPUT is what the program writes; the console shows each "\n" as
# "\r\n" (the terminal's output processing).
expect() {
  local what=$1 kernel=$2 status=$3 output=$4 got=0 boot=("$here/boot.sh")
  shift 4
  if [ "$1" = --no-mem ]; then
    boot+=(--no-mem)
    shift
  fi
  printf '%s' "${output//$'\n'/$'\r\n'}" > "$work/want"
  "${boot[@]}" "$kernel" "$@" > "$work/got" || got=$?
  if [ "$got" = "$status" ] && cmp -s "$work/want" "$work/got"; then
    echo "ok: $what"
    passed=$((passed + 1))
  else
    echo "FAILED: $what: status $got, not $status; output (- wanted, + got):"
    diff <(sed -n 'l 0' "$work/want") <(sed -n 'l 0' "$work/got") | sed -n 's/^</  -/p; s/^>/  +/p' || true
    failed=$((failed + 1))
  fi
}

zero=29491200
mem_error=": cannot map the clock registers from /dev/mem: No such file or directory"$'\n'
# cpuclock ends its lines in "\r\n" itself.
crlf=$'\r\n'
cpuclock_report="Sys.-Freq. = ${zero}Hz M0 P0 S0${crlf}UCLK-Freq. = ${zero}Hz${crlf}ACLK-Freq. = ${zero}Hz${crlf}"
clockinfo_report="FPLL setting:   word 0x0000 (M 0, P 0, S 0) = $zero Hz
FPLL value:     word 0x0000 (M 0, P 0, S 0) = $zero Hz
920 core clock: $zero Hz (FPLL / 1, divider field 0)
940 core clock: $zero Hz (FPLL / 1, divider field 0)
DCLK:           $zero Hz (FPLL / 1, divider field 0)
UCLK:           $zero Hz
ACLK:           $zero Hz
Display clock:  register 0x0000, source unknown (bits 15..14 = 0), timing value 0x00
940 clock:      off (clock enable register 0x0000)
"
clockinfo_help="usage: clockinfo [MHZ]
Prints the clocks of the system-on-chip, changing nothing:
  the FPLL setting and value words with their M, P and S fields and frequency,
  the 920 and 940 core clocks and DCLK with their divider fields,
  UCLK and ACLK (or that their PLL is off),
  the display clock register with its source (FPLL or UPLL) and timing value,
  and whether the 940's clock runs.
With MHZ, it also shows the FPLL word and frequency that 'cpuclock SOURCE OFFSET MHZ'
would program (the CPU clock moves in steps of 2.4576 MHz), or that cpuclock would
refuse it (it accepts 33 to 320).
Exit status: 0 done, 1 wrong usage, 2 the clock registers could not be mapped.
clockinfo is part of cpuctrl $version.
"

# cases ABI BUILD KERNEL: the cases of one build on its own kernel.
cases() {
  local abi=$1 build=$2 kernel=$3
  local cpuclock=$build/tool/cpuclock clockinfo=$build/tool/clockinfo
  expect "$abi cpuclock, display clock from the FPLL, and the CPU clock" "$kernel" 0 \
    "set Timing-Prescaler = 10${crlf}...set to FPLL-Clockgen...${crlf}set LCD-Timing = 0x0000${crlf}set CPU-Frequency = 200MHz${crlf}$cpuclock_report" \
    "$cpuclock" 0 10 200
  expect "$abi cpuclock, display clock from the UPLL" "$kernel" 0 \
    "set Timing-Prescaler = -5${crlf}...set to UPLL-Clockgen...${crlf}set LCD-Timing = 0x0000${crlf}$cpuclock_report" \
    "$cpuclock" 1 -5
  expect "$abi cpuclock, no arguments" "$kernel" 1 "" "$cpuclock"
  expect "$abi cpuclock, four arguments" "$kernel" 1 "" "$cpuclock" 0 10 200 0
  expect "$abi cpuclock, FPLL offset 37" "$kernel" 1 "" "$cpuclock" 0 37
  expect "$abi cpuclock, UPLL offset -6" "$kernel" 1 "" "$cpuclock" 1 -6
  expect "$abi cpuclock, 32 MHz" "$kernel" 1 "" "$cpuclock" 0 0 32
  expect "$abi cpuclock, 321 MHz" "$kernel" 1 "" "$cpuclock" 0 0 321
  expect "$abi cpuclock without /dev/mem" "$kernel" 2 "cpuclock$mem_error" --no-mem "$cpuclock" 0 10 200
  expect "$abi clockinfo" "$kernel" 0 "$clockinfo_report" "$clockinfo"
  expect "$abi clockinfo 254" "$kernel" 0 \
    "${clockinfo_report}cpuclock for 254 MHz would set FPLL word 0x5F04 = 253132800 Hz (920 core clock 253132800 Hz)"$'\n' \
    "$clockinfo" 254
  expect "$abi clockinfo --help" "$kernel" 0 "$clockinfo_help" "$clockinfo" --help
  expect "$abi clockinfo without /dev/mem" "$kernel" 2 "clockinfo$mem_error" --no-mem "$clockinfo"
  expect "$abi set_cpu_clock example" "$kernel" 0 "920 at $zero Hz (M0 P0 S0)"$'\n' "$build/examples/set_cpu_clock"
  # A program of the SDK's C runtime table, where the build has it.
  if [ -f "$build/examples/formatted_io" ]; then
    expect "$abi printf and scanf of floating point and long long" "$kernel" 0 \
      "$(cat "$here/../install/sdk-programs/formatted_io.expected")"$'\n' "$build/examples/formatted_io"
  fi
  # The UPLL never reports the new setting: the wait ends at its bound.
  expect "$abi clock_snapshot example, the UPLL wait ends" "$kernel" 1 "940 interrupt mask was 0x0000
changed:
  FPLL setting word 0x0000
  920 core $zero Hz (FPLL M0 P0 S0, divider 0)
  940 core $zero Hz (divider 0), clock off
  DCLK $zero Hz, UCLK $zero Hz, ACLK $zero Hz
clock_snapshot: the UPLL did not settle after the restore
" "$build/examples/clock_snapshot"
}

# A program that ends by a signal, whichever: for a binary of the other ABI.
expect_signal() {
  local what=$1 kernel=$2 got=0
  shift 2
  "$here/boot.sh" "$kernel" "$@" > "$work/got" || got=$?
  if [ "$got" -gt 128 ]; then
    echo "ok: $what (signal $((got - 128)))"
    passed=$((passed + 1))
  else
    echo "FAILED: $what: status $got, not a signal"
    failed=$((failed + 1))
  fi
}

old_kernel=$("$here/build.sh" oabi "$downloads" | tail -1)
eabi_kernel=$("$here/build.sh" eabi "$downloads" | tail -1)

# expect itself: a wrong status or output is a failure.
if (passed=0 failed=0
    expect "a wrong status" "$old_kernel" 1 "" --no-mem "$old_build/tool/cpuclock" >/dev/null
    expect "a wrong output" "$old_kernel" 2 "cpuclock: something else" --no-mem "$old_build/tool/cpuclock" >/dev/null
    [ "$failed" -ne 2 ]); then
  echo "FAILED: expect() lets a wrong status or output pass"
  failed=$((failed + 1))
fi

arm-linux-gnueabi-gcc -mabi=apcs-gnu -march=armv4t -marm -nostdlib -static -o "$work/probe" "$here/probe.S"
probe_found="set_tls: ENOSYS
calling the helper at 0xffff0fe0
"
expect "the old-ABI kernel has no set_tls and no user helper (SIGILL)" "$old_kernel" 132 "$probe_found" "$work/probe"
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

old_cases() {
  cases old "$old_build" "$old_kernel"
  expect_signal "the old-ABI cpuclock on the EABI kernel" "$eabi_kernel" "$old_build/tool/cpuclock" 0 10 200
}
eabi_cases() {
  cases eabi "$eabi_build" "$eabi_kernel"
  expect "the EABI cpuclock on the old-ABI kernel (SIGILL)" "$old_kernel" 132 "" "$eabi_build/tool/cpuclock" 0 10 200
}
# The two builds' cases at once, each in a folder of its own; their lines
# and counts are taken in order when both have ended.
for abi in old eabi; do
  build=${abi}_build
  [ -x "${!build}/tool/cpuclock" ] || continue
  (work=$work/$abi passed=0 failed=0
   mkdir "$work"
   "${abi}_cases" >"$work/lines" 2>&1
   echo "$passed $failed" >"$work/counts") &
done
wait
for abi in old eabi; do
  [ -f "$work/$abi/counts" ] || continue
  cat "$work/$abi/lines"
  read -r p f <"$work/$abi/counts"
  passed=$((passed + p))
  failed=$((failed + f))
done
echo "real_kernel: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
