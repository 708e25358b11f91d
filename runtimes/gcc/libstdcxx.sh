#!/usr/bin/env bash
# Builds the C++ standard library for the handheld's ARMv4T core, on the
# C library and helpers already built in DEST by ../musl/build.sh and
# libgcc.sh:
#   libstdcxx.sh [--key] DEST ABI DOWNLOADS
# Into DEST/libstdcxx: lib/libstdc++.a and lib/libsupc++.a (the language's
# run-time support alone: new and delete, exceptions, RTTI, static locals),
# include/c++ (with the target's headers in include/c++/arm-linux-gnueabi),
# and in src/ the part of GCC's tree that they are built from, with its
# licence texts.
#
# It is GCC's libstdc++-v3, from the GCC tarball of source.sh (as libgcc.sh),
# configured and built on its own, not as part of a whole GCC:
#   - with POSIX threads (GCC's gthr-posix.h as the thread layer, which a
#     whole GCC build would link as gthr-default.h: without it configure
#     quietly builds without threads) and thread-local storage, the thread
#     pointer in r9 (scripts/lib/abi.sh);
#   - the generic OS and locale layers (the GNU/Linux ones assume glibc);
#   - <chrono>'s clocks on the C library's clock_gettime, steady_clock on
#     CLOCK_MONOTONIC, which the C library gives from times() where the
#     kernel has no POSIX clocks (never the system call itself, which has
#     no such fallback);
#   - no precompiled headers, no shared library;
#   - built with -fno-gnu-unique, as every C++ program for the old ABI must
#     be (its assembler refuses STB_GNU_UNIQUE symbols).
# configure runs its link tests against the libraries in DEST, so what it
# finds is what the handheld's programs get.
#
# A build takes minutes and every device build tree wants one, so the
# result is kept in DOWNLOADS/libstdcxx, keyed by everything it is built
# from (with --key, only that folder is printed), and checked before each
# use: by its SHA-256 sums, and by what configure chose
# (cxx_config_check.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/fetch.sh"
. "$here/source.sh"
. "$here/../../scripts/lib/abi.sh"

key_only=""
if [ "${1:-}" = --key ]; then
  key_only=1
  shift
fi

dest=$(cd "$1" && pwd)
abi=$2
abi_describe "$abi" || exit 2
downloads=$3
cross=${CROSS:-arm-linux-gnueabi-}
flags="${abi_flags[*]} -fno-stack-protector -fno-gnu-unique"
out=$dest/libstdcxx
cache=$downloads/libstdcxx
for d in musl libgcc; do
  [ -f "$dest/$d/.built-from" ] || { echo "libstdcxx.sh: $dest/$d is not built" >&2; exit 1; }
done

