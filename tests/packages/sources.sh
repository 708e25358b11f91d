# shellcheck shell=bash
# Sourced by packages_test.sh, after scripts/lib/fetch.sh: the real packages
# that the SDK is tried on, from Debian's source packages, each upstream
# tarball pinned by SHA-256 (NAME VERSION TARBALL SHA256, a line each; apt
# is asked for the source package's VERSION only when the download cache
# lacks TARBALL).
#   fetch_package DOWNLOADS NAME   leaves DOWNLOADS/TARBALL in place, checked
#   package_tarball NAME           TARBALL
package_pins='
libogg 1.3.5-3 libogg_1.3.5.orig.tar.xz c4d91be36fc8e54deae7575241e03f4211eb102afb3fc0775fbbc1b740016705
zlib 1:1.2.13.dfsg-1 zlib_1.2.13.dfsg.orig.tar.bz2 71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1
lua5.4 5.4.4-3+deb12u1 lua5.4_5.4.4.orig.tar.gz 164c7849653b80ae67bec4b7473b884bf5cc8d2dca05653475ec2ed27b9ebf61
sqlite3 3.40.1-2+deb12u2 sqlite3_3.40.1.orig.tar.xz aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655
mawk 1.3.4.20200120-3.1 mawk_1.3.4.20200120.orig.tar.gz 7fd4cd1e1fae9290fe089171181bbc6291dfd9bca939ca804f0ddb851c8b8237
'
package_pin() {
  awk -v name="$1" -v field="$2" '$1 == name { print $field; found = 1 } END { exit !found }' <<<"$package_pins" ||
    { echo "sources.sh: no package $1" >&2; exit 2; }
}
package_tarball() { package_pin "$1" 3; }
fetch_package() {
  local name=$2
  package_source=$name=$(package_pin "$name" 2)
  get_package() { apt_private_get source --download-only "$package_source" 2>/dev/null || true; }
  fetch_verified "$1" "$(package_tarball "$name")" "$(package_pin "$name" 4)" get_package \
    "Debian's $name source package"
}
