#!/usr/bin/env bash
# Checks that ELF files (executables, objects, archives) hold nothing the
# ARM920T cannot run: every file's build attributes say ARMv4T and nothing
# beyond it (no floating-point or SIMD unit, no Thumb-2), and its code holds
# only instructions that ARMv4T defines, with results that it defines.
# That is an allow-list, read from
# the disassembly for ARMv4T (objdump -m armv4t), which shows a later
# architecture's encodings as UNDEFINED or UNPREDICTABLE: data processing,
# multiplies, loads and stores, swaps, branches, bx, svc, and mrs and msr of
# the status registers, and in Thumb code their 16-bit Thumb-1 forms (".n",
# neg); no coprocessor instruction (the core has no FPU,
# and cp15, the thread register's among them, is not the program's). udf,
# the encoding that every ARM architecture, ARMv4T's too, keeps undefined,
# is how the compiler traps (__builtin_trap, and the paths it isolates as
# undefined behaviour): on the core it raises SIGILL, as it should.
# Executables must be given unstripped, so that data in the code reads as
# data.
set -euo pipefail
objdump=${OBJDUMP:-arm-linux-gnueabi-objdump}
readelf=${READELF:-arm-linux-gnueabi-readelf}

cond='(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?'
allowed="^((and|eor|sub|rsb|add|adc|sbc|rsc|orr|mov|bic|mvn|neg|lsl|lsr|asr|ror|rrx|mul|mla|umull|umlal|smull|smlal)s?$cond"
allowed+="|(tst|teq|cmp|cmn|b|bl|bx|svc|push|pop|swpb?|adr)$cond|(ldr|str)(b|h|sb|sh|t|bt)?$cond"
allowed+="|(ldm|stm)(ia|ib|da|db)?$cond|(mrs|msr)$cond|nop|udf|\.word|\.short|\.byte)(\.n)?$"
# Operands that make an allowed mnemonic a later instruction: mrs and msr
# of a banked register (how bxj and blx read for ARMv4T), a nop that is a
# hint rather than mov r0, r0.
later_operands=$'^(mrs[a-z]*\t[a-z0-9]+, |msr[a-z]*\t)(SP|LR|ELR|R[0-9]+)_|^nop\t[^@]*$|^nop\t*[{]'
# Encodings that ARMv4T defines but whose result it leaves UNPREDICTABLE,
# which objdump shows without a note, so that they are checked here: a load
# or store with writeback whose base is its data register (or the pc), or
# its offset register; a load-multiple with writeback whose base is in its
# list, or a store-multiple that stores it other than first; a multiply
# whose destination is its first source, or a long multiply whose two
# destinations and first source are not all different. One note of
# objdump's is taken back: a halfword or signed-byte load, or a halfword
# store, with writeback whose data register is its offset register, which
# the architecture defines (only the base may not be the data or the offset
# register) and GCC emits.
unpredictable='
  function expand(list,   n, i, part, range, r, lo, hi, out) {
    gsub(/[{} ]/, "", list); n = split(list, part, ",")
    for (i = 1; i <= n; i++) {
      if (split(part[i], range, "-") == 2 && range[1] ~ /^r[0-9]+$/ && range[2] ~ /^r[0-9]+$/) {
        lo = substr(range[1], 2) + 0; hi = substr(range[2], 2) + 0
        for (r = lo; r <= hi; r++) out = out " r" r
      } else out = out " " part[i]
    }
    return out " "
  }
  function offset_register(ops,   r) {
    r = ops; sub(/^[^[]*\[[a-z0-9]+\]?, -?/, "", r); sub(/[],].*/, "", r)
    return r ~ /^(r[0-9]+|sl|fp|ip|sp|lr)$/ ? r : ""
  }
  function unpredictable(m, ops,   reg, r, base, list) {
    if (m ~ /^(ldr|str)/ && (ops ~ /\]!$|\], / || m ~ /^(ldr|str)b?t/ && ops ~ /\]$/)) {
      reg = ops; sub(/,.*/, "", reg)
      base = ops; sub(/^[^[]*\[/, "", base); sub(/[],].*/, "", base)
      return reg == base || base == "pc" || offset_register(ops) == base
    }
    if (m ~ /^(ldm|stm)/ && ops ~ /^[a-z0-9]+!, /) {
      base = ops; sub(/!.*/, "", base)
      list = expand(substr(ops, index(ops, "{")))
      if (index(list, " " base " ") == 0) return 0
      return m ~ /^ldm/ || substr(list, 2, length(base) + 1) != base " "
    }
    if (m ~ /^(mul|mla)/) { split(ops, r, ", "); return r[1] == r[2] || ops ~ /pc/ }
    if (m ~ /^(umull|umlal|smull|smlal)/) {
      split(ops, r, ", "); return r[1] == r[2] || r[1] == r[3] || r[2] == r[3] || ops ~ /pc/
    }
    return 0
  }'

status=0
for file in "$@"; do
  attributes=$("$readelf" -A "$file")
  # One "Tag_CPU_arch" per object (a line per archive member).
  arches=$(sed -n 's/^ *Tag_CPU_arch: //p' <<<"$attributes" | sort -u)
  if [ "$arches" != "v4T" ]; then
    echo "$file: build attributes name ${arches:-no architecture}, not only v4T"
    status=1
  fi
  # Thumb only as ARMv4T has it: Thumb-1, or "Yes" (as the architecture has it).
  beyond=$(awk '/^ *Tag_(FP|VFP|Advanced_SIMD|WMMX|MVE)_arch:/ ||
                /^ *Tag_THUMB_ISA_use:/ && !/: (Thumb-1|Yes)$/ { sub(/^ */, ""); print }' <<<"$attributes" | sort -u)
  if [ -n "$beyond" ]; then
    echo "$file: build attributes beyond ARMv4T:"
    echo "$beyond"
    status=1
  fi
  # Each instruction as the toolchain's default architecture names it, and
  # as ARMv4T reads it; refused ones are shown by both.
  bad=$(awk -F'\t' -v allowed="$allowed" -v later="$later_operands" "$unpredictable"'
          /file format/ { obj = $0 } /^Disassembly of section/ { sec = $0 }
          NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ {
            key = obj SUBSEP sec SUBSEP $1; insn = $0; sub(/^[^\t]*\t/, "", insn)
            if (FILENAME == "-") { named[key] = insn; next }
            split(insn, field, "\t")
            if (field[1] ~ /^(ldr(h|sh|sb)|strh)/ && field[2] ~ /\]!$/ && insn ~ /@ <UNPREDICTABLE>$/ &&
                offset_register(field[2]) == substr(field[2], 1, index(field[2], ",") - 1))
              sub(/\t@ <UNPREDICTABLE>$/, "", insn)
            if (field[1] !~ allowed || insn ~ later || insn ~ /<(UNDEFINED|UNPREDICTABLE)>/)
              print named[key] "   (as ARMv4T: " insn ")"
            else if (unpredictable(field[1], field[2]))
              print named[key] "   (UNPREDICTABLE on ARMv4T)"
          }' - <("$objdump" -d -m armv4t --no-show-raw-insn "$file") \
        < <("$objdump" -d --no-show-raw-insn "$file"))
  if [ -n "$bad" ]; then
    echo "$file: instructions the ARMv4T core lacks:"
    echo "$bad" | sort | uniq -c | head -20
    status=1
  fi
done
[ $status -eq 0 ] && echo "armv4t_check: $# files, ARMv4T only"
exit $status
