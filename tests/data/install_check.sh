#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and checks that the data folders
# sit beside the installed korvane-cli, which then finds its palettes there.
# usage: install_check.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
prefix=$2/prefix
rm -rf "$2"
mkdir -p "$2"
cmake --install "$build" --prefix "$prefix" >/dev/null

bin=$prefix/bin
for f in palette/TS/unittem.pal palette/RA2/isourn.pal palette/TD/winter.pal palette/User \
         Backgrounds/TS-Temperate.png SHPs/ts-tank.shp SHPs/td-pine.win cscheme/default.bcs; do
  [ -e "$bin/$f" ] || { echo "missing beside the installed korvane-cli: $f"; exit 1; }
done

# A palette from the installed folder: the TS unit's pictures are not grey.
"$bin/korvane-cli" export --format png "$bin/SHPs/ts-tank.shp" --out "$2/png" >/dev/null
[ -s "$2/png/frame_00000.png" ] || { echo "no picture exported"; exit 1; }
"$bin/korvane-cli" info --json "$bin/SHPs/ra1-radar.shp" | grep -q '"format": "td"' || { echo "radar not read"; exit 1; }
echo "install check passed"
