#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the web page into build/web/site: the sprite library as WebAssembly
# (emscripten, build/wasm), the TypeScript bundle, and the default palettes and
# backgrounds of a data folder the native build generated.
# Usage: tools/web-build.sh [DATA_FOLDER]   (default build/release/bin)
# KORVANE_WEB_JOBS sets the compile jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

data=${1:-build/release/bin}
site=build/web/site
if [ ! -d "$data/palette" ]; then
  echo "web-build: no palette folder in $data; build the default data first" \
       "(cmake --build build/release --target korvane-data)" >&2
  exit 1
fi

# Debian's emcc finds its acorn module (node-acorn) only through NODE_PATH
# when the Node.js on the path is not Debian's own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -f build/wasm/build.ninja ]; then
  # Through ccache like the native builds (cmake/BuildSpeed.cmake): paths
  # relative to the checkout, which is "." in file names, so a clone elsewhere
  # finds the objects of this one.
  cache=()
  if command -v ccache >/dev/null; then
    cache=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$(pwd);$(command -v ccache)"
           "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$(pwd)=.")
  fi
  emcmake cmake -S web -B build/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release ${cache[@]+"${cache[@]}"} >/dev/null
fi
cmake --build build/wasm -j "${KORVANE_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# The npm packages exactly as package-lock.json pins them; installed again
# only when the lock file changed since the last install.
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

mkdir -p "$site"
(cd web && npx --no-install tsc --noEmit -p . &&
  npx --no-install esbuild src/main.ts --bundle --format=iife --target=es2020 --log-level=warning \
    --outfile="../$site/main.js")
node web/tools/bundle-data.mjs "$data" "$site/data.js"
cp web/index.html web/style.css build/wasm/korvane.js "$site/"
echo "web-build: the page is in $site"
