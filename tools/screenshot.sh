#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renews docs/korvane.png: Korvane's main window with a sample sprite of the
# generated SHPs folder, drawn on Qt's offscreen platform (no display needed).
# Usage: tools/screenshot.sh [SPRITE below SHPs/ [FRAME]]
set -euo pipefail
cd "$(dirname "$0")/.."

sprite=${1:-ts-tank.shp}
frame=${2:-1}
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target korvane korvane-screenshot
mkdir -p docs
QT_QPA_PLATFORM=offscreen "$build/bin/korvane-screenshot" docs/korvane.png "$build/bin/SHPs/$sprite" "$frame"
echo "Wrote docs/korvane.png"
