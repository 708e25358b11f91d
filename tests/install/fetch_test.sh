#!/usr/bin/env bash
# The download cache of the device build (cmake/apt-fetch.sh), with local
# stand-ins for the download: a cached file that fails its checksum is
# fetched again, and a download that fails or is corrupt never enters the
# cache, so that the next build tries again; a download killed midway leaves
# no scratch folder, and one left by a process that has gone is swept; an
# archive that cannot be reached is named in one line; and the machine's
# package sources are taken in both formats.
set -euo pipefail
fetch_script=$(cd "$(dirname "$0")/../.." && pwd)/cmake/apt-fetch.sh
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

# The machine's sources: deb822 files and one-line lists alike.
etc=$work/etc
mkdir -p "$etc/sources.list.d"
printf 'Types: deb\nURIs: http://one.invalid/debian\nSuites: bookworm\nComponents: main\n' \
  > "$etc/sources.list.d/one.sources"
echo "deb [arch=amd64] http://two.invalid/debian bookworm main" > "$etc/sources.list.d/two.list"
echo "deb http://three.invalid/debian bookworm main" > "$etc/sources.list"
APT_ETC=$etc apt_private "$work/apt"
check "deb822 sources get source entries" 'grep -qx "Types: deb deb-src" "$work/apt/sources/one.sources"'
check "one-line lists in sources.list.d are taken, deb and deb-src" \
  'grep -qx "deb \[arch=amd64\] http://two.invalid/debian bookworm main" "$work/apt/sources/two.list.list" &&
   grep -qx "deb-src \[arch=amd64\] http://two.invalid/debian bookworm main" "$work/apt/sources/two.list.list"'
check "and sources.list" 'grep -qx "deb http://three.invalid/debian bookworm main" "$work/apt/sources/sources.list.list" &&
   grep -qx "deb-src http://three.invalid/debian bookworm main" "$work/apt/sources/sources.list.list"'

# fetch_newest, with an apt-get of our own whose archive serves pkg 2 (and
# knows pkg 1); with $work/offline, every call fails as without a network.
mkdir -p "$work/bin" "$work/debs"
echo "pkg 1" > "$work/debs/pkg_1_all.deb"
echo "pkg 2" > "$work/debs/pkg_2_all.deb"
sha_of() { sha256sum < "$work/debs/$1" | cut -d' ' -f1; }
cat > "$work/bin/apt-get" <<STUB
#!/usr/bin/env bash
[ -e "$work/offline" ] && exit 100
case " \$* " in
  *" --print-uris "*)
    case \${@: -1} in
      pkg | pkg=2) echo "'http://archive.invalid/pkg_2_all.deb' pkg_2_all.deb 6 SHA256:$(sha_of pkg_2_all.deb)" ;;
      pkg=1) echo "'http://archive.invalid/pkg_1_all.deb' pkg_1_all.deb 6 SHA256:$(sha_of pkg_1_all.deb)" ;;
    esac ;;
  *" download "*) cp "$work/debs/pkg_2_all.deb" . ;;
esac
STUB
chmod +x "$work/bin/apt-get"
PATH=$work/bin:$PATH
debs=$work/debs-cache
newest() { apt_updated=""; fetched=""; fetch_newest "$debs" pkg 2>"$work/said"; }

newest
check "fetch_newest downloads what the archive serves and records its SHA-256" \
  '[ "$fetched" = "$debs/pkg_2_all.deb" ] && cmp -s "$fetched" "$work/debs/pkg_2_all.deb" &&
   [ "$(cat "$fetched.sha256")" = "$(sha_of pkg_2_all.deb)" ]'
cp "$work/debs/pkg_1_all.deb" "$debs/" && sha_of pkg_1_all.deb > "$debs/pkg_1_all.deb.sha256"
touch "$work/offline"
newest
check "of two cached versions, offline, the newest is taken" '[ "$fetched" = "$debs/pkg_2_all.deb" ]'
echo "damaged" > "$debs/pkg_2_all.deb"
newest
check "a cached one that fails its recorded SHA-256 is removed, and the older taken" \
  '[ "$fetched" = "$debs/pkg_1_all.deb" ] && [ ! -e "$debs/pkg_2_all.deb" ] && [ ! -e "$debs/pkg_2_all.deb.sha256" ]'
rm -rf "$debs" && mkdir -p "$debs" && cp "$work/debs/pkg_2_all.deb" "$debs/"
check "offline, one put there by hand is neither used nor removed" '! newest && [ -f "$debs/pkg_2_all.deb" ]'
check "and the message says how to have it used" 'grep -q "With its SHA-256 in pkg_2_all.deb.sha256 beside it" "$work/said"'
rm "$work/offline"
newest
check "online, one put there by hand is checked against the index, recorded and used" \
  '[ "$fetched" = "$debs/pkg_2_all.deb" ] && [ "$(cat "$debs/pkg_2_all.deb.sha256")" = "$(sha_of pkg_2_all.deb)" ]'
echo "not pkg 2" > "$debs/pkg_2_all.deb" && rm "$debs/pkg_2_all.deb.sha256"
newest
check "one put there by hand that the index does not name is said, and the served one fetched over it" \
  'cmp -s "$debs/pkg_2_all.deb" "$work/debs/pkg_2_all.deb" && grep -q "is not the one that the archive" "$work/said"'

# Two at once, as two clones' builds or parallel tests share the cache: both
# end well and leave the file, checked, and nothing else.
rm -rf "$debs"
slow_good() { sleep 0.5; good_download; }
rm -f "$cache/source.tar.xz"
(fetch_verified "$cache" source.tar.xz "$sha" slow_good) & one=$!
(fetch_verified "$cache" source.tar.xz "$sha" slow_good) & two=$!
ended=0
wait "$one" || ended=1
wait "$two" || ended=1
check "two fetches of one file at once both end well, and leave it alone in the cache" \
  '[ "$ended" -eq 0 ] && [ "$(ls -A "$cache")" = source.tar.xz ] && cmp -s "$cache/source.tar.xz" "$work/good"'
(apt_updated=""; fetch_newest "$debs" pkg 2>/dev/null && [ "$fetched" = "$debs/pkg_2_all.deb" ]) & one=$!
(apt_updated=""; fetch_newest "$debs" pkg 2>/dev/null && [ "$fetched" = "$debs/pkg_2_all.deb" ]) & two=$!
ended=0
wait "$one" || ended=1
wait "$two" || ended=1
check "two fetch_newest at once both end well, with the .deb and its recorded SHA-256 alone in the cache" \
  '[ "$ended" -eq 0 ] && [ "$(ls -A "$debs" | tr "\n" " ")" = "pkg_2_all.deb pkg_2_all.deb.sha256 " ] &&
   [ "$(cat "$debs/pkg_2_all.deb.sha256")" = "$(sha_of pkg_2_all.deb)" ]'
exit $status
