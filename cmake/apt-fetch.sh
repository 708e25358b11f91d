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
#   fetch_newest DIR PACKAGE
#       leaves a PACKAGE_VERSION_ARCH.deb in DIR and its path in $fetched:
#       the newest cached one whose SHA-256 still matches the one recorded
#       beside it (FILE.sha256), or else the version that apt serves now,
#       checked against the SHA-256 of the archive's signed index.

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
            -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
            -o APT::Sandbox::User=root -qq)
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

fetch_newest() {
  local dir=$1 package=$2 deb file sha
  mkdir -p "$dir"
  while read -r deb; do
    [ -n "$deb" ] || continue
    if [ -f "$deb.sha256" ] && sha256_ok "$deb" "$(cat "$deb.sha256")"; then
      fetched=$deb
      return 0
    fi
    echo "fetch: cached $(basename "$deb") fails its SHA-256 check; removing it" >&2
    rm -f "$deb" "$deb.sha256"
  done < <(ls "$dir/${package}_"*.deb 2>/dev/null | sort -rV)
  # 'URL' FILE SIZE SHA256:HASH, from the signed index
  read -r _ file _ sha < <(apt_private_get download --print-uris "$package") || true
  if [ -z "${sha:-}" ]; then
    echo "fetch: apt serves no $package" >&2
    return 1
  fi
  sha=${sha#SHA256:}
  get_newest() { apt_private_get download "$package"; }
  fetch_verified "$dir" "$file" "$sha" get_newest || return 1
  echo "$sha" > "$dir/$file.sha256"
  fetched=$dir/$file
}
