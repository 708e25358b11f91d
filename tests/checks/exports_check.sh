#!/usr/bin/env bash
# Checks that a build of the library defines, as external symbols, exactly
# the functions and globals that its public header declares:
#   exports_check.sh NM LIBRARY HEADER
# Internal helpers and constants must have internal linkage, or they would
# clash with a game's own symbols of the same name.
set -euo pipefail
nm=$1
library=$2
header=$3

declared=$(grep -oE '^(extern [a-z_0-9 ]+\*?|[a-z_0-9]+ )[A-Za-z_0-9]+(;|\()' "$header" |
           sed -E 's/^.*[ *]([A-Za-z_0-9]+)[;(]$/\1/' | sort -u)
# (AddressSanitizer adds an __odr_asan.NAME beside each global.)
defined=$("$nm" -g --defined-only "$library" | awk 'NF == 3 && $3 !~ /^__odr_asan\./ {print $3}' | sort -u)

extra=$(comm -13 <(echo "$declared") <(echo "$defined"))
missing=$(comm -23 <(echo "$declared") <(echo "$defined"))
[ -z "$extra" ] || { echo "$library: defines symbols that $header does not declare:"; echo "$extra"; }
[ -z "$missing" ] || { echo "$library: lacks symbols that $header declares:"; echo "$missing"; }
[ -z "$extra$missing" ] || exit 1
echo "exports_check: $library defines the $(wc -l <<<"$declared") symbols of $(basename "$header") and no other"
