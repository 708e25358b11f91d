#!/usr/bin/env bash
# A device build installed as an SDK, used as a game's build uses it:
#   sdk_test.sh BUILD old|eabi SIMCHIP [OTHER_BUILD...]
# installs BUILD into a fresh prefix (or takes BUILD as an SDK already
# installed or unpacked, and then tests only its use) and, from that prefix
# alone and with Debian's cross compiler, builds a C program through
# pkg-config and a C++ program through find_package with the installed
# toolchain file; both must pass the ARMv4T and kernel-ABI checks and run on
# the simulated chip under an emulated ARMv4T core; so do the
# documentation's C++ example and the programs of sdk-programs/, which
# exercise the C runtime and the C++ library; and what the handheld cannot
# give (threads, atomics) fails to build, and the stack protector catches a
# smashed stack. For EABI,
# also links the library into a program on Debian's armel glibc, which runs
# on an ARM926 and which the device checks refuse. Then the install's
# safety: without --prefix it stays out of the host's default prefix, and
# it refuses a prefix that holds another build (the host's, the other
# ABI's: each OTHER_BUILD), as each other build refuses this one's.
set -euo pipefail
build=$1
abi=$2
simchip=$3
shift 3
others=("$@")
source=$(cd "$(dirname "$0")/../.." && pwd)
checks=$source/tests/checks
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/check.sh"

if [ -f "$build/share/cpuctrl/device-toolchain.cmake" ]; then
  sdk=$build
  build=""
else
  sdk=$work/sdk
  cmake --install "$build" --prefix "$sdk" >/dev/null
fi
toolchain=$sdk/share/cpuctrl/device-toolchain.cmake
check "the toolchain file is installed" '[ -f "$toolchain" ]'
check "the handheld archive's programs and texts are not at the SDK's top" \
  '[ ! -e "$sdk/cpuclock" ] && [ ! -e "$sdk/clockinfo" ] && [ ! -e "$sdk/README.txt" ] && [ ! -e "$sdk/NOTICE" ]'
# What follows sees nothing of the source or build tree.
cp "$source/examples/set_cpu_clock.c" "$work/game.c"
cp "$source/examples/clock_report.cpp" "$work/report.cpp"
cp -r "$source/tests/install/sdk-consumer" "$work/game-cxx"

# run PROGRAM [ARGUMENTS...]: on a fresh simulated chip of its own, with
# power-on values; the program's stderr goes to $run_stderr when set (and
# the shell's word on a program killed by a signal stays out of it).
run() {
  local root
  root=$(mktemp -d "$work/root.XXXXXX")
  mkdir -p "$root/dev"
  "$simchip" prepare "$root/dev/mem"
  [ -f "$root/dev/mem" ] || { echo "sdk_test: no simulated chip" >&2; exit 2; }
  "${emulator[@]}" -L "$root" "$@" 2>"${run_stderr:-/dev/stderr}"
}
emulator=(qemu-arm -cpu ti925t)

# pc ARGUMENTS...: the SDK's pkg-config flags.
pc() { PKG_CONFIG_LIBDIR="$sdk/lib/pkgconfig" pkg-config "$@" cpuctrl; }
# shellcheck disable=SC2046
arm-linux-gnueabi-gcc "$work/game.c" $(pc --cflags --libs) -o "$work/game" 2>"$work/cc.log" || cat "$work/cc.log"
cmake -S "$work/game-cxx" -B "$work/game-cxx/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$sdk" >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/game-cxx/build" >>"$work/cmake.log" 2>&1 || cat "$work/cmake.log"
# shellcheck disable=SC2046
arm-linux-gnueabi-g++ -std=c++17 "$work/report.cpp" $(pc --cflags --libs) -o "$work/report"
for program in "$work/game" "$work/game-cxx/build/game" "$work/report"; do
  check "$(basename "$program") is built" '[ -x "$program" ]' || continue
  "$checks/armv4t_check.sh" "$program" || status=1
  "$checks/kernel_abi_check.sh" "$abi" "$program" || status=1
