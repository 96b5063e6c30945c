#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the programs, the data, the icons and the
# manual page in a release build without tests (build/package) and makes the
# Debian package build/package/korvane_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
build=build/package
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/korvane_*_amd64.deb
