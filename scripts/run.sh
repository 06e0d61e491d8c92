#!/usr/bin/env bash
# Installs what building and running need, builds lsqlab into the repository's build/ and
# runs it in the caller's directory (where its pictures land) with the arguments given.
# What installing and building say goes to standard error: standard output is the program's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
{
  bash "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/build" -DLSQLAB_TESTS=OFF >/dev/null
  cmake --build "$root/build" --target lsqlab -j "$(nproc)"
} >&2
exec "$root/build/bin/lsqlab" "$@"