done
# runs PROGRAM EXPECTED [ARGUMENTS...]: on a chip of its own, it prints the
# line EXPECTED and ends with status 0.
runs() {
  local out ended=0
  out=$(run "$1" "${@:3}") || ended=$?
  [ "$out" = "$2" ] && [ "$ended" -eq 0 ]
}
check "the C program through pkg-config runs" 'runs "$work/game" "920 at 199065600 Hz (M73 P1 S0)"'
check "the C++ program through find_package runs" \
  'runs "$work/game-cxx/build/game" "FPLL word 0x5F04, 920 at 199065600 Hz"'
check "the documentation's C++ example, through pkg-config, runs" 'runs "$work/report" "$(cat <<'REPORT'
920  199065600 Hz
940  199065600 Hz
DCLK  99532800 Hz
UCLK  80179200 Hz
ACLK  41779200 Hz
REPORT
)"'

# pkg-config's flags alone, for a compile on its own: they give the core,
# ABI and float (the object passes both checks), and only the SDK's
# headers: what the SDK lacks, such as <threads.h>, is not found in the
# cross compiler's glibc headers behind them.
# shellcheck disable=SC2046
arm-linux-gnueabi-gcc $(pc --cflags) -c "$work/game.c" -o "$work/game.o"
check "pkg-config's Cflags alone make an object for the core and the ABI" \
  '"$checks/armv4t_check.sh" "$work/game.o" >/dev/null && "$checks/kernel_abi_check.sh" "$abi" "$work/game.o" >/dev/null'
printf '#include <threads.h>\nint main(void) { return 0; }\n' > "$work/threads.c"
# shellcheck disable=SC2046
arm-linux-gnueabi-gcc $(pc --cflags) -M -MG "$work/threads.c" >"$work/threads.d" 2>/dev/null || true
check "<threads.h>, which the SDK lacks, is found nowhere else" '! grep -q /usr/ "$work/threads.d"'

# The toolchain file finds packages in the SDK only, whatever prefix path a
# build is given: a host install of cpuctrl there is not taken.
for other in "${others[@]}"; do
  case $(cat "$other/flavour") in host*)
    cmake --install "$other" --prefix "$work/host" >/dev/null
    cmake -S "$work/game-cxx" -B "$work/game-cxx/build-host" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_PREFIX_PATH="$work/host" >"$work/cmake.log" 2>&1 || cat "$work/cmake.log"
    check "with a host install on the prefix path, find_package takes the SDK's" \
      'grep -qx "cpuctrl_DIR:PATH=$sdk/lib/cmake/cpuctrl" "$work/game-cxx/build-host/CMakeCache.txt"'
  esac
done

# The C runtime and the C++ library as the languages say (sdk-programs/):
# formatted I/O, the compiler's helpers, the maths library, temporary
# files, start-up and exit, the C library's headers in strict C++;
# containers, strings and algorithms, object lifetimes and every form of
# new, exceptions and RTTI, and a build without exceptions. Built by a
# Makefile through pkg-config (the C++ programs with arm-linux-gnueabi-g++,
# into pkg-config/), in a folder whose path holds spaces, from a copy of
# the SDK whose path holds spaces too; the C++ programs also through the
# toolchain file (into build/). Each passes both checks, and on a chip of
# its own prints exactly NAME.expected, on stderr nothing or exactly
# NAME.stderr (qemu's own report of a signal aside), and ends with STATUS.
programs=$source/tests/install/sdk-programs
spaced="$work/a game folder"
cp -r "$programs" "$spaced"
cp -r "$sdk" "$work/an sdk folder"
make -s -C "$spaced" SDK="$work/an sdk folder" >"$work/make.log" 2>&1 || cat "$work/make.log"
check "the Makefile build from paths with spaces is clean" '[ ! -s "$work/make.log" ]'
cmake -S "$spaced" -B "$spaced/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$work/cmake.log" 2>&1 &&
  cmake --build "$spaced/build" >>"$work/cmake.log" 2>&1 || cat "$work/cmake.log"
