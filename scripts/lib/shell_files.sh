#!/usr/bin/env bash
# The tree's shell, NUL-separated, for shellcheck: what git tracks that is
# named *.sh or starts with a shell's #! line (the SDK's entries among
# them), or, given FILE..., those of them that are shell.
#   shell_files.sh [FILE...]
set -euo pipefail
is_shell() {
  case $1 in
    *.sh) return 0 ;;
    *) [ -f "$1" ] && head -1 "$1" | grep -qE '^#!.*(/|env )(ba|da)?sh\b' ;;
  esac
}
if [ $# -eq 0 ]; then
  mapfile -d '' -t files < <(git ls-files -z)
else
  files=("$@")
fi
for f in "${files[@]}"; do
  if is_shell "$f"; then printf '%s\0' "$f"; fi
done
