#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build, the tests and the programs need,
# asking apt only for what is missing (through sudo when not root).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  libpng-dev zlib1g-dev libinih-dev libgif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev libssl-dev
  clang libclang-rt-dev clang-format clang-tidy
  lld # links the test builds several times faster than the default linker
  ccache # every build compiles through it (cmake/BuildSpeed.cmake)
  python3 # tools/tidy-cache.py: the cached clang-tidy gate
  xvfb xauth
  dpkg-dev  # dpkg-shlibdeps: the .deb's library dependencies
  appstream # appstreamcli: checks the metainfo file
  emscripten # the web page's WebAssembly build (tools/web-build.sh)
  chromium   # the web page's browser tests (tools/web-test.sh)
)
# The web page's bundler and browser tests run on Node.js and npm: the
# machine's own when it has them, Debian's otherwise.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
