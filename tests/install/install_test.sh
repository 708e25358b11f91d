#!/usr/bin/env bash
# Installs a build into a scratch prefix and builds a small program against
# it twice: through find_package(cpuctrl) and through pkg-config. Then the
# same for fresh builds of the library installed as a distribution would,
# with a library directory two levels deep, and with an absolute library
# (in a folder whose name holds a space) or header directory, which the
# pkg-config file must name as it is, its spaces escaped.
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
consumer=$source/tests/install/consumer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# consumers NAME PREFIX LIBDIR: both ways of building against an installed
# library: CMake's finds it under PREFIX (or, when PREFIX is -, in
# LIBDIR/cmake/cpuctrl), pkg-config in LIBDIR/pkgconfig.
consumers() {
  local name=$1 prefix=$2 libdir=$3 where
  where=-DCMAKE_PREFIX_PATH="$prefix"
  [ "$prefix" != - ] || where=-Dcpuctrl_DIR="$libdir/cmake/cpuctrl"
  cmake -S "$consumer" -B "$work/cmake-$name" -G Ninja "$where" >/dev/null
  cmake --build "$work/cmake-$name" >/dev/null
  "$work/cmake-$name/consumer"
  # As a Makefile's shell reads the flags: pkg-config's escapes taken.
  eval "cc \"\$consumer/main.c\" $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs cpuctrl) \
    -o \"\$work/pkgconfig-$name\""
  "$work/pkgconfig-$name"
}

# library NAME CMAKE_OPTION...: a fresh build of the library alone.
library() {
  local name=$1
  shift
  cmake -S "$source" -B "$work/$name-build" -G Ninja -DCPUCTRL_BUILD_TESTS=OFF "$@" >/dev/null
  cmake --build "$work/$name-build" >/dev/null
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/cpuclock bin/clockinfo share/man/man1/cpuclock.1 share/man/man1/clockinfo.1 share/man/man3/cpuctrl.3; do
  [ -e "$work/prefix/$f" ] || { echo "install_test: $f not installed" >&2; exit 1; }
done
consumers prefix "$work/prefix" "$work/prefix/lib"

multiarch=lib/x86_64-linux-gnu
library multiarch -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="$multiarch"
DESTDIR="$work/staged" cmake --install "$work/multiarch-build" >/dev/null
consumers multiarch "$work/staged/usr" "$work/staged/usr/$multiarch"

# expect_line FILE LINE: FILE holds LINE.
expect_line() {
  grep -qxF "$2" "$1" || { echo "install_test: $1 lacks '$2':" >&2; cat "$1" >&2; exit 1; }
}
library abslib -DCMAKE_INSTALL_PREFIX="$work/abslib" -DCMAKE_INSTALL_LIBDIR="$work/else where/lib64"
cmake --install "$work/abslib-build" >/dev/null
expect_line "$work/else where/lib64/pkgconfig/cpuctrl.pc" "libdir=$work/else\ where/lib64"
expect_line "$work/else where/lib64/pkgconfig/cpuctrl.pc" "includedir=$work/abslib/include"
consumers abslib - "$work/else where/lib64"
library absinc -DCMAKE_INSTALL_PREFIX="$work/absinc" -DCMAKE_INSTALL_INCLUDEDIR="$work/headers"
cmake --install "$work/absinc-build" >/dev/null
expect_line "$work/absinc/lib/pkgconfig/cpuctrl.pc" "libdir=$work/absinc/lib"
expect_line "$work/absinc/lib/pkgconfig/cpuctrl.pc" "includedir=$work/headers"
consumers absinc "$work/absinc" "$work/absinc/lib"
echo "install_test: find_package and pkg-config builds run, with lib/, $multiarch/, an absolute library" \
  "directory with a space and an absolute header directory"
