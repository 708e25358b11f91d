#!/usr/bin/env bash
# The licences that parts of the C++ library carry in their own source
# files, for licences/ beside what the archives hold:
#   licence-excerpts.sh OUT LIBSTDCXX_SOURCE
# writes OUT/libstdc++-fast_float-MIT (from_chars of floating point) and
# OUT/libstdc++-ryu-Apache-2.0 (to_chars of floating point; of Ryu's
# Apache-2.0 and Boost licences, the Apache one, whose text Debian keeps in
# /usr/share/common-licenses). Each names the file it is taken from.
set -euo pipefail
out=$1
libstdcxx=$2
mkdir -p "$out"
# excerpt FILE FIRST LAST: FILE's lines from the first that matches FIRST
# to the next that matches LAST, after a line that names FILE.
excerpt() {
  echo "From ${1#"$4"/}:"
  echo
  awk -v first="$2" -v last="$3" '!on && $0 ~ first { on = 1 } on { print } on && $0 ~ last { exit }' "$1" |
    grep . || { echo "licence-excerpts.sh: no licence in $1" >&2; exit 1; }
}
excerpt "$libstdcxx/libstdc++-v3/src/c++17/fast_float/fast_float.h" 'MIT License Notice' '^[^/]|^$' "$libstdcxx" \
  > "$out/libstdc++-fast_float-MIT"
{
  excerpt "$libstdcxx/libstdc++-v3/src/c++17/ryu/common.h" 'Copyright' 'KIND, either' "$libstdcxx"
  echo
  cat /usr/share/common-licenses/Apache-2.0
} > "$out/libstdc++-ryu-Apache-2.0"