config_check=$here/../../checks/cxx_config_check.sh
# What the library is built against, as it sees it: the C library's headers
# and the symbols that its archives define (what configure's link tests
# find), and the compiler's helpers as built. A change inside the C
# library that leaves both alone (memset's code, say) keeps the key.
built_against() {
  (cd "$dest/musl" && find include -type f | LC_ALL=C sort | xargs sha256sum)
  "${cross}nm" --defined-only -g "$dest"/musl/lib/*.a "$dest"/musl/lib/crt*.o 2>/dev/null | awk 'NF >= 2 { print $(NF-1), $NF }' |
    LC_ALL=C sort -u
  cat "$dest/libgcc/.built-from"
}
key=$({ echo "$gcc_sha256 $flags"; cat "$0" "$gcc_series"/*.patch "$config_check"; built_against
        "${cross}g++" --version | head -1; } | sha256sum | cut -c1-16)
kept=$cache/$abi-$key
if [ -n "$key_only" ]; then
  echo "$kept"
  exit 0
fi
# What configure found, as the installed headers say it, decides what the
# library asks of the kernel: checked on every use of a build.
checked() { "$config_check" "$1/include/c++/${cross%-}/bits/c++config.h" >&2; }
install_kept() {
  checked "$kept"
  rm -rf "$out"
  cp -a "$kept" "$out"
}
mkdir -p "$cache" 2>/dev/null || true
if [ -f "$out/SHA256SUMS" ] && cmp -s "$out/SHA256SUMS" "$kept/SHA256SUMS" 2>/dev/null &&
   (cd "$out" && sha256sum --check --quiet --status SHA256SUMS); then
  checked "$out"
  exit 0
fi
# One build per key at a time: a second waits, then finds it built.
if kept_or_locked "$kept"; then
  install_kept
  exit 0
fi
sweep_scratch "$cache" build
# The build runs in a scratch folder of the system's (configure takes no
# path with spaces, which the build tree's and the cache's may hold), and
# reaches DEST through a link there; keep copies the result into the cache.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$dest" "$work/dest"

apt_private "$work/apt"
fetch_gcc "$downloads"

# libstdc++-v3 with what its configure and build read from the rest of
# GCC's tree: the thread headers and the unwinder's interface, the
# demangler, the shared configure macros and scripts. That tree, as built,
# goes with the library (DEST/libstdcxx/src) as its source.
staged=$work/out
src=$staged/src
mkdir -p "$src"
tar --no-same-owner -xJf "$downloads/$gcc_tarball" -C "$src" --strip-components=1 --wildcards \
  --exclude='gcc-12.2.0/libstdc++-v3/testsuite/*' --exclude='gcc-12.2.0/libstdc++-v3/doc/*' --exclude='ChangeLog*' \
  gcc-12.2.0/{libstdc++-v3,include,config} 'gcc-12.2.0/libgcc/gthr*.h' gcc-12.2.0/libgcc/unwind-pe.h \
  gcc-12.2.0/libgcc/config/arm/unwind-arm.h gcc-12.2.0/libiberty/cp-demangle.{c,h} \
  gcc-12.2.0/{config.sub,config.guess,install-sh,ltmain.sh,config-ml.in,mkinstalldirs,missing} \
  gcc-12.2.0/{move-if-change,config.rpath,compile,depcomp,COPYING3,COPYING.RUNTIME} \
  gcc-12.2.0/gcc/{BASE-VER,DATESTAMP,ginclude/unwind-arm-common.h}
# configure writes these three even when the documentation is not built;
# and the files that GCC's series changes, as released, for the series.
mapfile -t changed < <(series_files "$gcc_series")
gcc_unpack "$downloads" "$src" libstdc++-v3/{doc/Makefile.in,doc/xsl/customization.xsl.in,testsuite/Makefile.in} \
  "${changed[@]}"
# A Linux host takes the generic OS layer, and the thread model is POSIX's
# whatever the compiler was configured with.
gcc_patch "$src"
cp "$gcc_series"/*.patch "$src/"
if grep -q 'os/gnu-linux"' "$src/libstdc++-v3/configure.host" ||
   ! grep -q '^  target_thread_file=posix$' "$src/libstdc++-v3/configure"; then
  echo "libstdcxx.sh: configure's OS layer or thread model not found" >&2
  exit 1
fi
cp "$src/libgcc/gthr-posix.h" "$src/libgcc/gthr-default.h"
# The unwinder's interface, as libgcc.sh builds the unwinder.
mkdir "$work/unwind"
cp "$src/libgcc/config/arm/unwind-arm.h" "$work/unwind/unwind.h"
cp "$src/gcc/ginclude/unwind-arm-common.h" "$work/unwind/"

in=$work/dest
lib=$in/musl/lib
includes="-nostdinc -isystem $in/musl/include -isystem $work/unwind"
build=$work/build
mkdir "$build"
# Paths that the compiler records (__FILE__ in the library's messages) are
# taken relative to the scratch folder, so that every build of the same
# sources makes the same bytes.
prefix_maps="-ffile-prefix-map=$work/="
log=$work/log
# No futex of libstdc++'s own (atomic waits, futures): the handheld's
# kernel has none, and the C library's waits, which make up for it, serve
# instead.
(cd "$build" &&
 CC="${cross}gcc $flags $includes" CXX="${cross}g++ $flags -nostdinc++ $includes" \
 CFLAGS="-Os $prefix_maps" CXXFLAGS="-Os -ffunction-sections -fdata-sections $prefix_maps" \
 LDFLAGS="-static -nostdlib $lib/crt1.o $lib/crti.o" \
 LIBS="-Wl,--start-group $lib/libc.a $in/libgcc/libgcc.a $in/libgcc/libgcc_eh.a -Wl,--end-group $lib/crtn.o" \
 "$src/libstdc++-v3/configure" --host="${cross%-}" --prefix=/ --disable-multilib --disable-shared \
   --disable-libstdcxx-pch --disable-nls --enable-clocale=generic --enable-libstdcxx-threads --disable-linux-futex \
   --disable-symvers --disable-libstdcxx-backtrace --disable-libstdcxx-filesystem-ts --enable-libstdcxx-time=yes \
   --with-gxx-include-dir=/include/c++ gcc_cv_have_tls=yes >"$log" 2>&1) || { tail -40 "$log" >&2; exit 1; }
make -C "$build" -j"$(nproc)" >>"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }
make -C "$build" install DESTDIR="$staged" >>"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }

# libtool copies the configure-time libraries into the archives as members
# of their own: the C library must come from the program's link, not from
# inside libstdc++. The C library also has EABI's __aeabi_atexit, beside
# the __cxa_atexit that it calls, so libsupc++'s is left out.
for a in "$staged"/lib/libstdc++.a "$staged"/lib/libsupc++.a; do
  nested=$("${cross}ar" t "$a" | grep -x -e '.*\.a' -e atexit_arm.o || true)
  # shellcheck disable=SC2086
  [ -z "$nested" ] || "${cross}ar" d "$a" $nested
  "${cross}ranlib" "$a"
done
rm -rf "$staged"/lib/*.la "$staged"/lib/*-gdb.py "$staged"/lib/libstdc++fs.a "$staged"/share
echo "$gcc_tarball $gcc_sha256" > "$staged/.source"
keep "$staged" "$kept"
install_kept
