#!/usr/bin/env bash
# The program in the browser: installs what is missing, builds the WebAssembly module and the
# page into build-web/site (a static folder) and serves it on http://127.0.0.1:${PORT:-8000}/.
# With "build" it only builds.
set -euo pipefail
cd "$(dirname "$0")/.."

# emscripten brings its own clang, binaryen and node; python3 serves the folder.
bash scripts/install-deps.sh --web

# Debian's emscripten runs its JavaScript optimiser under the system node with Debian's
# node modules (acorn and others) on the module path.
export NODE_PATH="/usr/share/nodejs:/usr/lib/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))"

[ "${1:-}" = "build" ] && exit 0
port="${PORT:-8000}"
echo "lsqlab: serving build-web/site on http://127.0.0.1:${port}/ (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
