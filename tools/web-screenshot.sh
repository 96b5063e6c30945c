#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renews docs/web.png: the web page in chromium, in a window under Xvfb, with
# sample sprites of the release build's data folder loaded.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target korvane-data
tools/web-build.sh "$build/bin"
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x1024x24" node web/tools/screenshot.mjs build/web/site "$build/bin" docs/web.png
echo "Wrote docs/web.png"
