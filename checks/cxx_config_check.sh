#!/usr/bin/env bash
# Checks what libstdc++'s configure chose for the handheld, as the built
# library's bits/c++config.h states it:
#   cxx_config_check.sh C++CONFIG.H
# No threads (_GLIBCXX_HAS_GTHREADS), no thread-local storage, no
# clock_gettime as a system call of its own (the handheld's kernel lacks
# it; the C library's falls back), and steady_clock on CLOCK_MONOTONIC.
set -euo pipefail
config=$1
status=0
for forbidden in _GLIBCXX_HAS_GTHREADS _GLIBCXX_HAVE_TLS _GLIBCXX_USE_CLOCK_GETTIME_SYSCALL; do
  if grep -q "^#define $forbidden " "$config"; then
    echo "$config: configure chose $forbidden, which the handheld cannot have"
    status=1
  fi
done
if ! grep -q '^#define _GLIBCXX_USE_CLOCK_MONOTONIC 1' "$config"; then
  echo "$config: configure put steady_clock on no monotonic clock"
  status=1
fi
exit $status
