#!/usr/bin/env bash
# Fetches Debian's source of dietlibc and builds its C library for the
# handheld's ARMv4T core, into DEST (a folder of the build tree):
#   DEST/dietlibc/bin-arm/dietlibc.a, DEST/dietlibc/bin-arm/start.o,
#   DEST/dietlibc/include/
# The source comes through apt with a private source list and cache in DEST,
# derived from this machine's apt sources, so that the system's apt state is
# left alone. Only the upstream tarball is used, checked against its pinned
# SHA-256.
set -euo pipefail

dest=$1
cross=${CROSS:-arm-linux-gnueabi-}
orig=dietlibc_0.34~cvs20160606.orig.tar.xz
orig_sha256=6d0d43846f58e53821407707b9c096e7ac4b0c582ce9e4c0126d1d3f959ffc25
src=$dest/dietlibc

if [ -f "$src/bin-arm/dietlibc.a" ] && [ -f "$src/bin-arm/start.o" ]; then
  exit 0
fi

apt=$dest/apt
mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial" "$dest/download"
# Source entries for every package source this machine uses.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$apt/sources/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -nE 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list > "$apt/sources/sources.list.list"
fi
opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources"
      -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -qq)

if [ ! -f "$dest/download/$orig" ]; then
  apt-get "${opts[@]}" update
  # The Debian packaging files may not be served; the upstream tarball is
  # all that is needed.
  (cd "$dest/download" && apt-get "${opts[@]}" source --download-only dietlibc 2>/dev/null) || true
fi
if [ ! -f "$dest/download/$orig" ]; then
  echo "dietlibc.sh: could not download $orig" >&2
  exit 1
fi
echo "$orig_sha256  $dest/download/$orig" | sha256sum --check --quiet

rm -rf "$src"
mkdir -p "$src"
tar -xJf "$dest/download/$orig" -C "$src" --strip-components=1
# Only the C library: the contributed programs do not build here.
make -C "$src" -j"$(nproc)" -s ARCH=arm CROSS="$cross" \
  EXTRACFLAGS="-march=armv4t -marm -mfloat-abi=soft -fno-stack-protector -fcommon" \
  bin-arm/dietlibc.a bin-arm/start.o >/dev/null 2>"$dest/dietlibc-build.log" || {
  cat "$dest/dietlibc-build.log" >&2
  exit 1
}
