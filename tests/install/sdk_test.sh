#!/usr/bin/env bash
# A device build installed as an SDK, used as a game's build uses it:
#   sdk_test.sh BUILD oabi|eabi SIMCHIP [OTHER_BUILD...]
# installs BUILD into a fresh prefix (or takes BUILD as an SDK already
# installed or unpacked, and then tests only its use) and, from that prefix
# alone (its compiler entries on Debian's cross compiler), builds a C
# program through pkg-config, a C++ program through find_package with the
# installed toolchain file (and runs its tests with ctest) and a C program
# with Meson and the installed cross file; they must pass the ARMv4T and
# kernel-ABI checks and run on the simulated chip under an emulated ARMv4T
# core, and so must the runner of the SDK itself; so does the
# documentation's C++ example (the programs of sdk-programs/, which
# exercise the C runtime and the C++ library, are sdk_programs.sh's); what
# the handheld cannot give (threads, atomics) fails to build, and the stack protector catches a
# smashed stack; a library that the SDK lacks is refused, naming it, and
# -mthumb works on EABI and is refused on the old ABI. For EABI,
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
checks=$source/checks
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
. "$source/scripts/lib/abi.sh"
abi_describe "$abi"
target=$abi_target
gcc=$sdk/bin/$target-gcc
gxx=$sdk/bin/$target-g++
check "the toolchain file is installed" '[ -f "$toolchain" ]'
check "the handheld archive's programs and texts are not at the SDK's top" \
  '[ ! -e "$sdk/cpuclock" ] && [ ! -e "$sdk/clockinfo" ] && [ ! -e "$sdk/README.txt" ] && [ ! -e "$sdk/NOTICE" ]'
# What follows sees nothing of the source or build tree.
cp "$source/examples/set_cpu_clock.c" "$work/game.c"
cp "$source/examples/clock_report.cpp" "$work/report.cpp"
cp -r "$source/tests/install/sdk-consumer" "$work/game-cxx"
cp -r "$source/tests/install/sdk-meson" "$work/game-meson"
cp "$source/examples/set_cpu_clock.c" "$work/game-meson/game.c"

# run PROGRAM [ARGUMENTS...]: on a fresh simulated chip of its own, with
# power-on values; the program's stderr goes to $run_stderr when set (and
# the shell's word on a program killed by a signal stays out of it).
run() {
  local root
  root=$(mktemp -d "$work/root.XXXXXX")
  mkdir -p "$root/dev"
  "$simchip" prepare "$root/dev/mem"
  [ -f "$root/dev/mem" ] || { echo "sdk_test: no simulated chip" >&2; exit 2; }
  if [ -n "${run_stderr:-}" ]; then
    "${emulator[@]}" -L "$root" "$@" 2>"$run_stderr"
  else
    # (Not 2>/dev/stderr: that opens a log file that stderr is anew, from
    # its start.)
    "${emulator[@]}" -L "$root" "$@"
  fi
}
emulator=(qemu-arm -cpu ti925t)

# pc ARGUMENTS...: the SDK's pkg-config flags.
pc() { "$sdk/bin/$target-pkg-config" "$@" cpuctrl; }
check "pkg-config gives only what the library needs" '[ "$(pc --cflags --libs | xargs)" = "-lcpuctrl" ]'
# shellcheck disable=SC2046
"$gcc" "$work/game.c" $(pc --cflags --libs) -o "$work/game" 2>"$work/cc.log" || cat "$work/cc.log"
cmake -S "$work/game-cxx" -B "$work/game-cxx/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$sdk" >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/game-cxx/build" >>"$work/cmake.log" 2>&1 || cat "$work/cmake.log"
check "the game's own tests run with ctest, on the emulated core" \
  'ctest --test-dir "$work/game-cxx/build" --output-on-failure >"$work/ctest.log" 2>&1 ||
   { cat "$work/ctest.log"; false; }'
with_sdk() { PATH="$sdk/bin:$PATH" "$@"; }
with_sdk meson setup "$work/game-meson/build" "$work/game-meson" --cross-file "$sdk/share/cpuctrl/meson-cross.ini" \
  >"$work/meson.log" 2>&1 && with_sdk meson compile -C "$work/game-meson/build" >>"$work/meson.log" 2>&1 ||
  cat "$work/meson.log"
check "the Meson build's own tests run with meson test, on the emulated core (none skipped)" \
  'with_sdk meson test -C "$work/game-meson/build" >"$work/meson-test.log" 2>&1 &&
   grep -Eq "^Ok: +1 *$" "$work/meson-test.log" && ! grep -Eq "^Skipped: +[1-9]" "$work/meson-test.log" ||
   { cat "$work/meson.log" "$work/meson-test.log"; false; }'
