#!/usr/bin/env bash
# CTest's entry to the browser tests: builds the page (incrementally) and runs the tests
# against the native program in LSQLAB_EXE. Exits 77, which CTest counts as skipped, when
# Chromium is not installed; a browser installed that cannot start is a failure, so that the
# browser tests never vanish from a run unnoticed. The build and the tests get a TMPDIR of
# their own, which must be empty again at their end: whatever they or the browser make there
# is theirs to remove.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/lsqlab-web.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/t"
TMPDIR="$work/t" bash "$root/scripts/web.sh" build >/dev/null
status=0
TMPDIR="$work/t" LSQLAB_SITE="$root/build-web/site" node --test "$root/tests/web/" 2>&1 | tee "$work/log" || status=$?
if grep -q 'SKIP browser tests: Chromium cannot start' "$work/log"; then
  [ -x "${CHROMIUM:-/usr/bin/chromium}" ] || exit 77
  echo "the browser tests were skipped although ${CHROMIUM:-/usr/bin/chromium} is installed" >&2
  exit 1
fi
left="$(ls -A "$work/t")"
if [ -n "$left" ]; then
  echo "the browser tests left in TMPDIR: $left" >&2
  status=1
fi
exit "$status"
