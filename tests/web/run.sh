#!/usr/bin/env bash
# CTest's entry to the browser tests: builds the page (incrementally) and runs the tests
# against the native program in LSQLAB_EXE. Exits 77, which CTest counts as skipped, when
# Chromium cannot start here.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bash "$root/scripts/web.sh" build >/dev/null
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
LSQLAB_SITE="$root/build-web/site" node --test "$root/tests/web/" 2>&1 | tee "$log" || status=$?
if grep -q 'SKIP browser tests: Chromium cannot start' "$log"; then
  exit 77
fi
exit "$status"