# shellcheck disable=SC2046
"$gxx" -std=c++17 "$work/report.cpp" $(pc --cflags --libs) -o "$work/report"
for program in "$work/game" "$work/game-cxx/build/game" "$work/game-meson/build/game" "$work/report"; do
  check "$(basename "$program") is built" '[ -x "$program" ]' || continue
  "$checks/armv4t_check.sh" "$program" || status=1
  "$checks/kernel_abi_check.sh" "$abi" "$program" || status=1
done
# runs PROGRAM EXPECTED [ARGUMENTS...]: on a chip of its own, it prints the
# line EXPECTED and ends with status 0.
# With runner=run_sdk, through the SDK's runner instead.
runs() {
  local out ended=0
  out=$("${runner:-run}" "$1" "${@:3}") || ended=$?
  [ "$out" = "$2" ] && [ "$ended" -eq 0 ]
}
check "the C program through pkg-config runs" 'runs "$work/game" "920 at 199065600 Hz (M73 P1 S0)"'
check "the C++ program through find_package runs" \
  'runs "$work/game-cxx/build/game" "FPLL word 0x5F04, 920 at 199065600 Hz"'
check "the C program through Meson runs" 'runs "$work/game-meson/build/game" "920 at 199065600 Hz (M73 P1 S0)"'
check "the documentation's C++ example, through pkg-config, runs" 'runs "$work/report" "$(cat <<'REPORT'
920  199065600 Hz
940  199065600 Hz
DCLK  99532800 Hz
UCLK  80179200 Hz
ACLK  41779200 Hz
REPORT
)"'

# The SDK's runner lays out a chip of its own with the power-on values,
# the same as the simulated chip's, and gives the program's status and
# signal as its own; it runs nothing without an image file in place.
run_sdk() { "$sdk/bin/$target-run" "$@"; }
check "--help prints the runner's own usage, not the emulator's, and ends with 0" \
  'run_sdk --help >"$work/help" 2>&1 && grep -q "^usage: $target-run " "$work/help" && ! grep -q qemu "$work/help"'
check "the SDK's runner runs the documentation's C++ example on the chip at power-on" \
  'expected=$(run "$work/report") && runner=run_sdk runs "$work/report" "$expected"'
printf '%s\n' 'int main(int argc, char **argv) { (void)argv; if (argc > 2) __builtin_trap(); return argc; }' > "$work/ends.c"
"$gcc" "$work/ends.c" -o "$work/ends"
mkdir -p "$work/fresh/dev"
"$simchip" prepare "$work/fresh/dev/mem"
CPUCTRL_SIM_ROOT=$work/kept run_sdk "$work/ends" >/dev/null 2>&1 || true
check "the runner lays out a missing chip as the simulated chip does, at power-on" \
  'cmp "$work/kept/dev/mem" "$work/fresh/dev/mem"'
ended() { local status=0; CPUCTRL_SIM_ROOT=$work/kept run_sdk "$work/ends" "${@:2}" 2>/dev/null || status=$?; [ "$status" -eq "$1" ]; }
check "the runner ends as the program does: status, or SIGILL, on a chip kept in CPUCTRL_SIM_ROOT" \
  'ended 2 one && ended 132 one two && [ -f "$work/kept/dev/mem" ]'
check "a program killed by a signal kills the runner by the same signal, as a parent's wait sees it" \
  'perl -e "system(@ARGV); exit((\$? & 127) == 4 ? 0 : 1)" "$sdk/bin/$target-run" "$work/ends" one two 2>/dev/null'
printf '%s\n' '#include <stdio.h>' 'int main(int argc, char **argv) { (void)argc; puts(argv[0]); return 0; }' > "$work/name.c"
"$gcc" "$work/name.c" -o "$work/name"
check "--argv0 NAME, or CPUCTRL_RUN_ARGV0, is the program's argv[0]" \
  'named=$(run_sdk --argv0 ./name "$work/name") && [ "$named" = ./name ] &&
   named=$(CPUCTRL_RUN_ARGV0=nm run_sdk "$work/name") && [ "$named" = nm ]'
# --wrap, for a test suite that runs ./PROGRAM: the program, run by its
# own name from its folder (a space in the path), prints that name as
# argv[0] and ends as it does; a file that is no program is refused.
mkdir -p "$work/wrapped dir"
cp "$work/name" "$work/wrapped dir/name"
printf 'not a program\n' > "$work/wrapped dir/notes"
check "--wrap makes ./PROGRAM run through the runner, named ./PROGRAM, and refuses a file that is no program" \
  'run_sdk --wrap "$work/wrapped dir/name" && named=$(cd "$work/wrapped dir" && ./name) && [ "$named" = ./name ] &&
   [ -f "$work/wrapped dir/name.arm" ] && ! run_sdk --wrap "$work/wrapped dir/notes" 2>/dev/null &&
   [ "$(cat "$work/wrapped dir/notes")" = "not a program" ]'
