#!/usr/bin/env bash
# Formats the C and C++ sources with clang-format (.clang-format); --check only reports the
# files that differ from it and fails when there are any (CI runs it so).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
  echo "clang-format: ${#files[@]} files as .clang-format has them"
else
  clang-format -i "${files[@]}"
fi
