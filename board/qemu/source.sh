# shellcheck shell=bash
# Sourced after scripts/lib/fetch.sh by what is built from QEMU's source:
# the board's emulator (board/qemu.sh) and the instruction-count plugin of
# bench/c_library.sh. The upstream tarball of Debian's qemu source package,
# pinned by its SHA-256 whatever the package's Debian revision; this
# project's changes to that version are the series $qemu_version/patches,
# and the board's clock block, cpuctrl_clock.c, a file of its own beside it.
#   fetch_qemu DOWNLOADS    leaves DOWNLOADS/$qemu_tarball in place, checked
#   qemu_unpack DOWNLOADS SRC [MEMBER...]
#                           its tree into SRC, all of it or the members
#   qemu_patch SRC          the series on the unpacked SRC
qemu_version=7.2
qemu_tarball=qemu_$qemu_version+dfsg.orig.tar.xz
qemu_sha256=91aca71520040edc40b8d437aa3004dae614f58e286cf653ee8996c07af2962f
qemu_series=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$qemu_version/patches

get_qemu() { apt_private_get source --download-only qemu; }
fetch_qemu() { fetch_verified "$1" "$qemu_tarball" "$qemu_sha256" get_qemu "Debian's qemu source package"; }
qemu_unpack() { unpack_tarball "$1/$qemu_tarball" "${@:2}"; }
qemu_patch() { apply_series "$qemu_series" "$1"; }
