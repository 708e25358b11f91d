#!/usr/bin/env bash
# Installs a build into a scratch prefix and builds a small program against
# it twice: through find_package(cpuctrl) and through pkg-config.
set -euo pipefail
build=$1
consumer=$(cd "$(dirname "$0")/consumer" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/cpuclock"

cmake -S "$consumer" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"

PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" \
  cc "$consumer/main.c" $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs cpuctrl) \
  -o "$work/pkgconfig-consumer"
"$work/pkgconfig-consumer"
echo "install_test: find_package and pkg-config builds run"
