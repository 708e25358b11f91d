# Shell functions, sourced by the device build's scripts, that fetch a
# pinned file out of Debian's packages into the build tree without touching
# the system's apt state: a private source list (derived from this
# machine's apt sources) and a private cache under APT_DIR.
#
#   apt_private APT_DIR         sets up APT_DIR and the array apt_opts
#   fetch_verified DIR FILE SHA256 GETTER
#       leaves DIR/FILE in place with that SHA-256. A cached copy that
#       fails the check is removed and fetched again. GETTER runs in a new
#       scratch folder and must leave FILE there; only a file that passes
#       the check is renamed into DIR, so an interrupted or corrupted
#       download never stands in the cache.

apt_private() {
  local apt=$1 f
  mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial"
  # Binary and source entries for every package source this machine uses.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed -E 's/^Types:.*/Types: deb deb-src/' "$f" > "$apt/sources/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^deb[[:space:]]+(.*)/deb \1\ndeb-src \1/p' /etc/apt/sources.list > "$apt/sources/sources.list.list"
  fi
  apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources"
            -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -qq)
}

# apt-get with the private lists, updated once per run.
apt_updated=""
apt_private_get() {
  if [ -z "$apt_updated" ]; then
    apt-get "${apt_opts[@]}" update
    apt_updated=1
  fi
  apt-get "${apt_opts[@]}" "$@"
}

sha256_ok() { echo "$2  $1" | sha256sum --check --quiet --status; }

fetch_verified() {
  local dir=$1 file=$2 sha=$3 getter=$4 scratch
  mkdir -p "$dir"
  if [ -f "$dir/$file" ]; then
    sha256_ok "$dir/$file" "$sha" && return 0
    echo "fetch: cached $file fails its SHA-256 check; fetching it again" >&2
    rm -f "$dir/$file"
  fi
  scratch=$(mktemp -d "$dir/.fetch.XXXXXX")
  if ! (cd "$scratch" && "$getter") || [ ! -f "$scratch/$file" ]; then
    rm -rf "$scratch"
    echo "fetch: could not download $file" >&2
    return 1
  fi
  if ! sha256_ok "$scratch/$file" "$sha"; then
    rm -rf "$scratch"
    echo "fetch: the downloaded $file fails its SHA-256 check" >&2
    return 1
  fi
  mv "$scratch/$file" "$dir/$file"
  rm -rf "$scratch"
}
