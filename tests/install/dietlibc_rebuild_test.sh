#!/usr/bin/env bash
# The device build's dietlibc is built again when, and only when, what it is
# built from changes (the tarball, cmake/dietlibc.patch, the flags), and
# never downloads anything when the download cache holds the tarball:
#   dietlibc_rebuild_test.sh DOWNLOADS
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
downloads=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/check.sh"

# The scripts as they stand, with a patch of our own to change; and an
# apt-get that notes any call.
mkdir -p "$work/cmake" "$work/bin"
cp "$source/cmake/"{dietlibc.sh,apt-fetch.sh,musl.sh,dietlibc.patch} "$work/cmake/"
printf '#!/bin/sh\necho "$@" >> "%s/apt-calls"\nexit 1\n' "$work" > "$work/bin/apt-get"
chmod +x "$work/bin/apt-get"
dest=$work/dest
sentinel=$dest/dietlibc/.kept
build() { PATH="$work/bin:$PATH" "$work/cmake/dietlibc.sh" "$dest" "$1" "$downloads" >/dev/null; }

build apcs-gnu
check "a first build makes the library" '[ -f "$dest/dietlibc/bin-arm/dietlibc.a" ]'
touch "$sentinel"
build apcs-gnu
check "the same inputs build nothing" '[ -f "$sentinel" ]'
sed -i '1i A changed description.' "$work/cmake/dietlibc.patch"
build apcs-gnu
check "a changed patch builds again" '[ ! -f "$sentinel" ] && [ -f "$dest/dietlibc/bin-arm/dietlibc.a" ]'
touch "$sentinel"
build aapcs-linux
check "changed flags (another ABI) build again" '[ ! -f "$sentinel" ] && [ -f "$dest/dietlibc/bin-arm/dietlibc.a" ]'
check "with no download" '[ ! -e "$work/apt-calls" ]'
exit $status