check "a wrapped program has the name it was run by as argv[0]: by name through PATH, by its path" \
  'named=$(PATH="$work/wrapped dir:$PATH" name) && [ "$named" = name ] &&
   named=$("$work/wrapped dir/name") && [ "$named" = "$work/wrapped dir/name" ]'
# Between runs on a kept chip the PLLs settle: each value register takes its
# setting, and the setting stays (cpuclock 0 10 250 sets the FPLL to
# 0x5D04).
CPUCTRL_SIM_ROOT=$work/kept run_sdk "$sdk/bin/cpuclock" 0 10 250 >/dev/null
CPUCTRL_SIM_ROOT=$work/kept run_sdk "$work/ends" >/dev/null 2>&1 || true
check "on a kept chip the FPLL's value takes its setting before the next run, and the setting stays" \
  '"$simchip" dump "$work/kept/dev/mem" | grep -q "FPLL_SET_REG *0x5D04" &&
   "$simchip" dump "$work/kept/dev/mem" | grep -q "FPLL_VAL_REG *0x5D04"'
mkdir -p "$work/no-image/dev"
ln -s /dev/zero "$work/no-image/dev/mem"
mkdir -p "$work/no-simchip/bin"
cp "$sdk/bin/$target-run" "$work/no-simchip/bin/"
check "the runner refuses to run without the simulated chip's tool (status 125)" \
  'ended=0; "$work/no-simchip/bin/$target-run" "$work/ends" >"$work/no-simchip.out" 2>&1 || ended=$?
   [ "$ended" -eq 125 ] && grep -q "the simulated chip.s tool, is missing" "$work/no-simchip.out"'
check "the runner refuses a root whose dev/mem is no image, and runs nothing" \
  '! CPUCTRL_SIM_ROOT=$work/no-image run_sdk "$work/ends" >"$work/refused.out" 2>&1 &&
   grep -q "is not a simulated chip image" "$work/refused.out" && ! grep -q "^qemu" "$work/refused.out"'
# Signals: one sent to the runner reaches the program, which ends as its
# handler or the signal says, and so does the runner; one sent to the
# runner's process group, as a terminal's Ctrl-C is, reaches the program
# once; and no process of the run is left in the group. With an argument
# the program handles SIGTERM (exit 7) and counts SIGINTs.
printf '%s\n' '#include <signal.h>' '#include <stdio.h>' '#include <unistd.h>' 'static volatile sig_atomic_t ints;' \
  'static void on_int(int s) { (void)s; ints++; }' 'static void on_term(int s) { (void)s; _exit(7); }' \
  'int main(int argc, char **argv) { (void)argv; if (argc > 1) { signal(SIGINT, on_int); signal(SIGTERM, on_term); }' \
  '  puts("ready"); fflush(stdout); for (int i = 0; i < 1200 && !ints; i++) usleep(50000);' \
  '  if (!ints) return 3; sleep(1); printf("%d\n", (int)ints); return 0; }' > "$work/waits.c"
"$gcc" "$work/waits.c" -o "$work/waits"
# signalled SIGNAL runner|group [ARGUMENTS...]: the runner on the program,
# in a process group of its own, given SIGNAL once the program is ready;
# sets ended (the runner's status, 128 + a signal that killed it), said
# (the program's output) and left (the group's processes after the end).
signalled() {
  local sig=$1 whom=$2 pid watchdog i
  shift 2
  setsid "$sdk/bin/$target-run" "$work/waits" "$@" >"$work/waits.out" 2>/dev/null &
  pid=$!
  for i in $(seq 300); do grep -q ready "$work/waits.out" && break; sleep 0.1; done
  if [ "$whom" = group ]; then kill -s "$sig" -- "-$pid"; else kill -s "$sig" "$pid"; fi
  # A runner that never ends is ended after 30 s, and says 137.
  (sleep 30; kill -s KILL -- "-$pid") 2>/dev/null &
  watchdog=$!
  ended=0
  wait "$pid" || ended=$?
  # shellcheck disable=SC2034 # read by a check's condition
  left=$(pgrep -g "$pid" || true)
  kill "$watchdog" 2>/dev/null || true
  wait "$watchdog" 2>/dev/null || true
  # shellcheck disable=SC2034 # read by a check's condition
  said=$(grep -v ready "$work/waits.out" || true)
}
signalled TERM runner handles
check "SIGTERM to the runner reaches the program's handler, whose status the runner ends with; nothing is left" \
  '[ "$ended" -eq 7 ] && [ -z "$left" ]'
CPUCTRL_SIM_ROOT=$work/kept signalled TERM runner
check "... with a kept chip, SIGTERM to the runner ends the program and the runner by it; nothing is left" \
  '[ "$ended" -eq 143 ] && [ -z "$left" ]'
