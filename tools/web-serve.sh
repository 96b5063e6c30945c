#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the web page (the sprite library as WebAssembly behind a static page,
# with the default data of a native build) and serves it on
# http://localhost:PORT/ (default 8000) until Ctrl+C. The page also works
# opened straight from build/web/site/index.html.
# Usage: tools/web-serve.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."

port=${1:-8000}
tools/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target korvane-data
tools/web-build.sh "$build/bin"
echo "Serving the page on http://localhost:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/site
