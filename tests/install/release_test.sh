#!/usr/bin/env bash
# The release archives, as a user downloads and unpacks them: parts that
# run side by side on one packaging for each ABI, kept in DIR/ABI (a link to
# a scratch folder that every user can enter, for the other user's clone).
#   release_test.sh package SOURCE DOWNLOADS DIR ABI
#     packages the ABI's device preset twice, from two fresh clones of
#     SOURCE's last commit (and its uncommitted changes) at two paths (the
#     second's holds an "=") and a while apart, the second under umask 077
#     and, run as root, by another user; notes the owner and mode of every
#     file of DOWNLOADS, the user's cache
#   release_test.sh unpack DIR VERSION
#     unpacks each ABI's handheld and SDK archives into fresh folders, and
#     builds the examples (and a program of the C runtime's table, for the
#     real kernel) from the SDK alone beside the handheld programs
#   release_test.sh reproducible DIR VERSION SOURCE
#     the two clones' archives are the same byte for byte; each archive's
#     NAME.sha256 checks it in a folder of the two alone, the release's
#     checksum file lists all three archives, whose entries are in name
#     order and owned by 0; the sources archive, the same for both ABIs,
#     holds the sources that NOTICE names; licence-excerpts.sh refuses
#     sources without their licence texts
#   release_test.sh unpacked DIR VERSION ABI SOURCE SIMCHIP E2E_TESTS
#     LICENSE, NOTICE and GCC's licence texts are in each unpacked archive;
#     the handheld programs are byte for byte the stripped programs that the
#     ARMv4T and kernel-ABI checks pass; the SDK builds the SDK's consumers
#     (sdk_test.sh) and its programs (sdk_programs.sh); the examples pass the
#     checks, and with the handheld programs the end-to-end tests on the
#     emulated core
#   release_test.sh real-kernel DIR DOWNLOADS VERSION SIMCHIP
#     the unpacked programs pass the real-kernel test
#   release_test.sh offline DIR VERSION
#     the sources archive, unpacked with its tarballs in a download folder
#     and no network, builds the handheld programs again, byte for byte
#   release_test.sh checkout DIR DOWNLOADS VERSION
#     in a clone of its own: a checkout's uncommitted change goes into the
#     sources archive, a file that git does not track stops the packaging,
#     and SOURCE_DATE_EPOCH gives every time in the archives
#   release_test.sh cache DIR DOWNLOADS
#     the user's cache keeps the owner and mode of every file it had; the
#     packaging is removed
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/abi.sh"
. "$here/check.sh"
checks=$here/../../checks
part=$1
shift
owners_and_modes() { find "$1" -printf '%p\t%U %G %m\n'; }
# layout DIR ABI: the ABI's packaging, its preset and its two clones.
layout() {
  work=$(readlink -f "$1/$2")
  preset=$2
  first=$work/a/cpuctrl
  second=$work/b/another/pa=th/cpuctrl
}

