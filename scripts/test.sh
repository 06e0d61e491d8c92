#!/usr/bin/env bash
# Installs what is missing, builds lsqlab and its tests with warnings as errors and runs
# every test in a TMPDIR of its own, which the tests must leave empty; a test skipped although
# what it needs is installed fails the run. With --sanitize the build goes to build-asan with
# AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test

dir=build
flags=(-DLSQLAB_WERROR=ON -DLSQLAB_TESTS=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags+=(-DLSQLAB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
# The tests run with a TMPDIR of their own, which they must leave empty.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
junit="$PWD/$dir/Testing/junit.xml"
TMPDIR="$tmp" ctest --test-dir "$dir" --output-on-failure --output-junit "$junit" -j "$(nproc)"
if [ -n "$(ls -A "$tmp")" ]; then
  echo "the tests left these in TMPDIR:" >&2
  ls -A "$tmp" >&2
  exit 1
fi
# A test may skip only for want of what it needs; the tools installed above leave it no reason.
python3 scripts/skipped_tests.py "$junit"
