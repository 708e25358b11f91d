#!/usr/bin/env bash
# The device build from a folder whose path holds spaces:
#   spaced_path_test.sh SOURCE DOWNLOADS
# copies the source tree there, builds the device preset with the given
# download cache, and checks the binaries it made.
set -euo pipefail
source=$1
downloads=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree="$work/a folder with spaces/cpuctrl"
mkdir -p "$tree"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar --no-same-owner -C "$tree" -xf -
cmake -S "$tree" --preset oabi -DCPUCTRL_DOWNLOAD_DIR="$downloads" >"$work/log" 2>&1 &&
  cmake --build "$tree/build/oabi" >>"$work/log" 2>&1 || { tail -30 "$work/log"; exit 1; }
"$source/checks/kernel_abi_check.sh" oabi "$tree/build/oabi/tool/cpuclock.full" "$tree/build/oabi/tool/clockinfo.full"
