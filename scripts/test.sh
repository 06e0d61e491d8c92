#!/usr/bin/env bash
# Installs what is missing, builds lsqlab and its tests with warnings as errors and runs
# every test in a TMPDIR of its own, which the tests must leave empty. With --sanitize the
# build goes to build-asan with AddressSanitizer and UBSan.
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
TMPDIR="$tmp" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
if [ -n "$(ls -A "$tmp")" ]; then
  echo "the tests left these in TMPDIR:" >&2
  ls -A "$tmp" >&2
  exit 1
fi
