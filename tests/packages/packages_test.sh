#!/usr/bin/env bash
# Real packages built with the device SDK as a porter builds them, against
# the same sources built for the host:
#   packages_test.sh DOWNLOADS BUILD_OLD BUILD_EABI
# Each package's upstream tarball comes from Debian's source package, pinned
# in sources.sh and kept in DOWNLOADS. It is built four times, each in a
# folder of its own and side by side: for the host (gcc, glibc), with each
# installed SDK (its compiler entries on PATH, ./configure --host and
# --prefix naming the SDK, and nothing else), and with Debian's armel
# cross compiler on its own glibc, statically (ARMv5TE, so run on qemu's
# default core): libogg (autotools and libtool; installed into the SDK and
# used through pkg-config; its own "make check" through the runner's
# --wrap), zlib (its own configure, which links with
# CFLAGS alone), Lua 5.4, SQLite's shell and mawk (autoconf). The
# packages' own test programs run, and so does a corpus of ours
# (corpus/), on qemu-arm -cpu ti925t through the SDK's runner; what each
# prints must be the host's byte for byte, but for the lines of
# differences.txt, which come from the word size or the package's own
# platform code: those must then be armel glibc's byte for byte.
# KEEP=1 keeps the work folder, whose path it prints, for a look after.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
downloads=$1
declare -A builds=([oabi]=$2 [eabi]=$3)
. "$source/scripts/lib/fetch.sh"
. "$here/sources.sh"
. "$source/tests/install/check.sh"
work=$(mktemp -d)
[ -z "${KEEP:-}" ] || echo "packages_test: kept in $work"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export TZ=CET-1CEST,M3.5.0,M10.5.0/3 LC_ALL=C

apt_private "$work/apt"
packages=(libogg zlib lua5.4 sqlite3 mawk)
for p in "${packages[@]}"; do
  fetch_package "$downloads" "$p"
done

# FLAVOUR's settings, in the current shell: cc, tools (the binutils'
# prefix), target (for --host), run (how its programs run), prefix, and
# PATH for the SDK's entries. Beyond the SDK, the folders of what is
# installed are given as a build is told them. The armel programs are
# static (through the compiler itself too: libtool drops a -static of
# LDFLAGS), with 64-bit file offsets and times, as musl's always are.
flavour() {
  prefix=$work/$1/prefix
  extra_cppflags=-I$prefix/include extra_ldflags=-L$prefix/lib
  # The SDK's compiler is found by its name, from --host (or CHOST) alone.
  cc_option=()
  case $1 in
    host) cc=gcc tools="" target="" run=() cc_option=("CC=$cc") ;;
    armel)
      cc="arm-linux-gnueabi-gcc -static -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64" tools=arm-linux-gnueabi-
      target=arm-linux-gnueabi run=(qemu-arm) cc_option=("CC=$cc")
      extra_ldflags+=" -static" ;;
    oabi | eabi)
      target=$(basename "$(ls "$prefix"/bin/*-run)" -run)
      cc=$target-gcc tools=$target- run=("$prefix/bin/$target-run") extra_cppflags="" extra_ldflags=""
      PATH=$prefix/bin:$PATH ;;
  esac
  mkdir -p "$prefix"
}

flavours=(host armel oabi eabi)
# build FLAVOUR: every package, in FLAVOUR's folder; the outputs of its
# tests and corpus in FLAVOUR/out/PACKAGE, a log in FLAVOUR/log.
build() {
  local f=$1 dir=$work/$1 out=$work/$1/out p
  flavour "$f"
  mkdir -p "$out" "$dir/files"
  for p in "${packages[@]}"; do
    mkdir -p "$dir/$p"
    tar --no-same-owner -xf "$downloads/$(package_tarball "$p")" -C "$dir/$p" --strip-components=1
    echo "building $p for $f" >>"$dir/log"
    # A failing command ends the build (errexit): the caller sees its status.
    ( cd "$dir/$p"; "build_$p" "$f" "$out" ) >>"$dir/log" 2>&1
  done
}

build_libogg() {
  # The SDK's config.site (it is the prefix) tells libtool that there are
  # no shared libraries; the others are told it.
  local shared=--disable-shared
  [ "$1" = host ] || [ "$1" = armel ] || shared=""
  ./configure ${target:+"--host=$target"} --prefix="$prefix" $shared "${cc_option[@]}" CPPFLAGS="$extra_cppflags" LDFLAGS="$extra_ldflags"
  make -j2
  make -C src test_bitwise test_framing
  { "${run[@]}" src/test_bitwise && "${run[@]}" src/test_framing; } >"$2/libogg-tests"
  # Its own "make check", which runs ./test_bitwise and ./test_framing:
  # through the runner's wrappers for the SDK's programs (armel's would
  # need qemu-arm registered with the kernel, so it is left out).
  case $1 in
    oabi | eabi) "$target-run" --wrap src/test_bitwise src/test_framing ;;
  esac
  [ "$1" = armel ] || make --no-print-directory -s check >"$2/libogg-check"
  make install
  local flags="$extra_cppflags ${extra_ldflags} -logg"
  case $1 in oabi | eabi) flags=$("$target-pkg-config" --cflags --libs ogg) ;; esac
  # shellcheck disable=SC2086
  $cc -O2 "$here/corpus/ogg.c" $flags -o ogg-corpus
  "${run[@]}" ./ogg-corpus >"$2/libogg-corpus"
}

