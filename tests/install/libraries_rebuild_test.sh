#!/usr/bin/env bash
# The device build's libraries are built again when, and only when, what
# they are built from changes:
#   libraries_rebuild_test.sh DOWNLOADS
# - dietlibc: the tarball, its patches, the flags, the compiler;
#   and it never downloads anything when the download cache holds the
#   tarball;
# - the C++ library, kept in the download cache by a key of what it is
#   built against (the C library's headers and symbols, the helpers): a
#   build tree takes the build of its own key, never the one it holds from
#   before, a change inside the C library that leaves its headers and
#   symbols alone keeps the key, and what configure chose is checked on
#   every use.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
downloads=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/check.sh"

# The scripts as they stand, with a patch of our own to change; and an
# apt-get that notes any call.
mkdir -p "$work/scripts/lib" "$work/runtimes" "$work/bin" "$work/cross"
cp -r "$source/runtimes/dietlibc" "$work/runtimes/"
cp "$source/scripts/lib/fetch.sh" "$source/scripts/lib/abi.sh" "$work/scripts/lib/"
printf '#!/bin/sh\necho "$@" >> "%s/apt-calls"\nexit 1\n' "$work" > "$work/bin/apt-get"
chmod +x "$work/bin/apt-get"
# The cross tools, through a compiler that names another version when
# $work/new-compiler exists.
for tool in /usr/bin/arm-linux-gnueabi-*; do ln -s "$tool" "$work/cross/"; done
rm "$work/cross/arm-linux-gnueabi-gcc"
cat > "$work/cross/arm-linux-gnueabi-gcc" <<STUB
#!/bin/sh
if [ "\$1" = --version ] && [ -e "$work/new-compiler" ]; then echo "arm-linux-gnueabi-gcc (another build) 12.2.0"; exit 0; fi
exec /usr/bin/arm-linux-gnueabi-gcc "\$@"
STUB
chmod +x "$work/cross/arm-linux-gnueabi-gcc"
dest=$work/dest
sentinel=$dest/dietlibc/.kept
build() {
  PATH="$work/bin:$PATH" CROSS=$work/cross/arm-linux-gnueabi- "$work/runtimes/dietlibc/build.sh" "$dest" "$1" "$downloads" >/dev/null
}

build oabi
check "a first build makes the library" '[ -f "$dest/dietlibc/bin-arm/dietlibc.a" ]'
touch "$sentinel"
build oabi
check "the same inputs build nothing" '[ -f "$sentinel" ]'
sed -i '1i A changed description.' "$work"/runtimes/dietlibc/0.34/patches/0001-*.patch
build oabi
check "a changed patch builds again" '[ ! -f "$sentinel" ] && [ -f "$dest/dietlibc/bin-arm/dietlibc.a" ]'
touch "$sentinel"
build eabi
check "changed flags (another ABI) build again" '[ ! -f "$sentinel" ] && [ -f "$dest/dietlibc/bin-arm/dietlibc.a" ]'
touch "$sentinel" "$work/new-compiler"
build eabi
check "another compiler builds again" '[ ! -f "$sentinel" ] && [ -f "$dest/dietlibc/bin-arm/dietlibc.a" ]'
check "with no download" '[ ! -e "$work/apt-calls" ]'

# The C++ library's kept builds, stood in for by folders of our own: each
# has the headers' configuration as the check wants it, and a library that
# says which build it is.
cxx=$work/cxx
mkdir -p "$cxx/dest"/{musl/include,musl/lib,libgcc} "$cxx/downloads"
for d in musl libgcc; do echo "$d as built" > "$cxx/dest/$d/.built-from"; done
# c_library BODY: the stand-in C library, one header and one function.
c_library() {
  echo "int f(void);" > "$cxx/dest/musl/include/f.h"
  echo "int f(void) { $1 }" > "$work/f.c"
  arm-linux-gnueabi-gcc -c "$work/f.c" -o "$work/f.o"
  rm -f "$cxx/dest/musl/lib/libc.a"
  arm-linux-gnueabi-ar rc "$cxx/dest/musl/lib/libc.a" "$work/f.o"
}
c_library "return 0;"
libstdcxx() { "$source/runtimes/gcc/libstdcxx.sh" "$@" "$cxx/dest" eabi "$cxx/downloads"; }
# stand_in KEPT NAME [CONFIG]: a finished build in KEPT.
stand_in() {
  mkdir -p "$1/lib" "$1/include/c++/arm-linux-gnueabi/bits"
  echo "$2" > "$1/lib/libstdc++.a"
  cp "${3:-$source/tests/checks/fixtures/cxx_config.h}" "$1/include/c++/arm-linux-gnueabi/bits/c++config.h"
  (cd "$1" && find . -type f ! -name SHA256SUMS -print0 | sort -z | xargs -0 sha256sum > SHA256SUMS)
}
stand_in "$(libstdcxx --key)" first
libstdcxx 2>/dev/null
check "the C++ library of the build's key is installed" '[ "$(cat "$cxx/dest/libstdcxx/lib/libstdc++.a")" = first ]'
# shellcheck disable=SC2034 # read by a check's condition
first_key=$(libstdcxx --key)
echo "musl as built again" > "$cxx/dest/musl/.built-from"
c_library "return 1;"
check "a C library changed inside, its headers and symbols as they were, keeps the key" \
  '[ "$(libstdcxx --key)" = "$first_key" ]'
echo "int g(void);" >> "$cxx/dest/musl/include/f.h"
stand_in "$(libstdcxx --key)" second
libstdcxx 2>/dev/null
check "a changed C library's key takes its own C++ library, not the one the build tree holds" \
  '[ "$(cat "$cxx/dest/libstdcxx/lib/libstdc++.a")" = second ]'
sed 's|^#define _GLIBCXX_HAS_GTHREADS 1|/* #undef _GLIBCXX_HAS_GTHREADS */|' \
  "$source/tests/checks/fixtures/cxx_config.h" > "$work/threadless.h"
echo "libgcc as built again" > "$cxx/dest/libgcc/.built-from"
stand_in "$(libstdcxx --key)" threadless "$work/threadless.h"
check "a kept C++ library whose configuration the check refuses is refused on use" \
  '! libstdcxx 2>"$work/said" && grep -q "configure left out _GLIBCXX_HAS_GTHREADS" "$work/said"'
exit $status
