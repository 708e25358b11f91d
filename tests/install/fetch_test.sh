#!/usr/bin/env bash
# The download cache of the device build (scripts/lib/fetch.sh), with local
# stand-ins for the download: a cached file that fails its checksum is
# fetched again, and a download that fails or is corrupt never enters the
# cache, so that the next build tries again; a download killed midway leaves
# no scratch folder, and one left by a process that has gone is swept; an
# archive that cannot be reached, and a full disk, are named in one line;
# the machine's package sources are taken in both formats, Debian's alone;
# the builds kept in a cache are checked file by file, replaced whole and
# made one at a time; and a cache that this user cannot write is used for
# what it holds and refused, in one line, for what it lacks.
set -euo pipefail
fetch_script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/fetch.sh
# shellcheck source=../../scripts/lib/fetch.sh
. "$fetch_script"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cache=$work/cache
mkdir -p "$cache"

echo "the pinned source" > "$work/good"
sha=$(sha256sum < "$work/good" | cut -d' ' -f1)
good_download() { cp "$work/good" source.tar.xz; }
corrupt_download() { echo "something else" > source.tar.xz; }
broken_download() { echo "the pinned" > source.tar.xz; return 1; }
. "$(dirname "$0")/check.sh"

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

# Killed midway, as by ^C or a build's time-out (the whole process group).
setsid bash -c ". '$fetch_script'; slow() { touch started; sleep 30; }
                fetch_verified '$cache' source.tar.xz '$sha' slow" 2>/dev/null &
fetcher=$!
for _ in $(seq 100); do
  [ -z "$(ls "$cache"/.fetch.*/started 2>/dev/null)" ] || break
  sleep 0.1
done
kill -TERM -- "-$fetcher"
wait "$fetcher" || true
# The session leader ends first; the subshell's EXIT trap, which removes
# the scratch folder, may still be running: wait until the whole group has
# gone (at most 10 s).
for _ in $(seq 100); do
  kill -0 -- "-$fetcher" 2>/dev/null || break
  sleep 0.1
done
check "a download killed midway leaves no scratch folder" '[ -z "$(ls -A "$cache")" ]'
mkdir "$cache/.fetch.999999999.left" "$cache/.fetch.old" "$cache/.fetch.$$.live"
fetch_verified "$cache" source.tar.xz "$sha" good_download
check "scratch folders of processes that have gone are swept, a live one's kept" \
  '[ "$(ls -A "$cache" | tr "\n" " ")" = ".fetch.$$.live source.tar.xz " ]'
rmdir "$cache/.fetch.$$.live"

rm -f "$cache/source.tar.xz"
unreachable() {
  echo "E: Failed to fetch something: Temporary failure resolving" >&2
  echo "dpkg-deb: error: failed to read archive" >&2
  return 100
}
fetch_verified "$cache" source.tar.xz "$sha" unreachable "Debian's source package" 2>"$work/said" || true
check "an unreachable archive is said in one line: what, and that a filled cache needs no network" \
  '[ "$(wc -l < "$work/said")" -eq 1 ] && grep -q "source.tar.xz (Debian'"'"'s source package)" "$work/said" &&
   grep -q "the build needs no network" "$work/said"'

# The machine's sources, deb822 files and one-line lists alike: Debian's
# own archive (its keyring, or debian.org), and no other.
etc=$work/etc
mkdir -p "$etc/sources.list.d"
printf 'Types: deb\nURIs: http://mirror.invalid/debian\nSuites: bookworm\nComponents: main\nSigned-By: %s\n\n%s\n' \
  /usr/share/keyrings/debian-archive-keyring.gpg \
  'Types: deb
URIs: http://elsewhere.invalid/apt
Suites: stable
Components: main
Signed-By: /usr/share/keyrings/elsewhere.gpg' > "$etc/sources.list.d/one.sources"
printf 'Types: deb\nURIs: https://third-party.invalid/node\nSuites: nodistro\nComponents: main\n' \
  > "$etc/sources.list.d/other.sources"
printf '%s\n' "deb [arch=amd64] http://deb.debian.org/debian bookworm main" \
  "deb https://third-party.invalid/apt cloud main" > "$etc/sources.list.d/two.list"
echo "deb http://security.debian.org/debian-security bookworm-security main" > "$etc/sources.list"
APT_ETC=$etc apt_private "$work/apt"
check "deb822 sources of Debian's keyring get source entries" \
  'grep -qx "Types: deb deb-src" "$work/apt/sources/one.sources" &&
   grep -qx "URIs: http://mirror.invalid/debian" "$work/apt/sources/one.sources"'
check "one-line lists in sources.list.d are taken, deb and deb-src" \
  'grep -qx "deb \[arch=amd64\] http://deb.debian.org/debian bookworm main" "$work/apt/sources/two.list.list" &&
   grep -qx "deb-src \[arch=amd64\] http://deb.debian.org/debian bookworm main" "$work/apt/sources/two.list.list"'
check "and sources.list" \
  'grep -qx "deb-src http://security.debian.org/debian-security bookworm-security main" "$work/apt/sources/sources.list.list"'
check "no other archive's entry is taken, in either format" '! grep -rq "invalid/apt\|third-party" "$work/apt/sources"'

# A full disk is named as such.
full() { echo "cp: error writing 'source.tar.xz': No space left on device" >&2; return 1; }
rm -f "$cache/source.tar.xz"
fetch_verified "$cache" source.tar.xz "$sha" full "Debian's source package" 2>"$work/said" || true
check "a download that meets a full disk says so, in one line" \
  '[ "$(cat "$work/said")" = "fetch: no space left on the device of $cache for source.tar.xz (Debian'"'"'s source package)" ]'