signalled INT group handles
check "SIGINT to the runner's process group reaches the program once" \
  '[ "$ended" -eq 0 ] && [ "$said" = 1 ] && [ -z "$left" ]'
# On a terminal (script(1)'s pseudo-terminal), a Ctrl-C typed there reaches
# the program once, and the runner ends as the program does.
mkfifo "$work/tty.in"
(script -qfec "$(printf '%q ' "$sdk/bin/$target-run" "$work/waits" handles)" /dev/null \
   <"$work/tty.in" >"$work/tty.out" 2>&1
 echo $? >"$work/tty.status") &
exec 3>"$work/tty.in"
for _ in $(seq 300); do grep -q ready "$work/tty.out" && break; sleep 0.1; done
printf '\003' >&3
for _ in $(seq 300); do [ -s "$work/tty.status" ] && break; sleep 0.1; done
exec 3>&-
wait $! || true
check "Ctrl-C on a terminal reaches the program once, and the runner ends as the program does" \
  '[ "$(cat "$work/tty.status")" = 0 ] && tr -d "\r" <"$work/tty.out" | tail -1 | grep -qE "^(\^C)?1$"'

# The debugger: the SDK's gdb on the runner's gdb stub (a Unix socket of
# the test's own), libstdc++'s pretty-printers loaded. It stops at a
# breakpoint in a game's function and prints a std::string and a vector as
# values and a backtrace to main; and from abort, or a fault inside
# memset, memmove or memcpy, through the C library's frames, a backtrace
# that reaches main.
printf '%s\n' '#include <cstdio>' '#include <cstdlib>' '#include <cstring>' '#include <string>' '#include <vector>' \
  'static int clock_of(const std::string &name, const std::vector<int> &hz)' \
  '{ std::printf("%s\n", name.c_str()); if (hz.empty()) std::abort(); return hz.back(); }' \
  'static void clear_at(char *p, const char *how) { if (std::strcmp(how, "memset") == 0) std::memset(p, 0, 100);' \
  '  else if (std::strcmp(how, "memmove") == 0) std::memmove(p + 8, p, 100);' \
  '  else if (std::strcmp(how, "memmove-c") == 0) std::memmove(p + 1, p, 100); else std::memcpy(p + 200, p, 100); }' \
  'int main(int argc, char **argv) { std::string name = "handheld"; std::vector<int> hz{199, 99, 80};' \
  '  if (argc > 1 && std::strncmp(argv[1], "mem", 3) == 0) clear_at(reinterpret_cast<char *>(0x100), argv[1]);' \
  '  if (argc > 1) hz.clear(); return clock_of(name, hz) == 80 ? 0 : 1; }' > "$work/debugged.cpp"
"$gxx" -g -O0 "$work/debugged.cpp" -o "$work/debugged"
# debug COMMANDS [ARGUMENTS...]: the program under the runner's stub, and
# the SDK's gdb with COMMANDS (a ;-separated list) on it; gdb's words in
# $work/gdb.out.
debug() {
  local socket=$work/gdb.socket commands=() c i program=${debugged:-$work/debugged}
  rm -f "$socket"
  run_sdk --gdb "$socket" "$program" "${@:2}" >/dev/null 2>&1 &
  for i in $(seq 100); do [ -S "$socket" ] && break; sleep 0.1; done
  IFS=';' read -ra c <<<"$1"
  for i in "${c[@]}"; do commands+=(-ex "$i"); done
  timeout 120 "$sdk/bin/$target-gdb" -batch -ex "target remote $socket" "${commands[@]}" -ex kill \
    "$program" >"$work/gdb.out" 2>&1
  wait
}
debug "break clock_of;continue;print name;print hz;bt"
check "gdb stops in the game's function, prints a std::string and a vector by the pretty-printers, and a backtrace to main" \
  'grep -q "^Breakpoint 1, clock_of" "$work/gdb.out" && grep -qx "\$1 = \"handheld\"" "$work/gdb.out" &&
   grep -qx "\$2 = std::vector of length 3, capacity 3 = {199, 99, 80}" "$work/gdb.out" &&
   grep -q "^#1 .* in main (.*) at .*debugged.cpp" "$work/gdb.out" || { cat "$work/gdb.out"; false; }'
debug "continue;bt" abort
check "from abort, gdb's backtrace goes through the C library to main" \
  'grep -q "SIGABRT" "$work/gdb.out" && grep -q " in abort ()" "$work/gdb.out" &&
   grep -q " in main (.*) at .*debugged.cpp" "$work/gdb.out" || { cat "$work/gdb.out"; false; }'
# A thread's backtrace ends at the thread's start, in the C library's
# __clone, its outermost frame.
printf '%s\n' '#include <pthread.h>' '#include <stdio.h>' 'static void *worker(void *arg) { puts("worker"); return arg; }' \
  'int main(void) { pthread_t t; pthread_create(&t, 0, worker, 0); return pthread_join(t, 0); }' > "$work/threaded.c"
