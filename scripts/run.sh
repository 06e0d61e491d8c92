#!/usr/bin/env bash
# Installs what is missing, builds lsqlab into build/ and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target lsqlab -j "$(nproc)"
exec build/lsqlab
