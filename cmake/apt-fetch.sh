# Shell functions, sourced by the device build's scripts, that fetch a
# file out of Debian's packages into the download cache without touching
# the system's apt state: a private source list (derived from this
# machine's apt sources) and a private cache under APT_DIR.
#
#   apt_private APT_DIR         sets up APT_DIR and the array apt_opts
#   fetch_verified DIR FILE SHA256 GETTER [WHAT]
#       leaves DIR/FILE in place with that SHA-256. A cached copy that
#       fails the check is removed and fetched again. GETTER runs in a new
#       scratch folder and must leave FILE there; only a file that passes
#       the check is renamed into DIR, so an interrupted or corrupted
#       download never stands in the cache. WHAT names the package FILE
#       comes from, for the message when it cannot be had.
#   fetch_newest DIR PACKAGE
#       leaves a PACKAGE_VERSION_ARCH.deb in DIR and its path in $fetched:
#       the newest cached one whose SHA-256 still matches the one recorded
#       beside it (FILE.sha256), or one put there by hand that matches the
#       archive's signed index (then recorded), or else the version that apt
#       serves now, checked against the SHA-256 of the signed index. Only a
#       file that fails its recorded SHA-256 is removed; one that cannot be
#       checked is left, with a word on what to do.
#
# and that keep what is built from it (kernels, the board's emulator, the
# C++ library) in a cache folder, one finished build per key:
#   kept_or_locked OUT
#       takes OUT.lock for the rest of the script, so that a second build
#       of OUT waits for the first; true when OUT holds a finished build
#       whose files all pass its SHA256SUMS.
#   keep STAGED OUT
#       STAGED's files, summed into STAGED/SHA256SUMS, become OUT: copied
#       into a scratch folder beside it (.build.PID.*, swept by
#       sweep_scratch when the process has gone) and renamed, so that OUT
#       is never half there.
#
# The machine's sources are read from APT_ETC (default /etc/apt).