# What is kept from a build (kept_or_locked, keep): every file checked,
# replaced whole, one build of a key at a time.
kept=$work/kept
staged=$work/staged
mkdir -p "$staged/lib" "$kept"
echo "the library" > "$staged/lib/libthing.a"
echo "the header" > "$staged/thing.h"
# shellcheck disable=SC2034 # read by a check's condition
(kept_or_locked "$kept/build") && status_kept=0 || status_kept=1
check "nothing kept yet: no build" '[ "$status_kept" -eq 1 ]'
(keep "$staged" "$kept/build")
check "a kept build is used" '(kept_or_locked "$kept/build")'
echo "damaged" > "$kept/build/lib/libthing.a"
check "a kept build with a damaged file in a folder of its own is not" '! (kept_or_locked "$kept/build")'
echo "left from before" > "$kept/build/stale"
(keep "$staged" "$kept/build")
check "keeping it again replaces it whole" \
  '(kept_or_locked "$kept/build") && [ ! -e "$kept/build/stale" ] && [ "$(ls -A "$kept" | tr "\n" " ")" = "build build.lock " ]'
# Two builds of one key at once: the second waits for the first and takes
# its build.
rm -rf "$kept/build"
builder() {
  kept_or_locked "$kept/build" && exit 0
  echo built >> "$work/builds"
  sleep 0.5
  keep "$staged" "$kept/build"
}
(builder) & one=$!
(builder) & two=$!
builders_ended=0
wait "$one" || builders_ended=1
# shellcheck disable=SC2034 # read by a check's condition
wait "$two" || builders_ended=1
check "two builds of one key at once both end well, and build once" \
  '[ "$builders_ended" -eq 0 ] && [ "$(cat "$work/builds")" = built ] && (kept_or_locked "$kept/build")'

# A cache that this user cannot write (another user's, or read-only): what
# it holds is used; what it lacks is refused in one line.
# The other user reads the functions from the scratch folder, opened for
# it: the checkout may sit in a folder that other users cannot enter.
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$work"
  cp "$fetch_script" "$work/fetch.sh"
  chmod 644 "$work/fetch.sh"
  as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups bash -c ". '$work/fetch.sh'; $1"; }
else
  as_other() { chmod -R a-w "$kept" "$cache"; bash -c ". '$fetch_script'; $1"; local s=$?; chmod -R u+w "$kept" "$cache"; return $s; }
fi
cp "$work/good" "$cache/source.tar.xz"
check "another user's cache: a finished build is used" 'as_other "kept_or_locked '"'$kept/build'"'" 2>"$work/said"'
cp "$kept/build/thing.h" "$work/thing.h"
echo "damaged" > "$kept/build/thing.h"
check "... but not once one of its files fails its SHA256SUMS" \
  '! as_other "kept_or_locked '"'$kept/build'"'" 2>"$work/said"'
cp "$work/thing.h" "$kept/build/thing.h"
rm -rf "$kept/build"
check "... one that is not there is refused in one line, naming the cache" \
  '! as_other "kept_or_locked '"'$kept/build'"'; echo went on" >"$work/out" 2>"$work/said" && [ ! -s "$work/out" ] &&
   [ "$(wc -l < "$work/said")" -eq 1 ] && grep -q "^cache: $kept cannot be written by user" "$work/said"'
check "... a checked download in it is used" \
  'as_other "fetch_verified '"'$cache' source.tar.xz $sha false"'" 2>"$work/said"'
check "... one that is not there is refused in one line" \
  '! as_other "fetch_verified '"'$cache' other.tar.xz $sha false"'" 2>"$work/said" && [ "$(wc -l < "$work/said")" -eq 1 ] &&
   grep -q "holds no checked other.tar.xz" "$work/said"'

# Two at once, as two clones' builds or parallel tests share the cache: both
# end well and leave the file, checked, and nothing else.
slow_good() { sleep 0.5; good_download; }
rm -f "$cache/source.tar.xz"
(fetch_verified "$cache" source.tar.xz "$sha" slow_good) & one=$!
(fetch_verified "$cache" source.tar.xz "$sha" slow_good) & two=$!
ended=0
wait "$one" || ended=1
# shellcheck disable=SC2034 # read by a check's condition
wait "$two" || ended=1
check "two fetches of one file at once both end well, and leave it alone in the cache" \
  '[ "$ended" -eq 0 ] && [ "$(ls -A "$cache")" = source.tar.xz ] && cmp -s "$cache/source.tar.xz" "$work/good"'

# A series: its patches in order, and the first that does not apply stops
# it, named, with none after it applied; series_files names what it changes.
mkdir -p "$work/series" "$work/tree"
printf 'one\n' > "$work/tree/a"
printf 'two\n' > "$work/tree/b"
printf '%s\n' '--- a/a' '+++ b/a' '@@ -1 +1 @@' '-one' '+ONE' > "$work/series/0001-first.patch"
printf '%s\n' '--- a/b' '+++ b/b' '@@ -1 +1 @@' '-not there' '+TWO' > "$work/series/0002-second.patch"
printf '%s\n' '--- a/b' '+++ b/b' '@@ -1 +1 @@' '-two' '+2' > "$work/series/0003-third.patch"
ended=0
# shellcheck disable=SC2034 # read by a check's condition
apply_series "$work/series" "$work/tree" >/dev/null 2>"$work/said" || ended=$?
check "a patch of a series that does not apply stops it, named, and no later patch is applied" \
  '[ "$ended" -ne 0 ] && grep -q "0002-second.patch does not apply" "$work/said" &&
   [ "$(cat "$work/tree/a")" = ONE ] && [ "$(cat "$work/tree/b")" = two ]'
check "series_files names each file the series changes, once" '[ "$(series_files "$work/series" | xargs)" = "a b" ]'
exit $status
