#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Korvane, Bisectra and korvane-cli (release build
# with debug info, the same build folder as tools/test.sh) and starts Korvane from
# the build tree, where its default data folders lie beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target korvane bisectra korvane-cli
exec "$build/bin/korvane"
