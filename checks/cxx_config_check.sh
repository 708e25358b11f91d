#!/usr/bin/env bash
# Checks what libstdc++'s configure chose for the handheld, as the built
# library's bits/c++config.h states it:
#   cxx_config_check.sh C++CONFIG.H
# Threads (_GLIBCXX_HAS_GTHREADS) and thread-local storage, which configure
# quietly leaves out when it finds no thread layer; no clock_gettime and
# no futex as system calls of its own (the handheld's kernel lacks both,
# and the C library makes up for them; the headers' futex calls pass a
# timespec of 64-bit seconds to the call that takes 32); and steady_clock
# on CLOCK_MONOTONIC.
set -euo pipefail
config=$1
status=0
for wanted in _GLIBCXX_HAS_GTHREADS _GLIBCXX_HAVE_TLS _GLIBCXX_USE_CLOCK_MONOTONIC; do
  if ! grep -q "^#define $wanted 1" "$config"; then
    echo "$config: configure left out $wanted"
    status=1
  fi
done
for unwanted in _GLIBCXX_USE_CLOCK_GETTIME_SYSCALL _GLIBCXX_HAVE_LINUX_FUTEX; do
  if grep -q "^#define $unwanted " "$config"; then
    echo "$config: configure chose $unwanted, which the handheld cannot have"
    status=1
  fi
done
exit $status
