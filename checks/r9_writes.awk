# The instructions of objdump -d's output that write r9, as
# "FUNCTION: INSTRUCTION" (kernel_abi_check.sh): a data operation or a
# load into it, a load-multiple or pop that lists it, a write-back to it
# as a base. But for the functions that set the thread pointer or give a
# thread back its own: the C library's __set_thread_area, a new thread's
# __clone and longjmp, and the unwinder's __restore_core_regs, which
# restores the registers that it saved in the same thread.
BEGIN {
  allowed["__set_thread_area"] = allowed["__clone"] = allowed["longjmp"] = allowed["_longjmp"] = 1
  allowed["__restore_core_regs"] = 1
}
/^[0-9a-f]+ <.*>:$/ { f = substr($2, 2, length($2) - 3); next }
NF >= 2 && $1 ~ /^[0-9a-f]+:$/ {
  line = $0
  sub(/^[^\t]*\t/, "", line)
  split(line, part, "\t")
  op = part[1]
  args = part[2]
  sub(/[ \t]*[;@].*$/, "", args)
  if (args ~ /(^|[^a-z0-9])r9!/ || args ~ /\[r9(, [^]]*)?\]!/ || args ~ /\[r9\], /) writes = 1
  else if (op ~ /^(ldm|pop)/) writes = args ~ /\{[^}]*r9[,}]/
  else if (op ~ /^(str|stm|push|cmp|cmn|tst|teq|swi|svc|mcr|nop|\.)/ || op ~ /^bl?x?(eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)?$/) writes = 0
  else if (op ~ /^[us]m(ull|lal)/) writes = args ~ /^r9,|^[a-z0-9]+, r9,/
  else if (op ~ /^mrc/) writes = args ~ /^[^,]*, [^,]*, r9,/
  else writes = args ~ /^r9(,|$)/
  if (writes && !(f in allowed)) print f ": " op " " args
}
