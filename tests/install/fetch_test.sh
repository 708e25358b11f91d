#!/usr/bin/env bash
# The download cache of the device build (cmake/apt-fetch.sh), with local
# stand-ins for the download: a cached file that fails its checksum is
# fetched again, and a download that fails or is corrupt never enters the
# cache, so that the next build tries again.
set -euo pipefail
. "$(cd "$(dirname "$0")/../.." && pwd)/cmake/apt-fetch.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cache=$work/cache
mkdir -p "$cache"

echo "the pinned source" > "$work/good"
sha=$(sha256sum < "$work/good" | cut -d' ' -f1)
good_download() { cp "$work/good" source.tar.xz; }
corrupt_download() { echo "something else" > source.tar.xz; }
broken_download() { echo "the pinned" > source.tar.xz; return 1; }
status=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; status=1; fi; }

# The check itself: a false condition is a failure.
if (status=0; check "a false condition" false >/dev/null; exit $status); then
  echo "FAILED: check() lets a false condition pass"
  status=1
fi

fetch_verified "$cache" source.tar.xz "$sha" good_download
check "a fresh download enters the cache" 'cmp -s "$cache/source.tar.xz" "$work/good"'

echo "truncated" > "$cache/source.tar.xz"
fetch_verified "$cache" source.tar.xz "$sha" good_download 2>/dev/null
check "a cached file that fails its checksum is fetched again" 'cmp -s "$cache/source.tar.xz" "$work/good"'

rm -f "$cache/source.tar.xz"
check "a corrupt download fails" '! fetch_verified "$cache" source.tar.xz "$sha" corrupt_download 2>/dev/null'
check "and leaves nothing in the cache" '[ -z "$(ls -A "$cache")" ]'
check "an interrupted download fails" '! fetch_verified "$cache" source.tar.xz "$sha" broken_download 2>/dev/null'
check "and leaves nothing in the cache" '[ -z "$(ls -A "$cache")" ]'
exit $status
