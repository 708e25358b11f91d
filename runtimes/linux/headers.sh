#!/usr/bin/env bash
# Linux's user-space API headers for the SDK, as the kernel's own
# "make headers" makes them for ARM from the pinned source (source.sh): one
# set serves both ABIs, <asm/unistd.h> choosing by __ARM_EABI__.
#   headers.sh BUILD DOWNLOADS
# They go to BUILD/linux-headers/include (linux/, asm/, asm-generic/,
# sound/, video/, ...), with the licence texts that go with them (COPYING,
# GPL-2.0, Linux-syscall-note) and .source (the package and its SHA-256)
# in BUILD/linux-headers. They are kept in DOWNLOADS/linux-headers/KEY
# (KEY hashes the pin and this script), so that a build that has them
# neither fetches nor unpacks the kernel's source.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/fetch.sh"
. "$here/source.sh"
build=$1
downloads=$2

key=$({ echo "$linux_sha256"; cat "$0"; } | sha256sum | cut -c1-16)
kept=$downloads/linux-headers/$key
mkdir -p "$downloads/linux-headers" 2>/dev/null || true
if ! kept_or_locked "$kept"; then
  echo "linux-headers: making the kernel's headers from $linux_deb" >&2
  sweep_scratch "$downloads/linux-headers" build
  work=$(mktemp -d "$downloads/linux-headers/.build.$$.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  fetch_linux "$downloads" "$work/apt"
  mkdir "$work/src"
  # What "make headers" reads: the build system, the headers, ARM's tree
  # (its system-call table makes <asm/unistd-*.h>) and the licences.
  linux_unpack "$downloads" "$work/src" Makefile Kbuild Kconfig 'scripts/*' 'include/*' 'arch/arm/*' 'arch/Kconfig' \
    'usr/*' 'tools/include/*' COPYING 'LICENSES/*'
  make -C "$work/src" -s ARCH=arm O="$work/build" headers >"$work/log" 2>&1 || { tail -20 "$work/log" >&2; exit 1; }
  staged=$work/out
  mkdir -p "$staged/include"
  (cd "$work/build/usr/include" && find . -name '*.h' -exec cp --parents {} "$staged/include/" \;)
  cp "$work/src/COPYING" "$staged/COPYING"
  cp "$work/src/LICENSES/preferred/GPL-2.0" "$staged/GPL-2.0"
  cp "$work/src/LICENSES/exceptions/Linux-syscall-note" "$staged/Linux-syscall-note"
  echo "$linux_deb $linux_sha256" > "$staged/.source"
  keep "$staged" "$kept"
fi
mkdir -p "$build"
rm -rf "$build/linux-headers"
cp -R "$kept" "$build/linux-headers"
rm -f "$build/linux-headers/SHA256SUMS"
