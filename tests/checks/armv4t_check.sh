#!/usr/bin/env bash
# Checks that ELF files (executables, objects, archives) hold nothing the
# ARM920T cannot run: every file's build attributes say ARMv4T, and the
# disassembly holds no instruction of a later architecture. Executables
# must be given unstripped, so that data in the code reads as data.
set -euo pipefail
objdump=${OBJDUMP:-arm-linux-gnueabi-objdump}
readelf=${READELF:-arm-linux-gnueabi-readelf}

# ARMv5 and later: clz, blx, bkpt, the coprocessor "2" forms; v5TE: ldrd,
# strd, pld, mcrr, mrrc, the saturating and halfword DSP multiplies; v6 and
# later: exclusives, byte reversal, extends, packing, saturation, barriers,
# hints, bitfields, wide moves, divides, Thumb-2's it and cbz.
later='^(clz|blx|bkpt|ldc2|stc2|mcr2|mrc2|cdp2|ldrd|strd|pld|mcrr|mrrc|qd?(add|sub)|smla[bt][bt]|smlaw[bt]|smlal[bt][bt]|smul[bt][bt]|smulw[bt]|ldrex|strex|clrex|rev|sxt|uxt|sel|pkh|ssat|usat|cps|srs|rfe|setend|dmb|dsb|isb|wfi|wfe|sev|yield|ubfx|sbfx|bfi|bfc|movw|movt|mls|rbit|udiv|sdiv|cbn?z|it[te]*)'
# The v6K thread register: c13, c0, 3.
tls_register='mrc[a-z]*[[:space:]]+(p?15), 0, [a-z0-9]+, cr13, cr0, \{?3'

status=0
for file in "$@"; do
  # One "Tag_CPU_arch" per object (a line per archive member).
  arches=$("$readelf" -A "$file" | sed -n 's/^ *Tag_CPU_arch: //p' | sort -u)
  if [ "$arches" != "v4T" ]; then
    echo "$file: build attributes name ${arches:-no architecture}, not only v4T"
    status=1
  fi
  bad=$("$objdump" -d --no-show-raw-insn "$file" |
        awk -F'\t' 'NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ {print $2 "\t" $3}' |
        grep -E -e "$later" -e "$tls_register" || true)
  if [ -n "$bad" ]; then
    echo "$file: instructions the ARMv4T core lacks:"
    echo "$bad" | sort | uniq -c | head -20
    status=1
  fi
done
[ $status -eq 0 ] && echo "armv4t_check: $# files, ARMv4T only"
exit $status