"$gcc" -g -O0 "$work/threaded.c" -o "$work/threaded"
debugged=$work/threaded debug "break worker;continue;bt 20"
check "a thread's backtrace ends at the thread's start, in __clone" \
  'grep -q "^#0 .*worker (" "$work/gdb.out" && [ "$(grep -c "^#[0-9]" "$work/gdb.out")" -le 4 ] &&
   grep "^#[0-9]" "$work/gdb.out" | tail -1 | grep -q " in __clone ()" || { head -20 "$work/gdb.out"; false; }'
# A fault inside the C library's assembly (after it has saved registers
# on the stack), or in the C that memmove leaves a copy to (memmove-c: up
# by one byte): the backtrace goes through its caller to main.
for routine in memset memmove memmove-c memcpy; do
  debug "continue;bt" "$routine"
  check "from a fault inside $routine, gdb's backtrace goes through its caller to main" \
    'grep -q "SIGSEGV" "$work/gdb.out" && grep -q "^#0 .* in [a-z_]* ()" "$work/gdb.out" &&
     grep -q "^#1 .* clear_at (" "$work/gdb.out" && grep -q "^#2 .* main (.*) at .*debugged.cpp" "$work/gdb.out" ||
     { cat "$work/gdb.out"; false; }'
done

# The compiler entries alone, for a compile on its own: they give the core,
# ABI and float (the object passes both checks), and only the SDK's
# headers: what the SDK lacks, such as <threads.h>, is not found in the
# cross compiler's glibc headers behind them, where the compiler's own,
# such as <unwind.h>, are.
"$gcc" -c "$work/game.c" -o "$work/game.o"
check "the SDK's gcc alone makes an object for the core and the ABI" \
  '"$checks/armv4t_check.sh" "$work/game.o" >/dev/null && "$checks/kernel_abi_check.sh" "$abi" "$work/game.o" >/dev/null'
# The compiler's own files, as it names them, are the SDK's: a program
# linked with the libgcc that it names runs, and a build system that
# looks in the folders that it lists finds the SDK's libraries alone. A
# relocatable link (-r) makes an object that links into a program.
# shellcheck disable=SC2034 # read by a check's condition
named=$(for file in libgcc.a libc.a libstdc++.a crt1.o; do "$gcc" -print-file-name="$file"; done
        "$gcc" -print-libgcc-file-name)
check "-print-file-name and -print-libgcc-file-name name the SDK's libgcc.a, libc.a, libstdc++.a and crt1.o" \
  '[ "$named" = "$(printf "$sdk/sysroot/lib/%s\n" libgcc.a libc.a libstdc++.a crt1.o libgcc.a)" ]'
printf '%s\n' '#include <stdio.h>' 'int main(int argc, char **argv) { (void)argv;' \
  '  printf("%lld\n", (1LL << 40) / (argc + 1)); return 0; }' > "$work/divides.c"
check "a program linked with \$(gcc -print-libgcc-file-name) runs" \
  '"$gcc" "$work/divides.c" "$("$gcc" -print-libgcc-file-name)" -o "$work/divides" && runs "$work/divides" 549755813888'
