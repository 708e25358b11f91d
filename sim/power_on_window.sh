#!/usr/bin/env bash
# The chip's register window at power-on (sim/power_on.hpp), as the 64 KiB
# that the simulated chip's image holds at 0xC0000000: each register's
# 16-bit value, little-endian, at its offset; zero elsewhere.
#   power_on_window.sh OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
declare -A value
while read -r _ name number; do value[$name]=$number; done < <("$here/../scripts/lib/regs_h.sh")
tmp=$(mktemp "$out.XXXXXX")
trap 'rm -f "$tmp"' EXIT
head -c 65536 /dev/zero > "$tmp"
n=0
while read -r reg word; do
  offset=${value[$reg]:?no offset for $reg in lib/regs.hpp}
  case $word in 0x*) ;; *) word=${value[$word]:?no value for $word in lib/regs.hpp} ;; esac
  printf "\\$(printf %o $((word & 255)))\\$(printf %o $((word >> 8)))" |
    dd of="$tmp" bs=1 seek=$((offset)) conv=notrunc status=none
  n=$((n + 1))
done < <(sed -nE 's/^ *\{([A-Z0-9_]+), (0x[0-9A-Fa-f]+|[A-Z0-9_]+)\},.*/\1 \2/p' "$here/power_on.hpp")
[ "$n" -gt 0 ] || { echo "power_on_window.sh: no power-on values in $here/power_on.hpp" >&2; exit 1; }
mv "$tmp" "$out"
trap - EXIT
