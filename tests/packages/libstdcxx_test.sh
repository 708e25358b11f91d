#!/usr/bin/env bash
# A selection of GCC 12.2's own libstdc++ testsuite, from the GCC tarball in
# the download cache, built with each installed SDK and run on the emulated
# core, next to the host's g++ on glibc:
#   libstdcxx_test.sh DOWNLOADS BUILD_OLD BUILD_EABI
# The selection (below): the run tests of a few folders that a game's code
# leans on (exceptions, strings and their numeric conversions, to_chars
# and from_chars, iostreams' arithmetic, string and file streams, the
# locale's num_put and num_get, containers, sorting, optional and variant,
# error codes, complex numbers, the Mersenne twister) and of threads
# (mutexes, condition variables, threads, async, promises, call_once,
# this_thread, atomic_flag), less those that ask for what the SDK does not
# have (threads, outside the threads' folders; the filesystem library,
# named locales, wchar_t streams) or for the testsuite's own allocators
# and iterators. Each is built as the testsuite builds it (its dg-options, with
# testsuite_hooks.cc), and run in a folder of its own holding the
# testsuite's data files. Every test that passes on the host must pass on
# both ABIs, but for those of libstdcxx-gaps.txt, each listed with why.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
downloads=$1
declare -A builds=([oabi]=$2 [eabi]=$3)
. "$source/runtimes/gcc/source.sh"
. "$source/tests/install/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

folders=(18_support/exception 19_diagnostics/error_code 20_util/from_chars 20_util/optional 20_util/to_chars
         20_util/variant 21_strings/basic_string/capacity/char 21_strings/basic_string/numeric_conversions/char
         21_strings/basic_string/operations 22_locale/num_get 22_locale/num_put 23_containers/map/modifiers
         23_containers/unordered_map/insert 23_containers/vector/modifiers 25_algorithms/sort
         25_algorithms/stable_sort 26_numerics/complex 26_numerics/random/mersenne_twister_engine
         27_io/basic_ifstream 27_io/basic_istream/extractors_arithmetic/char
         27_io/basic_ostream/inserters_arithmetic/char 27_io/basic_ofstream 27_io/basic_stringstream)
thread_folders=(29_atomics/atomic_flag 30_threads/async 30_threads/call_once 30_threads/condition_variable/members
                30_threads/mutex 30_threads/promise/members 30_threads/thread/members 30_threads/this_thread)
never='dg-do (compile|link|preprocess|assemble)|dg-error|dg-require-(filesystem|namedlocale|sharedlib)|target c\+\+2'
never+='|wchar_t|testsuite_(allocator|iterators|new_operators|character|abi)'
not_here="$never|dg-require-(thread|gthreads|atomic)|dg-options.*-pthread|dg-require-effective-target"
# async.cc bounds its waits from above too (a wait of 1 s within 2 s),
# which an emulated core on a loaded machine may miss.
from_above=30_threads/async/async.cc

tar --no-same-owner -xJf "$downloads/$gcc_tarball" -C "$work" gcc-12.2.0/libstdc++-v3/testsuite
suite=$work/gcc-12.2.0/libstdc++-v3/testsuite
(cd "$suite" && find "${folders[@]}" -name '*.cc' | sort | while read -r t; do
   grep -Eq "$not_here" "$t" || echo "$t"
 done
 find "${thread_folders[@]}" -name '*.cc' | sort | while read -r t; do
   if grep -q 'dg-do run' "$t" && ! grep -Eq "$never" "$t" && [ "$t" != "$from_above" ]; then echo "$t"; fi
 done) >"$work/tests"

# The testsuite's own flags, as its scripts give them (none holds a space).
# shellcheck disable=SC2089 # LOCALEDIR's quotes are the macro's own, passed on as they are
export flags="-D_GLIBCXX_ASSERT -fmessage-length=0 -ffunction-sections -fdata-sections -g -O2 -DLOCALEDIR=\".\"
-I$suite/util -Wl,--gc-sections"
export compiler_host=g++ runner_host=""
for abi in oabi eabi; do
  cmake --install "${builds[$abi]}" --prefix "$work/sdk-$abi" >/dev/null
  target=$(basename "$(ls "$work/sdk-$abi"/bin/*-run)" -run)
  export "compiler_$abi=$work/sdk-$abi/bin/$target-g++" "runner_$abi=$work/sdk-$abi/bin/$target-run"
done
for f in host oabi eabi; do
  mkdir -p "$work/$f"
  compiler=compiler_$f
  # shellcheck disable=SC2086,SC2090 # the testsuite's flags, as words with their quotes
  "${!compiler}" $flags -c "$suite/util/testsuite_hooks.cc" -o "$work/$f/hooks.o"
done

# one FLAVOUR TEST: builds and runs TEST in a folder of its own; prints
# FLAVOUR, TEST and "pass", "fail to build" or "fail with status N".
one() {
  local f=$1 t=$2 dir compiler=compiler_$1 runner=runner_$1 options status=0
  dir=$work/$f/$(tr / _ <<<"${t%.cc}")
  mkdir -p "$dir"
  options=$(sed -nE 's/.*dg-options "([^"]*)".*/\1/p' "$suite/$t" | head -1)
  # shellcheck disable=SC2086,SC2090 # the testsuite's flags and the test's options, as words
  if ! "${!compiler}" $flags $options "$suite/$t" "$work/$f/hooks.o" -o "$dir/test" >"$dir/build.log" 2>&1; then
    echo "$f $t fail to build"
    return
  fi
  ln -s "$suite"/data/* "$dir/"
  # shellcheck disable=SC2086
  (cd "$dir" && timeout 120 ${!runner} ./test >"$dir/run.log" 2>&1) || status=$?
  if [ "$status" -eq 0 ]; then echo "$f $t pass"; else echo "$f $t fail with status $status"; fi
}
export -f one
export work suite
# Each line of the results is one short write, whole however many workers.
for f in host oabi eabi; do sed "s|^|$f |" "$work/tests"; done |
  xargs -P "$(nproc)" -L 1 bash -c 'one "$0" "$1"' >"$work/results"
for f in host oabi eabi; do sed -n "s|^$f ||p" "$work/results" | sort >"$work/results-$f"; done

count=$(wc -l <"$work/tests")
passed=$(grep -c ' pass$' "$work/results-host" || true)
check "the host passes most of the $count tests ($passed)" '[ "$count" -gt 0 ] && [ "$passed" -ge $((count * 9 / 10)) ]'
gaps=$(sed -n 's/^\([0-9][^ ]*\) .*/\1/p' "$here/libstdcxx-gaps.txt")
# lost ABI: the tests that pass on the host and not on ABI.
lost() { join <(sed -n 's/ pass$//p' "$work/results-host") <(grep -v ' pass$' "$work/results-$1" | cut -d' ' -f1); }
for abi in oabi eabi; do
  unlisted=$(lost "$abi" | grep -vxF -e "$gaps" || true)
  check "on $abi, every test that passes on the host passes, but for the listed gaps" '[ -z "$unlisted" ]'
  [ -z "$unlisted" ] || grep -F -e "$unlisted" "$work/results-$abi"
done
# shellcheck disable=SC2034 # read by a check's condition
stale=$(grep -vxF -e "$(lost oabi; lost eabi)" <<<"$gaps" || true)
check "each listed gap passes on the host and not with the SDK" '[ -z "$gaps" ] || [ -z "$stale" ]'
echo "libstdcxx_test: $count tests; passing on the host $passed, on the old ABI" \
  "$(grep -c ' pass$' "$work/results-oabi"), on EABI $(grep -c ' pass$' "$work/results-eabi")"
exit $status