check "-print-search-dirs lists the SDK's library folders alone" \
  '[ "$("$gcc" -print-search-dirs | sed -n "s/^libraries: =//p")" = "$sdk/lib/:$sdk/sysroot/lib/" ] &&
   [ "$("$gcc" --print-search-dirs | sed -n "s/^libraries: =//p")" = "$sdk/lib/:$sdk/sysroot/lib/" ]'
printf 'int half(int n) { return n / 2; }\n' > "$work/half_of.c"
printf '%s\n' '#include <stdio.h>' 'int half(int);' 'int main(void) { printf("%d\n", half(84)); return 0; }' \
  > "$work/uses_half.c"
check "a relocatable link (-r) works, and its object links into a program that runs" \
  '"$gcc" -c "$work/half_of.c" -o "$work/half_of.o" && "$gcc" -r "$work/half_of.o" -o "$work/partial.o" &&
   "$gcc" "$work/uses_half.c" "$work/partial.o" -o "$work/uses_half" && runs "$work/uses_half" 42'
# Linux's headers, for the device interfaces that a game uses: they build
# in C and C++ with the SDK's musl, and lay out an input event as the
# kernel does (16 bytes, whatever musl's 64-bit time_t).
printf '%s\n' '#include <linux/fb.h>' '#include <linux/input.h>' '#include <linux/joystick.h>' \
  '#include <linux/soundcard.h>' '#include <sys/ioctl.h>' \
  '_Static_assert(sizeof(struct input_event) == 16, "not the kernel'"'"'s input_event");' \
  'int main(void) { struct fb_var_screeninfo s; int speed = 44100; struct js_event js; (void)js;' \
  '  return ioctl(0, FBIOGET_VSCREENINFO, &s) + ioctl(0, SNDCTL_DSP_SPEED, &speed) + EVIOCGVERSION; }' \
  > "$work/devices.c"
check "Linux's framebuffer, input, joystick and sound headers build in C and C++, with the kernel's input_event" \
  '"$gcc" -Wall -Werror -c "$work/devices.c" -o "$work/devices.o" &&
   sed "s/_Static_assert/static_assert/" "$work/devices.c" > "$work/devices.cpp" &&
   "$gxx" -Wall -Werror -c "$work/devices.cpp" -o "$work/devices-cxx.o"'
printf '#include <threads.h>\n#include <unwind.h>\nint main(void) { return 0; }\n' > "$work/threads.c"
"$gcc" -M -MG "$work/threads.c" >"$work/threads.d" 2>/dev/null || true
check "<threads.h>, which the SDK lacks, is found nowhere else; <unwind.h> is the compiler's" \
  '! grep -q "/usr/[^ ]*threads.h" "$work/threads.d" && grep -q "/usr/lib/gcc-cross/[^ ]*/unwind.h" "$work/threads.d"'
# In C++, NULL is GCC's __null, as with glibc (musl has nullptr, which no
# integer takes): C++ of the glibc world builds.
printf '%s\n' '#include <cstddef>' '#include <cstdio>' 'const int zero = NULL;' \
  'int main() { return zero + (std::fopen("/", "r") == NULL ? 0 : 1); }' > "$work/null.cpp"
check "NULL in C++ converts to an integer, as GCC's __null" \
  '"$gxx" -Wno-conversion-null "$work/null.cpp" -o "$work/null" 2>"$work/null.log" || { cat "$work/null.log"; false; }'
# Libraries: musl's empty ones for -lm, -lpthread, -lrt and -ldl, all in
# the SDK; one that the SDK lacks fails, and the error names the SDK.
"$gcc" "$work/game.c" -lcpuctrl -lm -lpthread -lrt -ldl -Wl,--trace -o "$work/game-libs" >"$work/trace.log" 2>&1 ||
  cat "$work/trace.log"
check "-lm, -lpthread, -lrt and -ldl are the SDK's, and nothing of the build machine is linked" \
  'grep -q "sysroot/lib/librt.a" "$work/trace.log" && ! grep -E "\.a$|/crt" "$work/trace.log" | grep -qv "^$sdk/"'
check "a library that the SDK lacks fails to link, naming the SDK and the libraries it has" \
  '! "$gcc" "$work/game.c" -lz -o "$work/game-z" 2>"$work/z.log" &&
   grep -qF "$target: -lz: the handheld SDK ($sdk) has no such library" "$work/z.log" &&
   (for l in -lc -lcpuctrl -lm -lstdc++; do grep -qF -- " $l " "$work/z.log" || exit 1; done)'
# The SDK's pkg-config sees the SDK's packages alone, whatever
# PKG_CONFIG_PATH says.
mkdir -p "$work/hostpc"
printf '%s\n' 'Name: hostonly' 'Description: a package of the build machine' 'Version: 1' 'Libs: -lhostonly' \
  > "$work/hostpc/hostonly.pc"
check "the SDK's pkg-config finds no package of the build machine's PKG_CONFIG_PATH" \
  '! PKG_CONFIG_PATH=$work/hostpc "$sdk/bin/$target-pkg-config" --libs hostonly >/dev/null 2>&1'
# An entry reached through a link finds its SDK, as a build's own
# compiler link (cc, CC=...) would reach it.
mkdir -p "$work/links"
ln -s "$gcc" "$work/links/cc"
check "the compiler entry works through a link to it" \
  '"$work/links/cc" "$work/game.c" -lcpuctrl -o "$work/game-linked" 2>"$work/linked.log" || { cat "$work/linked.log"; false; }'
# A game's assembly without a .note.GNU-stack links quietly, its stack not
# executable.
printf '%s\n' '	.text' '	.global twice' 'twice:	add	r0, r0, r0' '	mov	pc, lr' > "$work/twice.s"
printf '%s\n' 'int twice(int);' 'int main(void) { return twice(2) == 4 ? 0 : 1; }' > "$work/twice-main.c"
check "a program with assembly that has no .note.GNU-stack links quietly, its stack not executable" \
  '"$gcc" "$work/twice-main.c" "$work/twice.s" -o "$work/twice" 2>"$work/twice.log" && [ ! -s "$work/twice.log" ] &&
   "$sdk/bin/$target-readelf" -lW "$work/twice" | grep -q "GNU_STACK.* RW  "'
# A library that a project asks for as shared (expat's way) is built
# static with the toolchain file alone, and its test runs; a library that
# the SDK lacks is not found on the build machine's prefix.
mkdir -p "$work/hostprefix/lib"
: > "$work/hostprefix/lib/libhostonly.a"
cp -r "$source/tests/install/sdk-shared" "$work/shared"
cmake -S "$work/shared" -B "$work/shared/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$work/hostprefix" >"$work/shared.log" 2>&1 &&
  cmake --build "$work/shared/build" >>"$work/shared.log" 2>&1 || cat "$work/shared.log"
check "a library asked for as shared is built static, and its program's test runs" \
  '[ -f "$work/shared/build/libcounter.a" ] && ctest --test-dir "$work/shared/build" >>"$work/shared.log" 2>&1 ||
   { cat "$work/shared.log"; false; }'
check "a library built both ways under one name makes one archive of that name, and both programs run" \
  '[ -f "$work/shared/build/libboth.a" ] && ctest --test-dir "$work/shared/build" -R "^counts-" >"$work/both.log" 2>&1 &&
   [ "$(grep -c "Test .*counts-.* Passed" "$work/both.log")" -eq 2 ] || { cat "$work/shared.log" "$work/both.log"; false; }'
check "find_library of a library that the SDK lacks finds none on the build machine's prefix" \
  'grep -qx "HOSTONLY_LIBRARY:FILEPATH=HOSTONLY_LIBRARY-NOTFOUND" "$work/shared/build/CMakeCache.txt"'
check "-shared is refused" \
  '! "$gcc" -shared "$work/game.o" -o "$work/game.so" 2>"$work/shared.log" && grep -q "static programs only" "$work/shared.log"'
# Thumb code: the Thumb-1 switch tables' helpers (libgcc) on EABI, whose
# libraries interwork; refused on the old ABI, whose libraries do not.
printf '%s\n' '#include <stdio.h>' \
  'static const char *name(int n) { switch (n) { case 0: return "zero"; case 1: return "one"; case 2: return "two";' \
  '  case 3: return "three"; case 4: return "four"; case 5: return "five"; case 6: return "six"; default: return "many"; } }' \
  'int main(int argc, char **argv) { (void)argv; for (int i = 0; i < 8; i += argc) printf("%s\n", name(i)); return 0; }' \
  > "$work/thumb.c"
if [ "$abi" = eabi ]; then
  "$gcc" -Os -mthumb "$work/thumb.c" -o "$work/thumb"
  check "a -mthumb program links and runs" \
    'runs "$work/thumb" "$(printf "%s\n" zero one two three four five six many)" &&
     "$checks/armv4t_check.sh" "$work/thumb" >/dev/null'
else
  check "-mthumb is refused, saying why" \
    '! "$gcc" -mthumb "$work/thumb.c" -o "$work/thumb" 2>"$work/thumb.log" && grep -q "without Thumb interworking" "$work/thumb.log"'
fi
# A floating-point unit or NEON, which the ARM920T lacks, asked for in C,
# C++ or assembly, is refused, saying why; soft float, the default, may be
# said again.
printf '.text\nnothing:\tbx lr\n' > "$work/nothing.s"
for fpu in "-mfpu=neon -mfloat-abi=softfp" -mfloat-abi=hard -mfpu=vfp -mfpu=neon; do
  # shellcheck disable=SC2086 # the options are words
  check "$fpu is refused in C, C++ and assembly, saying that the core has none" \
    '! "$gcc" $fpu -c "$work/game.c" -o "$work/fpu.o" 2>"$work/fpu.log" && grep -q "ARM920T has no floating-point" "$work/fpu.log" &&
     ! "$gxx" $fpu -c "$work/report.cpp" -o "$work/fpu.o" 2>"$work/fpu.log" && grep -q "ARM920T has no floating-point" "$work/fpu.log" &&
     ! "$gcc" $fpu -c "$work/nothing.s" -o "$work/fpu.o" 2>"$work/fpu.log" && grep -q "ARM920T has no floating-point" "$work/fpu.log"'
done
check "-mfloat-abi=soft, the default, is taken" '"$gcc" -mfloat-abi=soft -c "$work/game.c" -o "$work/soft.o"'
# System V IPC: shared memory, semaphores and message queues link (the old
# ABI's through the kernel's one ipc call) and work.
printf '%s\n' '#include <stdio.h>' '#include <sys/ipc.h>' '#include <sys/msg.h>' '#include <sys/sem.h>' \
  '#include <sys/shm.h>' 'int main(void) { int m = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);' \
  '  int s = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600), q = msgget(IPC_PRIVATE, IPC_CREAT | 0600);' \
  '  char *p = m < 0 ? 0 : shmat(m, 0, 0); if (p) { p[0] = 7; shmdt(p); }' \
  '  printf("%d %d %d\n", m >= 0 && p != 0, s >= 0, q >= 0);' \
  '  shmctl(m, IPC_RMID, 0); semctl(s, 0, IPC_RMID); msgctl(q, IPC_RMID, 0); return 0; }' > "$work/ipc.c"
"$gcc" "$work/ipc.c" -o "$work/ipc"
check "shmget, semget and msgget link and work" 'runs "$work/ipc" "1 1 1"'
# Half-precision (__fp16) conversions, as the host's _Float16 gives them.
printf '%s\n' '#include <stdio.h>' \
  'int main(void) { volatile float f = 1.0f / 3; volatile double d = 2.5e-3; __fp16 h = f, k = d;' \
  '  printf("%.8f %.8f\n", (float)h, (double)k); return 0; }' > "$work/half.c"
"$gcc" -mfp16-format=ieee "$work/half.c" -o "$work/half"
check "__fp16 converts as the host's _Float16" 'runs "$work/half" "0.33325195 0.00250053"'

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

# Only what a program uses is linked (--gc-sections): a vector of strings,
# about 81 KB stripped (old ABI), is some 117 KB without.
printf '%s\n' '#include <cstdio>' '#include <string>' '#include <vector>' \
  'int main() { std::vector<std::string> v{"hello", "handheld"}; std::printf("%s\n", (v[0] + v[1]).c_str()); }' \
  > "$work/vector.cpp"
# shellcheck disable=SC2046
"$gxx" "$work/vector.cpp" $(pc --cflags --libs) -o "$work/vector" && "$sdk/bin/$target-strip" "$work/vector"
check "a C++ program with a vector of strings is at most 92 KiB stripped" \
  '[ -f "$work/vector" ] && [ "$(stat -c %s "$work/vector")" -le 94208 ]'
# std::cin, as a program's standard input gives it.
printf '%s\n' '#include <iostream>' '#include <string>' \
  'int main() { int n = 0; std::string word; std::cin >> n >> word; std::cout << n + 1 << " " << word << std::endl;' \
  '  return std::cin.good() ? 0 : 1; }' > "$work/cin.cpp"
"$gxx" "$work/cin.cpp" -o "$work/cin"
check "std::cin reads the program's standard input" 'runner=run_sdk runs "$work/cin" "42 handheld" < <(echo "41 handheld")'
# <chrono>'s clocks ask the C library's clock_gettime, which falls back
# where the handheld's kernel lacks the call (the real-kernel test shows
# it), and never make the system call themselves.
# shellcheck disable=SC2034 # read by a check's condition
cxx_imports=$(arm-linux-gnueabi-nm -u "$sdk/sysroot/lib/libstdc++.a")
check "<chrono> asks the C library for clock_gettime, and makes no system call of its own" \
  'grep -q clock_gettime <<<"$cxx_imports" && ! grep -qw syscall <<<"$cxx_imports"'

# Threads, their locks and atomic read-modify-write, which the SDK once
# could not build, build with pkg-config's flags and -pthread, and run on
# the runner, whose kernel has threads.
# builds_and_runs NAME OUTPUT: $work/NAME.cpp built as NAME prints OUTPUT.
builds_and_runs() {
  # shellcheck disable=SC2046
  "$gxx" -std=c++17 -pthread "$work/$1.cpp" $(pc --cflags --libs) -o "$work/$1" 2>"$work/$1.log" &&
    runner=run_sdk runs "$work/$1" "$2"
}
printf '%s\n' '#include <cstdio>' '#include <mutex>' '#include <thread>' 'std::mutex m;' 'int n;' \
  'int main() { std::thread t([] { std::lock_guard<std::mutex> hold(m); n = 41; }); t.join(); std::printf("%d\n", n + 1); }' \
  > "$work/thread.cpp"
check "std::thread and std::mutex build and run" 'builds_and_runs thread 42'
printf '%s\n' '#include <atomic>' '#include <cstdio>' 'std::atomic<int> n{2};' \
  'int main() { n.fetch_add(40); std::printf("%d\n", n.load()); }' > "$work/atomic.cpp"
check "std::atomic's fetch_add builds and runs" 'builds_and_runs atomic 42'
# The stack protector: the C library sets its guard up at start-up, and a
# smashed stack ends the program (musl's check traps: SIGILL), where one
# left whole returns.
printf '%s\n' '#include <string.h>' \
  'int main(int argc, char **argv) { char b[8]; strcpy(b, argv[argc - 1]); return b[0] == 0x2d ? 5 : 0; }' \
  > "$work/guard.c"
# shellcheck disable=SC2046
"$gcc" "$work/guard.c" $(pc --cflags --libs) -fstack-protector-all -o "$work/guard"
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
# shellcheck disable=SC2034 # before, after and held are read by a check's condition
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