case $part in
package)
  source=$1 downloads=$2 dir=$3 tag=$4
  if ! git -C "$source" rev-parse --verify -q HEAD >/dev/null; then
    echo "release_test: $source is no git checkout with a commit to release; skipped"
    exit 77
  fi
  mkdir -p "$dir"
  [ ! -L "$dir/$tag" ] || rm -rf "$(readlink -f "$dir/$tag")"
  rm -rf "${dir:?}/$tag"
  ln -s "$(mktemp -d)" "$dir/$tag"
  layout "$dir" "$tag"
  chmod 755 "$work"
  owners_and_modes "$downloads" > "$work/cache-before"
  # What is checked out is released: the last commit, with the working
  # tree's uncommitted changes to tracked files as a commit of their own.
  rev=$(git -C "$source" stash create 2>/dev/null || true)
  if [ -n "$rev" ]; then
    echo "release_test: the working tree has uncommitted changes; packaging them too (as $rev)"
  else
    rev=$(git -C "$source" rev-parse HEAD)
  fi
  echo "$source $rev" > "$work/checkout"
  untracked=$(git -C "$source" ls-files --others --exclude-standard | head -5)
  [ -z "$untracked" ] || echo "release_test: files that git does not track are not packaged:" "$untracked"
  # package TREE [USER] DOWNLOADS [UMASK]: the preset's archives, from a
  # fresh clone at TREE, made as USER (a user id) when given, under UMASK.
  package() {
    local as=()
    git clone -q --no-checkout "$source" "$1" && git -C "$1" checkout -q "$rev"
    if [ -n "${2:-}" ]; then
      chown -R "$2:$2" "$1"
      as=(setpriv --reuid="$2" --regid="$2" --clear-groups env HOME="$1")
    fi
    umask "${4:-022}"
    "${as[@]}" cmake -S "$1" --preset "$preset" -DCPUCTRL_DOWNLOAD_DIR="$3" >"$1.log" 2>&1 &&
      "${as[@]}" cmake --build "$1/build/$preset" --target package >>"$1.log" 2>&1 || { tail -30 "$1.log"; return 1; }
  }
  mkdir -p "$(dirname "$first")" "$(dirname "$second")"
  # The second is made by another user when this runs as root (the archives
  # must not record who made them), from a copy of the downloads that it
  # owns: the user's own cache is left as it is.
  if [ "$(id -u)" -eq 0 ]; then
    other_user=65534
    mkdir "$work/downloads"
    cp "$downloads"/*.tar.* "$work/downloads/"
    chown -R "$other_user:$other_user" "$work/downloads" "$work/b"
    second_downloads=$work/downloads
  else
    other_user=""
    second_downloads=$downloads
  fi
  # Both at once, a while apart.
  package "$first" "" "$downloads" &
  first_pid=$!
  sleep 1
  package "$second" "$other_user" "$second_downloads" 077 &
  second_pid=$!
  wait "$first_pid" && wait "$second_pid" || exit 1
  ;;

unpack)
  version=$2
  for tag in oabi eabi; do
    layout "$1" "$tag"
    packages=$first/build/$preset/packages
    unpacked=$work/unpacked-$tag
    rm -rf "$unpacked" "$work/run-$tag"
    mkdir -p "$unpacked"
    tar --no-same-owner -xJf "$packages/cpuctrl-$version-handheld-$tag.tar.xz" -C "$unpacked"
    tar --no-same-owner -xJf "$packages/cpuctrl-$version-sdk-$tag.tar.xz" -C "$unpacked"
    h=$unpacked/cpuctrl-$version-handheld-$tag
    s=$unpacked/cpuctrl-$version-sdk-$tag
    run=$work/run-$tag
    mkdir -p "$run/tool" "$run/examples"
    cp "$h/cpuclock" "$h/clockinfo" "$run/tool/"
    gcc=("$s"/bin/*-gcc)
    for example in "$first"/examples/{set_cpu_clock,clock_snapshot}.c "$first/tests/install/sdk-programs/formatted_io.c"; do
      "${gcc[0]}" "$example" -lcpuctrl -o "$run/examples/$(basename "$example" .c)" ||
        { echo "FAILED: $tag: the SDK builds $(basename "$example")"; exit 1; }
    done
  done
  ;;

reproducible)
  dir=$1 version=$2 source=$3
  in_order_owned_by_0() {
    local a
    for a in "$@"; do
      tar -tJf "$a" | sed 's|/$||' | LC_ALL=C sort -c || return 1
      [ -z "$(tar --numeric-owner -tvJf "$a" | awk '$2 != "0/0"')" ] || return 1
    done
  }
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/no-licences/libstdc++-v3/src/c++17/fast_float" "$scratch/no-licences/libstdc++-v3/src/c++17/ryu"
  touch "$scratch/no-licences/libstdc++-v3/src/c++17/fast_float/fast_float.h" \
    "$scratch/no-licences/libstdc++-v3/src/c++17/ryu/common.h"
  check "licence-excerpts.sh refuses sources whose licence texts are not there" \
    '! "$source/packaging/licence-excerpts.sh" "$scratch/excerpts" "$scratch/no-licences" 2>/dev/null'
  for tag in oabi eabi; do
    layout "$dir" "$tag"
    packages=$first/build/$preset/packages
    sums=cpuctrl-$version-$tag.sha256sums
    for archive in "cpuctrl-$version-handheld-$tag.tar.xz" "cpuctrl-$version-sdk-$tag.tar.xz" \
                   "cpuctrl-$version-sources.tar.xz"; do
      check "$archive from two checkouts is the same byte for byte" \
        'cmp "$packages/$archive" "$second/build/$preset/packages/$archive"'
      alone=$scratch/alone
      rm -rf "$alone" && mkdir "$alone" && cp "$packages/$archive" "$packages/$archive.sha256" "$alone/"
      check "$archive.sha256 checks it alone" '(cd "$alone" && sha256sum --check --quiet "$archive.sha256")'
    done
    check "$tag: $sums checks all three archives" \
      '(cd "$packages" && sha256sum --check --quiet "$sums") && [ "$(wc -l < "$packages/$sums")" -eq 3 ]'
    check "$tag: each checksum line is sha256sum's, hash and name two spaces apart, the name without a folder" \
      '! grep -hvE "^[0-9a-f]{64}  [^ /]+$" "$packages/$sums" "$packages"/*.sha256'
    check "$tag: the entries of each archive are in name order, owned by 0" 'in_order_owned_by_0 "$packages"/*.tar.xz'
  done
  sources=cpuctrl-$version-sources.tar.xz
  check "the sources archive is the same for both ABIs, from checkouts of their own" \
    'cmp "$first/build/eabi/packages/$sources" "$(readlink -f "$dir/oabi")/a/cpuctrl/build/oabi/packages/$sources"'
  tar --no-same-owner -xJf "$first/build/eabi/packages/$sources" -C "$scratch"
  # shellcheck disable=SC2034 # read by a check's condition
  src=$scratch/cpuctrl-$version-sources
  check "the sources archive holds this project's, dietlibc's, musl's, libgcc's and libstdc++'s sources" \
    'ls "$src"/cpuctrl/runtimes/dietlibc/0.34/patches/0001-*.patch >/dev/null && [ -f "$src/gcc-libgcc/lib1funcs.S" ] &&
     tar -tJf "$src/gcc/gcc-12.2.0-dfsg.tar.xz" gcc-12.2.0/libgcc/config/arm/libunwind.S >/dev/null &&
     head -1 "$src/gcc-libgcc/libunwind.S" | grep -q "Changed for cpuctrl" &&
     sed -n 2p "$src/gcc-libstdc++/libstdc++-v3/configure" | grep -q "Changed for cpuctrl" &&
     [ -f "$src/gcc-libgcc/libgcc2.c" ] && [ -f "$src/gcc-libgcc/COPYING.RUNTIME" ] &&
     [ -f "$src/gcc-libgcc/unwind-arm.c" ] && [ -f "$src/gcc-libstdc++/libstdc++-v3/configure" ] &&
     [ -f "$src/gcc-libstdc++/libstdc++-v3/libsupc++/eh_throw.cc" ] && [ -f "$src/gcc-libstdc++/COPYING3" ] &&
     tar -tJf "$src"/dietlibc/*.tar.xz >/dev/null && tar -tzf "$src"/musl/*.tar.gz >/dev/null'
  ;;

unpacked)
  version=$2 tag=$3 source=$4 simchip=$5 e2e_tests=$6
  layout "$1" "$tag"
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  names_pinned_sources() {
    local script
    for script in dietlibc/source.sh musl/source.sh gcc/source.sh; do
      grep -q "SHA-256 $(sed -nE 's/^[a-z_]*sha256=//p' "$source/runtimes/$script")$" "$1" || return 1
    done
  }
  licences_in() {
    local f
    for f in LICENSE NOTICE licences/{dietlibc-COPYING,musl-COPYRIGHT,gcc-COPYING3,gcc-COPYING.RUNTIME} \
             licences/{libstdc++-fast_float-MIT,libstdc++-ryu-Apache-2.0}; do
      [ -s "$1/$f" ] && grep -qF "licences/${f#licences/}" "$1/NOTICE" || [ "$f" = LICENSE ] || [ "$f" = NOTICE ] ||
        return 1
    done
  }
  unpacked=$work/unpacked-$tag
  handheld=cpuctrl-$version-handheld-$tag
  sdk=cpuctrl-$version-sdk-$tag
  h=$unpacked/$handheld
  s=$unpacked/$sdk
  check "$tag: the handheld and SDK archives unpack side by side, each into a folder of its own name" \
    '[ "$(ls "$unpacked")" = "$(printf "%s\n" "$handheld" "$sdk")" ] &&
     [ -x "$h/cpuclock" ] && [ -x "$s/bin/cpuclock" ] && [ ! -e "$h/bin" ] && [ ! -e "$s/cpuclock" ]'
  check "$tag: LICENSE, NOTICE and the licences of dietlibc, musl and GCC's helpers in both archives" \
    'licences_in "$h" && licences_in "$s/share/doc/cpuctrl"'
  check "$tag: README.txt's title is underlined to its length" \
    '[ "$(sed -n 2p "$h/README.txt")" = "$(sed -n 1p "$h/README.txt" | tr -c "\n" =)" ]'
  abi_describe "$tag"
  name=$abi_title
  check "$tag: NOTICE and README.txt name the $name" \
    'head -1 "$h/NOTICE" | grep -q ", $name$" && grep -q "^This archive is the $name one.$" "$h/README.txt"'
  check "$tag: NOTICE names the SHA-256 of dietlibc's tarball, musl's and GCC's" 'names_pinned_sources "$h/NOTICE"'
  check "$tag: NOTICE speaks of the SDK as the other archive" \
    'grep -q "the SDK$" "$h/NOTICE" && grep -q "(the archive cpuctrl-$version-sdk-$tag)" "$h/NOTICE" &&
     ! grep -q "this archive" "$h/NOTICE"'
  check "$tag: the handheld archive holds the programs, their pages and the text on copying them" \
    '[ -x "$h/cpuclock" ] && [ -x "$h/clockinfo" ] && [ -f "$h/cpuclock.1" ] && [ -f "$h/clockinfo.1" ] && [ -f "$h/README.txt" ]'
  # A stripped program's literal pools read as code, and it has no symbols:
  # the checks read the build's unstripped program, whose stripped form this
  # is.
  for program in cpuclock clockinfo; do
    arm-linux-gnueabi-strip --strip-all --remove-section=.comment -o "$scratch/stripped" \
      "$first/build/$preset/tool/$program.full"
    check "$tag: the unpacked $program is the checked one, stripped" 'cmp -s "$scratch/stripped" "$h/$program"'
  done
  "$checks/armv4t_check.sh" "$first/build/$preset/tool/"{cpuclock,clockinfo}.full || status=1
  "$checks/kernel_abi_check.sh" "$tag" "$first/build/$preset/tool/"{cpuclock,clockinfo}.full || status=1

  # The SDK's consumers and programs, and the examples built from the SDK
  # alone.
  "$here/sdk_test.sh" "$s" "$tag" "$simchip" || status=1
  "$here/sdk_programs.sh" build "$s" "$scratch/programs" &&
    "$here/sdk_programs.sh" run "$s" "$tag" "$simchip" "$scratch/programs" || status=1
  run=$work/run-$tag
  "$checks/armv4t_check.sh" "$run/examples/"* && "$checks/kernel_abi_check.sh" "$tag" "$run/examples/"* || status=1
  e2e() {
    CPUCTRL_EMULATOR="$(command -v qemu-arm) -cpu ti925t" CPUCTRL_DEVICE_BUILD=1 \
      CPUCTRL_CPUCLOCK=$run/tool/cpuclock CPUCTRL_CLOCKINFO=$run/tool/clockinfo \
      CPUCTRL_SET_CPU_CLOCK=$run/examples/set_cpu_clock CPUCTRL_CLOCK_SNAPSHOT=$run/examples/clock_snapshot \
      "$e2e_tests" --gtest_brief=1 >"$scratch/e2e.log" 2>&1 || { tail -40 "$scratch/e2e.log"; return 1; }
  }
  check "$tag: the unpacked programs pass the end-to-end tests" e2e
  ;;

real-kernel)
  downloads=$2 version=$3 simchip=$4
  exec "$here/../kernel/real_kernel_test.sh" "$downloads" "$(readlink -f "$1/oabi")/run-oabi" \
    "$(readlink -f "$1/eabi")/run-eabi" "$version" "$simchip"
  ;;

offline)
  layout "$1" oabi
  version=$2
  # The sources archive rebuilds the handheld programs with no network: its
  # tarballs in a download folder (with the C++ library and the kernel's
  # headers kept from the packaging's cache, which the programs do not
  # contain), an apt-get that always fails.
  rebuild=$(mktemp -d)
  trap 'rm -rf "$rebuild"' EXIT
  mkdir -p "$rebuild/downloads" "$rebuild/bin"
  tar --no-same-owner -xJf "$first/build/oabi/packages/cpuctrl-$version-sources.tar.xz" -C "$rebuild"
  cp "$rebuild/cpuctrl-$version-sources"/{dietlibc,musl,gcc}/*.tar.* "$rebuild/downloads/"
  downloads=$(sed -n 's/^CPUCTRL_DOWNLOAD_DIR:PATH=//p' "$first/build/oabi/CMakeCache.txt")
  cp -a "$downloads/libstdcxx" "$downloads/linux-headers" "$rebuild/downloads/" 2>/dev/null || true
  printf '#!/bin/sh\necho "apt-get $*" >> "%s/apt-calls"\nexit 100\n' "$rebuild" > "$rebuild/bin/apt-get"
  chmod +x "$rebuild/bin/apt-get"
  rebuilt() {
    local tree=$rebuild/cpuctrl-$version-sources/cpuctrl program
    PATH=$rebuild/bin:$PATH cmake -S "$tree" --preset oabi -DCPUCTRL_DOWNLOAD_DIR="$rebuild/downloads" \
      >"$rebuild/log" 2>&1 &&
      PATH=$rebuild/bin:$PATH cmake --build "$tree/build/oabi" --target cpuclock clockinfo >>"$rebuild/log" 2>&1 ||
      { tail -20 "$rebuild/log"; return 1; }
    mkdir -p "$rebuild/handheld"
    tar --no-same-owner -xJf "$first/build/oabi/packages/cpuctrl-$version-handheld-oabi.tar.xz" -C "$rebuild/handheld"
    for program in cpuclock clockinfo; do
      cmp "$tree/build/oabi/tool/$program" "$rebuild/handheld/cpuctrl-$version-handheld-oabi/$program" || return 1
    done
    [ ! -e "$rebuild/apt-calls" ]
  }
  check "the sources archive, offline, builds the handheld programs byte for byte" rebuilt
  ;;

checkout)
  layout "$1" oabi
  downloads=$2 version=$3
  read -r source rev < "$work/checkout"
  # What is packaged is what was built: a checkout's uncommitted change goes
  # into the sources archive, a file that git does not track stops it.
  third=$(mktemp -d)/cpuctrl
  trap 'rm -rf "$(dirname "$third")"' EXIT
  git clone -q --no-checkout "$source" "$third" && git -C "$third" checkout -q "$rev"
  cmake -S "$third" --preset oabi -DCPUCTRL_DOWNLOAD_DIR="$downloads" >"$third.log" 2>&1 ||
    { tail -20 "$third.log"; exit 1; }
  touch "$third/tool/untracked.cpp"
  check "a file that git does not track stops the packaging, named" \
    '! cmake --build "$third/build/oabi" --target package >"$third.log" 2>&1 && grep -q "untracked.cpp" "$third.log"'
  rm "$third/tool/untracked.cpp"
  # One packaging for the other two: SOURCE_DATE_EPOCH, when set, gives
  # every time in the archives.
  echo "An uncommitted line." >> "$third/README.md"
  SOURCE_DATE_EPOCH=1000000000 cmake --build "$third/build/oabi" --target package >"$third.log" 2>&1 ||
    tail -20 "$third.log"
  check "a checkout's uncommitted change is in the sources archive, and said" \
    'grep -q "the working tree has uncommitted changes" "$third.log" &&
     tar -xOJf "$third/build/oabi/packages/cpuctrl-$version-sources.tar.xz" \
       "cpuctrl-$version-sources/cpuctrl/README.md" | tail -1 | grep -qx "An uncommitted line."'
  check "with SOURCE_DATE_EPOCH, every entry has its time" \
    '[ "$(TZ=UTC tar --full-time -tvJf "$third/build/oabi/packages/cpuctrl-$version-handheld-oabi.tar.xz" |
          awk "{print \$4}" | sort -u)" = 2001-09-09 ]'
  ;;

cache)
  dir=$1 downloads=$2
  for tag in oabi eabi; do
    [ -L "$dir/$tag" ] || continue
    layout "$dir" "$tag"
    check "the user's cache keeps the owner and mode of every file it had ($tag's packaging)" \
      'owners_and_modes "$downloads" |
         awk -F"\t" "NR == FNR { now[\$1] = \$2; next } now[\$1] != \$2 { print; bad = 1 } END { exit bad }" \
         - "$work/cache-before"'
    rm -rf "$work"
  done
  rm -rf "$dir"
  ;;

*)
  echo "usage: release_test.sh package|unpack|reproducible|unpacked|real-kernel|offline|checkout|cache ..." >&2
  exit 2
  ;;
esac
exit $status
