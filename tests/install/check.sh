# shellcheck shell=bash
# Sourced by the test scripts here: `check WHAT CONDITION` prints "ok: WHAT"
# when the shell CONDITION holds, and otherwise "FAILED: WHAT" and sets
# status to 1, the script's exit status. Sourcing it first shows that
# check reports a false condition as a failure.
status=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; status=1; fi; }
if (status=0; check "a false condition" false >/dev/null; exit $status); then
  echo "FAILED: check() lets a false condition pass"
  status=1
fi