apt_private() {
  local apt=$1 etc=${APT_ETC:-/etc/apt} f
  apt_dir=$apt
  mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial"
  # Binary and source entries for every package source this machine uses,
  # in either format.
  for f in "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] && sed -E 's/^Types:.*/Types: deb deb-src/' "$f" > "$apt/sources/$(basename "$f")"
  done
  for f in "$etc"/sources.list "$etc"/sources.list.d/*.list; do
    [ -f "$f" ] && sed -nE 's/^deb[[:space:]]+(.*)/deb \1\ndeb-src \1/p' "$f" > "$apt/sources/$(basename "$f").list"
  done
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

# The one message for a file that could not be had: what, from where, and
# that a filled cache needs no network.
fetch_failed() {
  local file=$1 what=$2 dir=$3 from="the package archive"
  if [ -n "${apt_dir:-}" ]; then
    from=$(sed -nE 's/^URIs:[[:space:]]*//p; s/^deb(-src)?[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\3/p' \
           "$apt_dir"/sources/* 2>/dev/null | sort -u | tr '\n' ' ')
  fi
  echo "fetch: could not fetch $file ($what) with apt from: ${from% }." \
    "With $file in $dir (it is checked by its SHA-256 before use), the build needs no network." >&2
}

# sweep_scratch DIR [KIND]: the scratch folders DIR/.KIND.PID.* (KIND
# "fetch" by default) of processes that have gone.
sweep_scratch() {
  local s pid kind=${2:-fetch}
  for s in "$1/.$kind".*; do
    [ -d "$s" ] || continue
    pid=${s#"$1/.$kind".}
    pid=${pid%%.*}
    if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
      continue
    fi
    rm -rf "$s"
  done
}

kept_or_locked() {
  exec 9>"$1.lock"
  flock 9
  [ -f "$1/SHA256SUMS" ] && (cd "$1" && sha256sum --check --quiet --status SHA256SUMS)
}

keep() {
  local staged=$1 out=$2 copy
  (cd "$staged" && find . -type f ! -name SHA256SUMS -print0 | sort -z | xargs -0 sha256sum > SHA256SUMS)
  copy=$(mktemp -d "$(dirname "$out")/.build.$$.XXXXXX")
  chmod 755 "$copy"
  cp -a "$staged/." "$copy"
  rm -rf "$out"
  mv "$copy" "$out"
}

fetch_verified() {
  local dir=$1 file=$2 sha=$3 getter=$4 what=${5:-$2}
  mkdir -p "$dir"
  sweep_scratch "$dir"
  if [ -f "$dir/$file" ]; then
    sha256_ok "$dir/$file" "$sha" && return 0
    echo "fetch: cached $file fails its SHA-256 check; fetching it again" >&2
    rm -f "$dir/$file"
  fi
  # The scratch folder lives as long as this subshell, however it ends (one
  # left by a process killed outright is swept by the next fetch).
  (
    scratch=$(mktemp -d "$dir/.fetch.$$.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    trap 'exit 1' INT TERM HUP
    if ! (cd "$scratch" && "$getter") >"$scratch/.log" 2>&1 || [ ! -f "$scratch/$file" ]; then
      fetch_failed "$file" "$what" "$dir"
      exit 1
    fi
    if ! sha256_ok "$scratch/$file" "$sha"; then
      echo "fetch: the downloaded $file fails its SHA-256 check" >&2
      exit 1
    fi
    mv "$scratch/$file" "$dir/$file"
  )
}

# The SHA-256 that the archive's signed index gives for PACKAGE (=VERSION),
# or nothing when it cannot be had.
indexed_sha256() {
  local sha
  # 'URL' FILE SIZE SHA256:HASH
  read -r _ _ _ sha < <(apt_private_get download --print-uris "$1" 2>/dev/null) || true
  [[ ${sha:-} == SHA256:* ]] && echo "${sha#SHA256:}"
}

# Writes the SHA-256 recorded for a cached file, beside it: atomically, so
# that a concurrent fetch never reads half of it.
record_sha256() {
  local tmp
  tmp=$(mktemp "$1.sha256.XXXXXX")
  echo "$2" > "$tmp"
  mv -f "$tmp" "$1.sha256"
}

fetch_newest() {
  local dir=$1 package=$2 deb file sha version
  mkdir -p "$dir"
  while read -r deb; do
    [ -n "$deb" ] || continue
    if [ -f "$deb.sha256" ]; then
      if sha256_ok "$deb" "$(cat "$deb.sha256")"; then
        fetched=$deb
        return 0
      fi
      echo "fetch: cached $(basename "$deb") fails its recorded SHA-256 check; removing it" >&2
      rm -f "$deb" "$deb.sha256"
      continue
    fi
    # Put there by hand: checked against the signed index, when it can be
    # had, and otherwise left alone.
    version=$(basename "$deb" .deb)
    version=${version#"${package}_"}
    version=${version%_*}
    sha=$(indexed_sha256 "$package=${version//%3a/:}")
    if [ -n "$sha" ] && sha256_ok "$deb" "$sha"; then
      record_sha256 "$deb" "$sha"
      fetched=$deb
      return 0
    fi
    if [ -n "$sha" ]; then
      echo "fetch: $(basename "$deb") in $dir is not the one that the archive's signed index names; left there, not used" >&2
    else
      echo "fetch: $(basename "$deb") in $dir cannot be checked now (the archive's signed index cannot be had);" \
        "left there, not used. With its SHA-256 in $(basename "$deb").sha256 beside it, it is used offline." >&2
    fi
  done < <(ls "$dir/${package}_"*.deb 2>/dev/null | sort -rV)
  # 'URL' FILE SIZE SHA256:HASH, from the signed index
  read -r _ file _ sha < <(apt_private_get download --print-uris "$package" 2>/dev/null) || true
  if [ -z "${sha:-}" ]; then
    fetch_failed "${package}_*.deb" "Debian's $package package" "$dir"
    return 1
  fi
  sha=${sha#SHA256:}
  get_newest() { apt_private_get download "$package"; }
  # The recorded SHA-256 goes in first: a concurrent fetch that finds the
  # .deb finds it checked.
  record_sha256 "$dir/$file" "$sha"
  fetch_verified "$dir" "$file" "$sha" get_newest "Debian's $package package" || return 1
  fetched=$dir/$file
}