mkdir -p "$work/temporary"
while read -r name want expected arguments; do
  if [ -f "$programs/$name.c" ]; then
    builds=("$spaced/$name")
  else
    builds=("$spaced/pkg-config/$name" "$spaced/build/$name")
  fi
  for program in "${builds[@]}"; do
    built=${program#"$spaced/"}
    check "$built is built" '[ -x "$program" ]' || continue
    "$checks/armv4t_check.sh" "$program" >/dev/null || status=1
    "$checks/kernel_abi_check.sh" "$abi" "$program" >/dev/null || status=1
    ended=0
    # shellcheck disable=SC2086
    run_stderr=$work/err run "$program" ${arguments//TEMPORARY/$work/temporary} >"$work/out" || ended=$?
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
done <<'TABLE'
formatted_io 0 formatted_io
arithmetic 0 arithmetic
maths 0 maths
temporary_files 0 temporary_files TEMPORARY
c_library 0 c_library TEMPORARY
string_routines 0 string_routines
allocator 0 allocator
startup 0 startup
startup 3 startup-exit quick
startup 3 startup-exit Exit
c_headers 4 c_headers
containers 0 containers
lifetimes 0 lifetimes
exceptions 0 exceptions
streams 0 streams TEMPORARY
no_exceptions 134 no_exceptions
TABLE
# Only what a program uses is linked (--gc-sections): a vector of strings,
# about 81 KB stripped (old ABI), is some 117 KB without.
printf '%s\n' '#include <cstdio>' '#include <string>' '#include <vector>' \
  'int main() { std::vector<std::string> v{"hello", "handheld"}; std::printf("%s\n", (v[0] + v[1]).c_str()); }' \
  > "$work/vector.cpp"
# shellcheck disable=SC2046
arm-linux-gnueabi-g++ "$work/vector.cpp" $(pc --cflags --libs) -o "$work/vector" &&
  arm-linux-gnueabi-strip "$work/vector"
check "a C++ program with a vector of strings is at most 92 KiB stripped" \
  '[ -f "$work/vector" ] && [ "$(stat -c %s "$work/vector")" -le 94208 ]'
# <chrono>'s clocks read gettimeofday, never clock_gettime itself, which
# the handheld's kernel lacks (the C library's gettimeofday falls back to
# the kernel's own; the real-kernel test shows it).
cxx_imports=$(arm-linux-gnueabi-nm -u "$sdk/sysroot/lib/libstdc++.a")
check "<chrono> asks the C library for gettimeofday, not clock_gettime" \
  'grep -q gettimeofday <<<"$cxx_imports" && ! grep -q clock_gettime <<<"$cxx_imports"'

# What the handheld cannot give a program fails to build: threads, their
# locks, atomic read-modify-write (the ARMv4T core has no exclusive loads
# and stores, and the kernel no helper for them).
# fails_to_build NAME SOURCE MESSAGE [FLAG...]
fails_to_build() {
  printf '%s\n' "$2" > "$work/$1.cpp"
  # shellcheck disable=SC2046
  ! arm-linux-gnueabi-g++ -std=c++17 "$work/$1.cpp" $(pc --cflags --libs) "${@:4}" -o "$work/$1" 2>"$work/$1.log" &&
    grep -q "$3" "$work/$1.log"
}
check "std::thread fails to build" \
  'fails_to_build thread "#include <thread>
int main() { std::thread t([] {}); t.join(); }" "no matching function for call to .std::thread::thread"'
check "std::mutex fails to build" \
  'fails_to_build mutex "#include <mutex>
std::mutex m;
int main() { std::lock_guard<std::mutex> hold(m); }" "mutex. in namespace .std. does not name a type"'
check "std::atomic's fetch_add fails to link" \
  'fails_to_build atomic "#include <atomic>
std::atomic<int> n;
int main() { return n.fetch_add(1); }" "undefined reference to .__\(atomic_fetch\|sync_fetch_and\)_add_4"'
# The stack protector: the C library sets its guard up at start-up, and a
# smashed stack ends the program (musl's check traps: SIGILL), where one
# left whole returns.
printf '%s\n' '#include <string.h>' \
  'int main(int argc, char **argv) { char b[8]; strcpy(b, argv[argc - 1]); return b[0] == 0x2d ? 5 : 0; }' \
  > "$work/guard.c"
# shellcheck disable=SC2046
arm-linux-gnueabi-gcc "$work/guard.c" $(pc --cflags --libs) -fstack-protector-all -o "$work/guard"
guarded() { ended=0; run "$work/guard" "$1" 2>/dev/null || ended=$?; [ "$ended" -eq "$2" ]; }
check "-fstack-protector: a stack left whole returns, a smashed one ends by SIGILL" \
  'guarded -x 5 && guarded -xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 132'

if [ "$abi" = eabi ]; then
  # Debian's armel glibc is ARMv5TE: qemu's default core runs it.
  arm-linux-gnueabi-gcc -static -I"$sdk/include" "$work/game.c" "$sdk/lib/libcpuctrl.a" -o "$work/game-glibc"
  emulator=(qemu-arm)
  check "the EABI library in a program on glibc runs" \
    '[ "$(run "$work/game-glibc")" = "920 at 199065600 Hz (M73 P1 S0)" ]'
  # ... on an ARM926: glibc there is ARMv5TE, which the handheld's core is not.
  check "the device checks refuse the program on glibc" \
    '! "$checks/armv4t_check.sh" "$work/game-glibc" >"$work/glibc-check.log" &&
     grep -q "build attributes name v5TE" "$work/glibc-check.log"'
fi

[ -n "$build" ] || exit $status

# Without --prefix: the build's own prefix, never the host's default.
DESTDIR=$work/staged cmake --install "$build" >/dev/null
check "an install without --prefix stays out of /usr/local" \
  '[ ! -e "$work/staged/usr/local" ] && [ -x "$work/staged$(realpath "$build")/sdk/bin/cpuclock" ]'

# refused WHAT BUILD PREFIX HELD: the install (into $DESTDIR, when set)
# fails, says that the prefix holds HELD, and leaves it as it was.
refused() {
  local before after log=$work/refused.log root=${DESTDIR:-}$3 held=$4
  before=$(cd "$root" && find . -type f -exec sha256sum {} + | sort)
  if cmake --install "$2" --prefix "$3" >"$log" 2>&1; then
    echo "FAILED: $1: installed"
    status=1
    return
  fi
  after=$(cd "$root" && find . -type f -exec sha256sum {} + | sort)
  check "$1: refused, and the prefix is unchanged" \
    'tr -s " \n" " " <"$log" | grep -q "holds $held; not installing" && [ "$before" = "$after" ]'
}
for other in "${others[@]}"; do
  flavour=$(cat "$other/flavour")
  cmake --install "$other" --prefix "$work/other" >/dev/null
  refused "this build into a prefix with the $flavour build" "$build" "$work/other" "the $flavour build of cpuctrl"
  refused "the $flavour build into this prefix" "$other" "$sdk" "the $(cat "$build/flavour") build of cpuctrl"
  # What is checked is the prefix under DESTDIR, where the files go.
  check "into DESTDIR: the prefix there decides, not the live one" \
    'DESTDIR=$work/staged-other cmake --install "$build" --prefix "$work/other" >/dev/null &&
     [ -f "$work/staged-other$work/other/lib/libcpuctrl.a" ]'
  DESTDIR=$work/staged-other refused "the $flavour build into DESTDIR, which holds this one" "$other" \
    "$work/other" "the $(cat "$build/flavour") build of cpuctrl"
  rm -rf "$work/other" "$work/staged-other"
done
mkdir -p "$work/unmarked/lib" "$work/blank/share/cpuctrl"
: > "$work/unmarked/lib/libcpuctrl.a"
: > "$work/blank/share/cpuctrl/flavour"
refused "a prefix with a library and no marker" "$build" "$work/unmarked" "an earlier build of cpuctrl"
refused "a prefix with an empty marker" "$build" "$work/blank" "a build of cpuctrl whose marker names none"
check "the same build again into its own prefix" 'cmake --install "$build" --prefix "$sdk" >/dev/null'
exit $status