build_zlib() {
  # zlib's configure takes the compiler from CHOST and links its checks
  # with CFLAGS alone; what it found is in configure.log. (armel's zlib
  # keeps 32-bit offsets: its gzguts.h takes _FILE_OFFSET_BITS away.)
  env CHOST=$target CFLAGS="-O2 $extra_ldflags" ./configure --static --prefix="$prefix"
  if grep -q NO_vsnprintf Makefile; then
    echo "zlib's configure found no vsnprintf" >&2
    return 1
  fi
  make -j2 libz.a example minigzip
  "${run[@]}" ./example "$work/$1/files/zlib-example.gz" >"$2/zlib-tests"
  head -c 300000 "$downloads/$(package_tarball sqlite3)" >corpus.bin
  "${run[@]}" ./minigzip -9 <corpus.bin >corpus.gz
  "${run[@]}" ./minigzip -d <corpus.gz | cmp - corpus.bin
  sha256sum <corpus.gz >>"$2/zlib-tests"
  make install
  $cc -O2 $extra_cppflags "$here/corpus/gz.c" -I. $extra_ldflags -L. -lz -o gz-corpus
  "${run[@]}" ./gz-corpus "$work/$1/files/gz-corpus.gz" >"$2/zlib-corpus"
}

build_lua5.4() {
  make -C src -j2 linux CC="$cc -std=gnu99" AR="${tools}ar rcu" RANLIB="${tools}ranlib" MYLDFLAGS="$extra_ldflags"
  "${run[@]}" src/lua "$here/corpus/corpus.lua" "$work/$1/files" >"$2/lua-corpus"
}

build_sqlite3() {
  ./configure ${target:+"--host=$target"} --prefix="$prefix" --disable-tcl --disable-readline --disable-shared \
    --disable-load-extension "${cc_option[@]}" LDFLAGS="$extra_ldflags"
  # libtool links the shell, and for armel statically when told its own way.
  local static=()
  [ "$1" != armel ] || static=(LIBS=-all-static)
  make -j2 sqlite3 "${static[@]}"
  local db=$work/$1/files/clocks.db
  "${run[@]}" ./sqlite3 "$db" <"$here/corpus/create.sql" >"$2/sqlite-create"
  "${run[@]}" ./sqlite3 "$db" <"$here/corpus/reopen.sql" >"$2/sqlite-reopen"
}

build_mawk() {
  # mawk's own random numbers on every C library: its configure would take
  # arc4random where the C library has one (glibc 2.36 has, musl has not),
  # which srand cannot seed.
  ./configure ${target:+"--host=$target"} --enable-builtin-srand "${cc_option[@]}" LDFLAGS="$extra_ldflags"
  make -j2 mawk
  # Its own tests, which name the program they test.
  local mawk="${run[*]:+${run[*]} }$PWD/mawk"
  (cd test && TMPDIR=$work/$1/files MAWK=$mawk ./mawktest) | sed "s|$mawk|mawk|" >"$2/mawk-tests"
  "${run[@]}" ./mawk -f "$here/corpus/corpus.awk" "$here/corpus/corpus-awk.txt" >"$2/mawk-corpus"
}

for b in oabi eabi; do
  cmake --install "${builds[$b]}" --prefix "$work/$b/prefix" >/dev/null
done
pids=()
for f in "${flavours[@]}"; do
  (build "$f") &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  f=${flavours[$i]}
  built=0
  wait "${pids[$i]}" || built=$?
  [ "$built" -eq 0 ] || tail -40 "$work/$f/log"
  check "every package builds, and its tests and corpus run, for $f" '[ "$built" -eq 0 ]'
done
[ "$status" -eq 0 ] || exit "$status"

# The SDK's programs hold only what the handheld's core and kernel have.
for f in oabi eabi; do
  # shellcheck disable=SC2034 # read by a check's condition
  programs=("$work/$f"/{libogg/ogg-corpus,zlib/minigzip,zlib/gz-corpus,lua5.4/src/lua,sqlite3/sqlite3,mawk/mawk})
  check "the packages' $f programs pass the ARMv4T and kernel-ABI checks" \
    '"$source/checks/armv4t_check.sh" "${programs[@]}" && "$source/checks/kernel_abi_check.sh" "$f" "${programs[@]}"'
done

# What may differ from the host's: the lines of differences.txt (FILE,
# PATTERN, an extended regular expression, and ARMEL before the reason:
# "armel" when armel glibc's lines must be the same, "-" when the reason
# says why they are not).
lines() { awk -v file="$1" -v armel="${2:-}" '$1 == file && (armel == "" || $3 == armel) { print $2 }' "$here/differences.txt" | paste -sd'|'; }
for f in oabi eabi; do
  for out in "$work/host/out"/*; do
    name=$(basename "$out")
    listed=$(lines "$name")
    if [ -z "$listed" ]; then
      check "$name on $f is the host's byte for byte" 'cmp "$out" "$work/$f/out/$name"'
      continue
    fi
    check "$name on $f is the host's but for its listed lines, which are there" \
      'cmp <(grep -Ev "$listed" "$out") <(grep -Ev "$listed" "$work/$f/out/$name") && grep -Eq "$listed" "$out"'
    as_armel=$(lines "$name" armel)
    [ -z "$as_armel" ] ||
      check "$name on $f: the lines listed as armel glibc's are" \
        'cmp <(grep -E "$as_armel" "$work/armel/out/$name") <(grep -E "$as_armel" "$work/$f/out/$name")'
  done
done
echo "packages_test: ${packages[*]} on both ABIs, as on the host"
exit $status
