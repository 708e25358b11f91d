#!/usr/bin/env bash
# Everything that the device builds made or keep belongs to the user who
# built them: nothing extracted from a tarball keeps the archive's owners
# (which, as root, would let the account of that id change the sources
# that the next build compiles into the SDK):
#   owners_test.sh DOWNLOADS BUILD...
# looks at each BUILD (a device build tree) and at what the download cache
# keeps for them: the C++ library of each build's key, and the test kernels
# and the board's emulator (built when they are not). Run as root, as CI runs it, this shows
# the fault; as another user, it holds as well.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
downloads=$1
shift
. "$source/tests/install/check.sh"
. "$source/scripts/lib/abi.sh"
places=("$@")
for build in "$@"; do
  abi=$("$source/scripts/lib/abi_of.sh" "$build/tool/cpuclock")
  places+=("$("$source/runtimes/gcc/libstdcxx.sh" --key "$build" "$abi" "$downloads")")
done
for abi in "${abi_names[@]}"; do
  places+=("$("$source/board/kernel/build.sh" "$abi" "$downloads" | tail -1)")
done
places+=("$("$source/board/qemu.sh" "$downloads" | tail -1)")
me=$(id -u)
for place in "${places[@]}"; do
  [ -e "$place" ] || { echo "owners_test: $place is not there (not built?)"; status=1; continue; }
  check "$place: every file and folder is user $me's" \
    '[ -z "$(find "$place" ! -user "$me" -printf "%u %p\n" -quit)" ] ||
     { find "$place" ! -user "$me" -printf "%u %p\n" | head -5; false; }'
done
exit $status
