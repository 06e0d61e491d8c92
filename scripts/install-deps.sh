#!/usr/bin/env bash
# Installs the Debian packages lsqlab needs; runs apt-get only for what is missing.
# Default: what building and running need. --test adds what the tests, fuzzing,
# benchmarks and packaging need (used by scripts/test.sh and CI); --web what the browser
# build needs (used by scripts/web.sh).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libpng-dev zlib1g-dev libdeflate-dev libsdl2-dev
  gettext                            # the catalogues of the program's words: xgettext, msgfmt
)
if [ "${1:-}" = "--test" ]; then
  packages+=(
    libgtest-dev libgmock-dev        # the tests
    libbenchmark-dev liblapack-dev   # the benchmarks
    clang libclang-rt-14-dev         # fuzzing and the clang builds
    clang-format                     # the layout check of the sources (scripts/format.sh)
    clang-tidy cppcheck              # the static analysis of the sources (scripts/lint.sh)
    xvfb xdotool x11-apps x11-utils  # the window tests: a private X server, keys, screen capture, xprop
    openbox                          # the full-screen test: a window manager on that server
    git                              # the commit that --version shows
    dpkg-dev file                    # cpack -G DEB with dpkg-shlibdeps
    man-db desktop-file-utils        # the install test: man -l, desktop-file-validate
    mandoc                           # the install test: the man page's lint
    lintian appstream                # the package check: lintian, appstreamcli validate
    emscripten python3 chromium      # the browser build (web.sh) and its tests in headless Chromium
    python3-html5lib poppler-utils   # the run's HTML report: strict HTML5 parse, its PDF's text
    strace                           # signals landed at chosen system calls in the terminal tests
    locales                          # a Russian locale compiled for the tests (localedef)
    libsixel-bin xterm               # the terminal's pictures: a sixel decoder, encoder and a real sixel terminal
  )
elif [ "${1:-}" = "--web" ]; then
  packages+=(emscripten python3)     # the browser build, and a server for its folder
elif [ $# -gt 0 ]; then
  echo "usage: scripts/install-deps.sh [--test | --web]" >&2
  exit 2
fi

# The browser tests' drivers from npm (tests/web/package.json, pinned by its lock file):
# axe-core, the accessibility check of the page and of the run's HTML report, and Lighthouse
# (bench/lighthouse.sh). A registry slow or out of reach does not stop the tests: the browser
# tests say which driver is missing.
install_test_drivers() {
  [ "${1:-}" = "--test" ] || return 0
  local web
  web="$(cd "$(dirname "$0")/../tests/web" && pwd)"
  [ -f "$web/node_modules/axe-core/axe.min.js" ] && [ -x "$web/node_modules/.bin/lighthouse" ] && return 0
  timeout 600 npm ci --prefix "$web" --no-audit --no-fund --loglevel=error ||
    echo "install-deps: npm could not install the browser tests' drivers (tests/web/package.json)" >&2
}
# A node that brings its own npm conflicts with Debian's package of it.
if [ "${1:-}" = "--test" ] && ! command -v npm >/dev/null; then
  packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
install_test_drivers "${1:-}"
