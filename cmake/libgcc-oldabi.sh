#!/usr/bin/env bash
# Builds the compiler's helper routines for old-ABI (apcs-gnu) ARMv4T code:
#   libgcc-oldabi.sh DEST DOWNLOADS
# into DEST/libgcc-oldabi/libgcc.a, with GCC's licence texts in
# DEST/libgcc-oldabi/src/ and "TARBALL SHA256" in DEST/libgcc-oldabi/.source. Old-ABI code calls the 32-bit division
# routines and, on a division by zero, __div0; these are the ones libgcc's
# own ARM Linux build assembles from lib1funcs.S. No packaged libgcc will
# do: the bare-metal compiler's is EABI version 5, and the linker refuses
# to mix it with EABI version 0 objects.
#
# The source is GCC's own, from Debian's gcc-12-source package, downloaded
# into DOWNLOADS (nothing is installed); the GCC tarball inside it is pinned
# by its SHA-256, whatever the package's Debian revision.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/apt-fetch.sh"

dest=$1
downloads=$2
cross=${CROSS:-arm-linux-gnueabi-}
gcc_tarball=gcc-12.2.0-dfsg.tar.xz
gcc_sha256=50c63ff82919323c25fbbb4a9eae259edc974118a0fb30c905190cb782ec11c2
routines=(_udivsi3 _divsi3 _umodsi3 _modsi3 _dvmd_lnx)
flags=(-mabi=apcs-gnu -march=armv4t -marm -mfloat-abi=soft)
out=$dest/libgcc-oldabi

licences=(COPYING3 COPYING.RUNTIME)
stamp="$gcc_sha256 ${routines[*]} ${flags[*]} ${licences[*]}"
if [ -f "$out/libgcc.a" ] && [ "$(cat "$out/.built-from" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

get_gcc_tarball() {
  apt_private_get download gcc-12-source
  dpkg-deb --fsys-tarfile gcc-12-source_*.deb |
    tar -xf - --strip-components=4 "./usr/src/gcc-12/$gcc_tarball"
  rm -f gcc-12-source_*.deb
}
apt_private "$dest/apt"
fetch_verified "$downloads" "$gcc_tarball" "$gcc_sha256" get_gcc_tarball "Debian's gcc-12-source package"

rm -rf "$out"
mkdir -p "$out/src"
# lib1funcs.S includes the other three whole, each guarded by its L_ macros;
# GCC's licence and its runtime library exception go with the routines.
tar -xJf "$downloads/$gcc_tarball" -C "$out/src" --transform='s|.*/||' \
  gcc-12.2.0/libgcc/config/arm/{lib1funcs.S,ieee754-df.S,ieee754-sf.S,bpabi.S} "${licences[@]/#/gcc-12.2.0/}"
objects=()
for r in "${routines[@]}"; do
  "${cross}gcc" "${flags[@]}" -c -x assembler-with-cpp "-DL$r" "$out/src/lib1funcs.S" -o "$out/$r.o" \
    2>>"$out/build.log" || { cat "$out/build.log" >&2; exit 1; }
  objects+=("$out/$r.o")
done
"${cross}ar" rcs "$out/libgcc.a" "${objects[@]}"
echo "$gcc_tarball $gcc_sha256" > "$out/.source"
echo "$stamp" > "$out/.built-from"
