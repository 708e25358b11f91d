#!/usr/bin/env bash
# Checks that a library asks nothing of the program it is linked into but
# what a list allows: every symbol that its objects use and none of them
# defines must be named in ALLOWED (one a line, # starts a comment):
#   imports_check.sh NM LIBRARY ALLOWED
set -euo pipefail
nm=$1
library=$2
allowed=$3

defined=$("$nm" --defined-only "$library" | awk 'NF == 3 {print $3}' | sort -u)
used=$("$nm" --undefined-only "$library" | awk 'NF == 2 && $1 == "U" {print $2}' | sort -u)
imports=$(comm -23 <(echo "$used") <(echo "$defined"))
extra=$(comm -23 <(echo "$imports") <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$allowed" | tr -d '[:blank:]' | sort -u))
if [ -n "$extra" ]; then
  echo "$library: uses symbols that $(basename "$allowed") does not allow:"
  echo "$extra"
  exit 1
fi
echo "imports_check: $library uses only $(wc -w <<<"$imports") allowed symbols: $(echo $imports)"
