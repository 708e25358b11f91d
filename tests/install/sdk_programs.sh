#!/usr/bin/env bash
# The C runtime and the C++ library as the languages say (sdk-programs/):
# formatted I/O, the compiler's helpers, the maths library, temporary
# files, start-up and exit, the C library's cases against glibc's output,
# its string routines and allocator, the C library's headers in strict
# C++; containers, strings and algorithms, object lifetimes and every form
# of new, exceptions and RTTI, iostreams, and a build without exceptions.
#   sdk_programs.sh install BUILD SDK
# installs the device build BUILD as an SDK into SDK, over what is there
# (so that files that did not change keep their times), or anew when SDK
# holds a file that the build does not install.
#   sdk_programs.sh build SDK DIR
# builds them into DIR as a game's builds would: by the Makefile with the
# SDK's entries on PATH and pkg-config (the C++ programs into
# pkg-config/), in a folder whose path holds spaces, from a copy of the
# SDK whose path holds spaces too, which must be clean; the C++ programs
# also through the toolchain file (into build/). A second build with the
# same SDK (the same files, sizes and times) builds again only the
# programs whose source changed; another SDK builds them all anew.
#   sdk_programs.sh run SDK oabi|eabi SIMCHIP DIR [CASE...]
# runs the cases of sdk-programs/cases.txt (all, or those named) on
# programs built there: each program passes both device checks and, on a
# chip of its own, prints what its case says and ends with its status.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
programs=$source/tests/install/sdk-programs
. "$source/scripts/lib/abi.sh"
. "$(dirname "$0")/check.sh"
mode=$1
sdk=$2

if [ "$mode" = install ]; then
  build=$2 sdk=$3
  cmake --install "$build" --prefix "$sdk" >/dev/null
  if [ -n "$(comm -13 <(LC_ALL=C sort "$build/install_manifest.txt") \
                      <(find "$sdk" -type f | LC_ALL=C sort))" ]; then
    rm -rf "$sdk"
    cmake --install "$build" --prefix "$sdk" >/dev/null
  fi
  exit 0
fi
if [ "$mode" = build ]; then
  dir=$3
  # The SDK as it is: each file's name, size and time. Another SDK than
  # the one the programs were built with builds them anew (the Makefile's
  # rules do not see the SDK's files).
  stamp=$(cd "$sdk" && find . -type f -printf '%P %s %T@\n' | LC_ALL=C sort | sha256sum)
  if [ "$(cat "$dir/sdk.stamp" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    cp -r "$sdk" "$dir/an sdk folder"
  fi
  rm -f "$dir/sdk.stamp"
  target=$(basename "$(ls "$sdk"/bin/*-run)" -run)
  spaced="$dir/a game folder"
  # The sources, each written only where it changed, so that make and
  # ninja build again what changed.
  mkdir -p "$spaced"
  (cd "$programs" && find . -type f) | while IFS= read -r f; do
    cmp -s "$programs/$f" "$spaced/$f" || { mkdir -p "$(dirname "$spaced/$f")" && cp "$programs/$f" "$spaced/$f"; }
  done
  PATH="$dir/an sdk folder/bin:$PATH" make -s -j"$(nproc)" -C "$spaced" TARGET="$target" >"$dir/make.log" 2>&1 ||
    cat "$dir/make.log"
  check "the Makefile build from paths with spaces is clean" '[ ! -s "$dir/make.log" ]'
  { [ -f "$spaced/build/build.ninja" ] ||
      cmake -S "$spaced" -B "$spaced/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$sdk/share/cpuctrl/device-toolchain.cmake"
  } >"$dir/cmake.log" 2>&1 && cmake --build "$spaced/build" >>"$dir/cmake.log" 2>&1 || { cat "$dir/cmake.log"; status=1; }
  [ "$status" -ne 0 ] || echo "$stamp" > "$dir/sdk.stamp"
  exit $status
fi
target=$(basename "$(ls "$sdk"/bin/*-run)" -run)

abi=$3
simchip=$4
spaced="$5/a game folder"
shift 5
abi_describe "$abi"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/temporary"
# run PROGRAM [ARGUMENTS...]: on a fresh simulated chip of its own, at
# power-on; stderr into $work/err.
run() {
  rm -rf "$work/root"
  mkdir -p "$work/root/dev"
  "$simchip" prepare "$work/root/dev/mem"
  qemu-arm -cpu ti925t -L "$work/root" "$@" 2>"$work/err"
}
cases=$(grep -v '^#' "$programs/cases.txt")
if [ $# -gt 0 ]; then
  cases=$(printf '%s\n' "$@" | awk 'NR == FNR { want[$1] = 1; next } want[$1]' - <(echo "$cases"))
  [ "$(grep -c . <<<"$cases" || true)" -eq $# ] || { echo "sdk_programs: no such case among: $*" >&2; exit 2; }
fi
while read -r _ name want expected arguments; do
  if [ -f "$programs/$name.c" ]; then
    builds=("$spaced/$name")
  else
    builds=("$spaced/pkg-config/$name" "$spaced/build/$name")
  fi
  for program in "${builds[@]}"; do
    built=${program#"$spaced/"}
    check "$built is built" '[ -x "$program" ]' || continue
    "$source/checks/armv4t_check.sh" "$program" >/dev/null || status=1
    "$source/checks/kernel_abi_check.sh" "$abi" "$program" >/dev/null || status=1
    ended=0
    # shellcheck disable=SC2086 # the arguments are words
    # shellcheck disable=SC2034 # read by a check's condition
    run "$program" ${arguments//TEMPORARY/$work/temporary} >"$work/out" || ended=$?
    grep -v '^qemu: uncaught target signal' "$work/err" >"$work/stderr" || true
    if [ -f "$programs/$expected.stderr" ]; then
      cp "$programs/$expected.stderr" "$work/want-stderr"
    else
      : >"$work/want-stderr"
    fi
    check "$built $arguments: prints $expected.expected and ends with status $want" \
      'cmp "$programs/$expected.expected" "$work/out" && cmp "$work/want-stderr" "$work/stderr" &&
       [ "$ended" -eq "$want" ]'
  done
done <<<"$cases"
exit $status
