#!/usr/bin/env bash
# Every C and C++ example of the documentation is a program under
# examples/, which the builds compile and the tests run:
#   doc_examples_check.sh README.md man/cpuctrl.3 examples/ [DOC.md...]
# Each ```c or ```cpp block of the README and of each further DOC, and
# each literal display in the EXAMPLES section of the manual page (with
# mdoc's escapes undone), must equal one of the files examples/*.c and
# examples/*.cpp byte for byte. The README and the manual page must have
# one at least.
set -euo pipefail
readme=$1
manpage=$2
examples=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each document's blocks as doc-D-N.c, D its place among the arguments:
# 0 the manual page, 1 the README, 2... the further documents.
docs=("$manpage" "$readme" "$@")
awk -v dir="$work" '/^\.Sh / {ex = ($0 == ".Sh EXAMPLES")}
                    ex && /^\.Bd -literal/ {n++; f = dir "/doc-0-" n ".c"; next}
                    /^\.Ed$/ && f {f = ""; next}
                    f {gsub(/\\e/, "\\"); sub(/^\\&/, ""); print > f}' "$manpage"
for d in $(seq 1 $((${#docs[@]} - 1))); do
  awk -v dir="$work" -v d="$d" '/^```(c|cpp)$/ {n++; f = dir "/doc-" d "-" n ".c"; next}
                               /^```$/ && f {f = ""; next}
                               f {print > f}' "${docs[$d]}"
done

status=0
for d in "${!docs[@]}"; do
  source=${docs[$d]}
  blocks=("$work/doc-$d"-*.c)
  if [ ! -f "${blocks[0]}" ]; then
    # The README and the manual page show the library's use; a further
    # document may have no example.
    [ "$d" -ge 2 ] && continue
    echo "$source: no C example found"
    status=1
    continue
  fi
  for block in "${blocks[@]}"; do
    match=""
    for file in "$examples"/*.c "$examples"/*.cpp; do
      cmp -s "$block" "$file" && match=$file
    done
    if [ -n "$match" ]; then
      echo "$source: its example is $match"
    else
      echo "$source: an example that is no file of $examples (or differs from it):"
      head -5 "$block" | sed 's/^/  /'
      status=1
    fi
  done
done
exit $status
