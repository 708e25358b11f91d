#!/usr/bin/env bash
# The board's clock block at the register level, on the built emulator
# with no kernel and no guest code: QEMU's qtest protocol reads and writes
# the bus as a core would, and the block's access log says what reached it.
#   clock_qtest.sh QEMU_SYSTEM_ARM SIMCHIP
# Cases: every named register at reset holds the simulated chip's
# power-on value; every bit of each plain register is writable and reads
# back; 8-bit, 32-bit and unaligned 16-bit accesses are refused on the bus
# (logged as refused, reading 0, writing nothing: an unaligned halfword
# reaches the block as two bytes); an offset of the window
# that the map names not holds what is written, as the simulated chip's
# image does, while past the window the bus reads 0 and keeps nothing;
# and a PLL's value register takes a new setting on the 4th read after
# it, the UPLL's pending bit set meanwhile.
set -euo pipefail
qemu=$1
simchip=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../install/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The register map, as the shell's variables: FPLL_SET_REG=0x0910 ...
eval "$("$here/../../scripts/lib/regs_h.sh" | sed -nE 's/^#define ([A-Z0-9_]+) (0x[0-9A-Fa-f]+)$/\1=\2/p')"
base=$WINDOW_PHYS_BASE

# A board of its own: the emulator under qtest, its bus on a coprocess.
start() {
  log=$work/log.$1
  coproc QTEST { exec "$qemu" -M cpuctrl-board -accel qtest -qtest stdio -qtest-log none -display none \
                   -nodefaults -monitor none -serial none -global "cpuctrl-clock.log=$log"; }
}
# bus COMMAND...: one qtest command; prints its answer's value (or OK).
bus() {
  local answer
  echo "$*" >&"${QTEST[1]}"
  read -r -t 10 answer <&"${QTEST[0]}" || { echo "qtest: no answer to '$*'"; return 1; }
  case $answer in
    "OK 0x"*) printf '0x%04X\n' "$((${answer#OK }))" ;;
    OK) echo OK ;;
    *) echo "qtest: '$*' answered '$answer'"; return 1 ;;
  esac
}
# stop: the emulator ends as on a shutdown, its log complete.
stop() {
  kill -TERM "$QTEST_PID"
  wait "$QTEST_PID" || true
}
reg() { printf '0x%X' $((base + $1)); }
word() { od -An -tu2 -j "$(($2))" -N2 "$1" | tr -d ' '; }

named=(PLL_POWER_REG PLL_STATUS_REG CLK_ENABLE_REG FPLL_SET_REG FPLL_VAL_REG UPLL_SET_REG UPLL_VAL_REG APLL_VAL_REG
       CLK_DIV_REG DISP_CLK_REG INT_ENABLE_920_REG INT_ENABLE_940_REG INT_PENDING_920_REG INT_PENDING_940_REG
       CTRL_940_REG)
# Those whose read or write does more than hold a word: the PLLs'.
plain=(PLL_POWER_REG CLK_ENABLE_REG APLL_VAL_REG CLK_DIV_REG DISP_CLK_REG INT_ENABLE_920_REG INT_ENABLE_940_REG
       INT_PENDING_920_REG INT_PENDING_940_REG CTRL_940_REG)

# Reset: the power-on values, the simulated chip's.
"$simchip" prepare "$work/image"
"$simchip" save "$work/image" "$work/power-on"
start reset
wrong=""
for name in "${named[@]}"; do
  want=$(printf '0x%04X' "$(word "$work/power-on" "${!name}")")
  got=$(bus readw "$(reg "${!name}")")
  [ "$got" = "$want" ] || wrong+=" $name=$got (power-on $want)"
done
stop
check "every named register holds its power-on value at reset" '[ -z "$wrong" ]'
[ -z "$wrong" ] || echo "  $wrong"

# Every bit of each plain register is writable, and reads back.
start bits
wrong=""
for name in "${plain[@]}"; do
  for value in 0xFFFF 0x0000 0xA55A 0x5AA5; do
    bus writew "$(reg "${!name}")" "$value" >/dev/null
    got=$(bus readw "$(reg "${!name}")")
    [ "$got" = "$value" ] || wrong+=" $name: wrote $value, read $got;"
  done
