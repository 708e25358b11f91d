# shellcheck shell=bash
# Shell functions, sourced by the device build's scripts, that fetch a
# pinned file out of Debian's packages into the download cache without
# touching the system's apt state: a private source list (this machine's
# entries for Debian's own archive, and no other) and a private cache under
# APT_DIR. apt is asked only for a file that the cache lacks.
#
#   apt_private APT_DIR         sets up APT_DIR and the array apt_opts
#   fetch_verified DIR FILE SHA256 GETTER [WHAT]
#       leaves DIR/FILE in place with that SHA-256. A cached copy that
#       fails the check is removed and fetched again. GETTER runs in a new
#       scratch folder and must leave FILE there; only a file that passes
#       the check is renamed into DIR, so an interrupted or corrupted
#       download never stands in the cache. WHAT names the package FILE
#       comes from, for the message when it cannot be had.
# and that keep what is built from it (kernels, the board's emulator, the
# C++ library) in a cache folder, one finished build per key:
#   kept_or_locked OUT
#       takes OUT.lock for the rest of the script, so that a second build
#       of OUT waits for the first; true when OUT holds a finished build
#       whose files all pass its SHA256SUMS. In a cache that this user
#       cannot write (another user's, or read-only) a finished build is
#       used as it is; without one, the script stops with one line that
#       says so, as it does when the lock cannot be taken.
#   keep STAGED OUT
#       STAGED's files, summed into STAGED/SHA256SUMS, become OUT: copied
#       into a scratch folder beside it (.build.PID.*, swept by
#       sweep_scratch when the process has gone) and renamed, so that OUT
#       is never half there.
#
# and that apply this project's changes to a fetched source:
#   apply_series SERIES SRC
#       the patches of the folder SERIES (NNNN-*.patch), in order, on the
#       unpacked SRC; the first that does not apply stops it, named.
#   unpack_tarball TARBALL SRC [MEMBER...]
#       the tarball's tree (under its one top folder) into the folder SRC:
#       all of it, or the members named (paths in the tree, shell
#       patterns, each taken once), owned by the user who unpacks it
#   series_files SERIES
#       the paths in the source tree that the series' patches change, one
#       a line, for a build or a work tree that unpacks only part of it.
#
# The machine's sources are read from APT_ETC (default /etc/apt). Debian's
# own are those signed by its archive keyring or served from debian.org.

apt_private() {
  local apt=$1 etc=${APT_ETC:-/etc/apt} f
  apt_dir=$apt
  mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial"
  # Binary and source entries for Debian's own archive, in either format:
  # a paragraph of a .sources file, or a line of a list.
  for f in "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] && awk -v RS= -v ORS='\n\n' '
        /debian-archive-keyring/ || /\nURIs:[^\n]*[./]debian\.org[/:]/ { sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb deb-src"); sub(/^\n/, ""); print }' \
      "$f" > "$apt/sources/$(basename "$f")"
  done
  for f in "$etc"/sources.list "$etc"/sources.list.d/*.list; do
    [ -f "$f" ] && grep -E '^deb[[:space:]].*(debian-archive-keyring|[./]debian\.org[/:])' "$f" |
      sed -nE 's/^deb[[:space:]]+(.*)/deb \1\ndeb-src \1/p' > "$apt/sources/$(basename "$f").list"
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
# that a filled cache needs no network; or that the disk is full, when the
# getter's LOG says so.
fetch_failed() {
  local file=$1 what=$2 dir=$3 log=${4:-} from="the package archive"
  if [ -n "$log" ] && grep -q "No space left on device" "$log" 2>/dev/null; then
    echo "fetch: no space left on the device of $dir for $file ($what)" >&2
    return
  fi
  if [ -n "${apt_dir:-}" ]; then
    from=$(sed -nE 's/^URIs:[[:space:]]*//p; s/^deb(-src)?[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\3/p' \
           "$apt_dir"/sources/* 2>/dev/null | sort -u | tr '\n' ' ')
  fi
  echo "fetch: could not fetch $file ($what) with apt from: ${from% }." \
    "With $file in $dir (it is checked by its SHA-256 before use), the build needs no network." >&2
}

# not_writable DIR WHAT: the one line for a cache that this user cannot
# write, which lacks WHAT; then the script stops.
not_writable() {
  echo "cache: $1 cannot be written by user $(id -un) (uid $(id -u)) and holds no $2;" \
    "build with a download folder of your own (CPUCTRL_DOWNLOAD_DIR or XDG_CACHE_HOME)" >&2
  exit 1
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
    rm -rf "$s" 2>/dev/null || true # another user's, in a cache shared read-only
  done
}

kept_or_locked() {
  if ! { exec 9>>"$1.lock"; } 2>/dev/null; then
    [ -f "$1/SHA256SUMS" ] && (cd "$1" && sha256sum --check --quiet --status SHA256SUMS) && return 0
    not_writable "$(dirname "$1")" "finished $(basename "$1")"
  fi
  flock 9 || { echo "cache: could not lock $1.lock; stopping" >&2; exit 1; }
  [ -f "$1/SHA256SUMS" ] && (cd "$1" && sha256sum --check --quiet --status SHA256SUMS)
}

keep() {
  local staged=$1 out=$2 copy
  (cd "$staged" && find . -type f ! -name SHA256SUMS -print0 | sort -z | xargs -0 sha256sum > SHA256SUMS)
  copy=$(mktemp -d "$(dirname "$out")/.build.$$.XXXXXX")
  chmod 755 "$copy"
  cp -a "$staged/." "$copy" || { rm -rf "$copy"; echo "cache: $out could not be kept" >&2; exit 1; }
  rm -rf "$out"
  mv "$copy" "$out"
}

apply_series() {
  local p
  for p in "$1"/*.patch; do
    patch -s -p1 -d "$2" < "$p" || { echo "patch: $p does not apply to $2" >&2; return 1; }
  done
}

unpack_tarball() {
  local tarball=$1 src=$2 top m members=()
  shift 2
  if [ $# -gt 0 ]; then
    top=$(tar -tf "$tarball" 2>/dev/null | head -1 || true)
    members=(--wildcards --no-wildcards-match-slash)
    # Each once: tar reports a member named twice as not found.
    while IFS= read -r m; do members+=("${top%%/*}/$m"); done < <(printf '%s\n' "$@" | LC_ALL=C sort -u)
  fi
  tar --no-same-owner -xf "$tarball" -C "$src" --strip-components=1 "${members[@]}"
}

series_files() {
  sed -nE 's@^(---|\+\+\+) [ab]/([^[:space:]]+).*@\2@p' "$1"/*.patch | LC_ALL=C sort -u
}

fetch_verified() {
  local dir=$1 file=$2 sha=$3 getter=$4 what=${5:-$2}
  mkdir -p "$dir" 2>/dev/null || true
  if [ -f "$dir/$file" ] && sha256_ok "$dir/$file" "$sha"; then
    return 0
  fi
  [ -w "$dir" ] || not_writable "$dir" "checked $file"
  sweep_scratch "$dir"
  if [ -f "$dir/$file" ]; then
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
      fetch_failed "$file" "$what" "$dir" "$scratch/.log"
      exit 1
    fi
    if ! sha256_ok "$scratch/$file" "$sha"; then
      echo "fetch: the downloaded $file fails its SHA-256 check" >&2
      exit 1
    fi
    chmod 644 "$scratch/$file"
    mv "$scratch/$file" "$dir/$file" 2>"$scratch/.log" || { fetch_failed "$file" "$what" "$dir" "$scratch/.log"; exit 1; }
  )
}
