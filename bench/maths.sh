#!/usr/bin/env bash
# How far the SDK's maths functions (musl's) and Debian's armel glibc's
# are from the exact result, in units in the last place, over the same
# kind of sweep (bench/maths.c, 20,000 samples a function), against the
# build machine's long double functions:
#   bench/maths.sh BUILD
# BUILD is a device build (build/oabi or build/eabi), whose SDK
# is installed into a scratch prefix. Prints a table: each function's
# largest error and the share of its results that are not correctly
# rounded (more than half an ulp off), for musl and for glibc.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ]; then
  echo "usage: bench/maths.sh BUILD" >&2
  exit 2
fi
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/sdk" >/dev/null
gcc=("$work/sdk"/bin/*-gcc)
"${gcc[0]}" -O2 "$here/maths.c" -o "$work/musl" -lm
arm-linux-gnueabi-gcc -O2 -static "$here/maths.c" -o "$work/glibc" -lm
gcc -O2 -DREFERENCE "$here/maths.c" -o "$work/reference" -lm
qemu-arm -cpu ti925t "$work/musl" compute | "$work/reference" reference > "$work/musl.txt"
qemu-arm "$work/glibc" compute | "$work/reference" reference > "$work/glibc.txt"
printf '| function | musl: largest error | musl: not correctly rounded | glibc: largest error | glibc: not correctly rounded |\n'
printf '| --- | --- | --- | --- | --- |\n'
paste "$work/musl.txt" "$work/glibc.txt" |
  awk -F'\t' '{ printf "| `%s` | %s ulp | %s %% | %s ulp | %s %% |\n", $1, $2, $3, $5, $6 }'
