#!/usr/bin/env bash
# The library's register map (lib/regs.hpp) for C, on standard output: each
# of its named offsets and bits as a #define.
#   regs_h.sh [REGS_HPP]
set -euo pipefail
regs=${1:-$(cd "$(dirname "$0")/../.." && pwd)/lib/regs.hpp}
sed -nE 's/^constexpr (RegOffset|uint16_t|uint32_t) ([A-Z0-9_]+) = (0x[0-9A-Fa-f]+)U?;.*/#define \2 \3/p' "$regs" |
  grep . || { echo "regs_h.sh: no register map in $regs" >&2; exit 1; }