done
stop
check "every bit of each plain register is writable and reads back" '[ -z "$wrong" ]'
[ -z "$wrong" ] || echo "  $wrong"

# Accesses of another width, or unaligned: refused, reading 0, writing
# nothing, and logged as refused.
start widths
at=$(reg "$CLK_DIV_REG")
bus writew "$at" 0x1234 >/dev/null
results=$(bus readb "$at"; bus readl "$at"; bus readw "$(reg $((CLK_DIV_REG + 1)))"
          bus writeb "$at" 0xFF; bus writel "$at" 0xFFFFFFFF; bus writew "$(reg $((CLK_DIV_REG + 1)))" 0xFFFF
          bus readw "$at")
stop
# shellcheck disable=SC2034 # read by a check's condition
want=$(printf '%s\n' 0x0000 0x0000 0x0000 OK OK OK 0x1234)
check "8-bit, 32-bit and unaligned accesses read 0 and write nothing" '[ "$results" = "$want" ]'
# An unaligned halfword reaches the block as the bus splits it, a byte
# at a time.
off=$(printf '0x%04X' "$CLK_DIV_REG") odd=$(printf '0x%04X' $((CLK_DIV_REG + 1)))
next=$(printf '0x%04X' $((CLK_DIV_REG + 2)))
# shellcheck disable=SC2034 # read by a check's condition
want="write $off 0x1234 16
refused read $off 8
refused read $off 32
refused read $odd 8
refused read $next 8
refused write $off 8
refused write $off 32
refused write $odd 8
refused write $next 8
read $off 0x1234 16"
check "... and each reaches the block as refused accesses of their widths" '[ "$(cat "$log")" = "$want" ]'

# An offset of the window that the map names not, and the bus past the
# window.
start unnamed
# shellcheck disable=SC2034 # read by a check's condition
results=$(bus writew "$(reg 0xFFFE)" 0xBEEF; bus readw "$(reg 0xFFFE)"
          bus writew "$(reg "$WINDOW_SIZE")" 0xBEEF; bus readw "$(reg "$WINDOW_SIZE")")
stop
# shellcheck disable=SC2034 # read by a check's condition
want=$(printf '%s\n' OK 0xBEEF OK 0x0000)
check "an unnamed offset of the window holds a word; past the window nothing is kept" '[ "$results" = "$want" ]'

# The PLLs take a setting on the 4th read of their value (the UPLL's also
# by reads of the status register), the pending bit set until then.
start plls
fpll=$(bus readw "$(reg "$FPLL_VAL_REG")")
bus writew "$(reg "$FPLL_SET_REG")" 0x5F04 >/dev/null
reads=$(for _ in 1 2 3 4 5; do bus readw "$(reg "$FPLL_VAL_REG")"; done)
# shellcheck disable=SC2034 # read by a check's condition
want=$(printf '%s\n' "$fpll" "$fpll" "$fpll" 0x5F04 0x5F04)
check "the FPLL's value register takes the setting on its 4th read" '[ "$reads" = "$want" ]'
upll=$(bus readw "$(reg "$UPLL_VAL_REG")")
bus writew "$(reg "$UPLL_SET_REG")" 0x4E02 >/dev/null
# shellcheck disable=SC2034 # read by a check's condition
reads=$(bus readw "$(reg "$PLL_STATUS_REG")"; bus readw "$(reg "$UPLL_VAL_REG")"; bus readw "$(reg "$PLL_STATUS_REG")"
        bus readw "$(reg "$UPLL_VAL_REG")"; bus readw "$(reg "$PLL_STATUS_REG")")
stop
pending=$(printf '0x%04X' "$PLL_STATUS_UPLL_PENDING")
# shellcheck disable=SC2034 # read by a check's condition
want=$(printf '%s\n' "$pending" "$upll" "$pending" 0x4E02 0x0000)
check "the UPLL is pending until the 4th read of its status or value, then holds the setting" '[ "$reads" = "$want" ]'
exit $status
