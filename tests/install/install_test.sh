#!/usr/bin/env bash
# Installs a build into a scratch prefix and builds a small program against
# it twice: through find_package(cpuctrl) and through pkg-config. Then the
# same for a fresh build of the library installed as a distribution would,
# with a library directory two levels deep.
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
consumer=$source/tests/install/consumer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# consumers PREFIX LIBDIR: both ways of building against an installed prefix
consumers() {
  local prefix=$1 libdir=$2 name
  name=$(basename "$prefix")
  cmake -S "$consumer" -B "$work/cmake-$name" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/cmake-$name" >/dev/null
  "$work/cmake-$name/consumer"
  # shellcheck disable=SC2046
  cc "$consumer/main.c" $(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs cpuctrl) \
    -o "$work/pkgconfig-$name"
  "$work/pkgconfig-$name"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/cpuclock bin/clockinfo share/man/man1/cpuclock.1 share/man/man1/clockinfo.1 share/man/man3/cpuctrl.3; do
  [ -e "$work/prefix/$f" ] || { echo "install_test: $f not installed" >&2; exit 1; }
done
consumers "$work/prefix" lib

multiarch=lib/x86_64-linux-gnu
cmake -S "$source" -B "$work/multiarch-build" -G Ninja -DCPUCTRL_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_INSTALL_LIBDIR="$multiarch" >/dev/null
cmake --build "$work/multiarch-build" >/dev/null
DESTDIR="$work/staged" cmake --install "$work/multiarch-build" >/dev/null
consumers "$work/staged/usr" "$multiarch"
echo "install_test: find_package and pkg-config builds run, with lib/ and with $multiarch/"
