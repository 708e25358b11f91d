# Sourced by the device build's scripts, after apt-fetch.sh: musl's source,
# the SDK's C library (musl-libc.sh), and the floating-point conversion of
# printf in the tools' dietlibc (dietlibc.sh). Debian's musl source
# package; its upstream tarball is pinned by SHA-256.
#   fetch_musl DOWNLOADS    leaves DOWNLOADS/$musl_orig in place, checked
musl_orig=musl_1.2.3.orig.tar.gz
musl_sha256=7d5b0b6062521e4627e099e4c9dc8248d32a30285e959b7eecaa780cf8cfd4a4

get_musl() { apt_private_get source --download-only musl 2>/dev/null || true; }
fetch_musl() { fetch_verified "$1" "$musl_orig" "$musl_sha256" get_musl "Debian's musl source package"; }
