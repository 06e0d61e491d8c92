#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing lsqlab need.
# Used by the README's commands and by CI; runs apt-get only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev liblapack-dev libdeflate-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-apps x11-utils
)
# The browser build and its tests (tests/web): Debian's emscripten and headless Chromium.
web_test_packages=(emscripten chromium)
packages+=("${web_test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
