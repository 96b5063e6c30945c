#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and checks that the data folders
# sit in PREFIX/share/korvane, that the installed korvane-cli copies them into
# the user's data folder of a scratch HOME and finds its palettes there, and
# that KORVANE_DATA and --data name another data folder.
# usage: install_check.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
prefix=$2/prefix
rm -rf "$2"
mkdir -p "$2"
cmake --install "$build" --prefix "$prefix" >/dev/null

bin=$prefix/bin
share=$prefix/share/korvane
for f in palette/TS/unittem.pal palette/RA2/isoubn.pal palette/TD/winter.pal palette/User \
         Backgrounds/TS-Temperate.png SHPs/ts-tank.shp SHPs/td-pine.win cscheme/default.bcs; do
  [ -e "$share/$f" ] || { echo "missing in the installed defaults: $f"; exit 1; }
done
[ ! -e "$bin/palette" ] || { echo "data folders installed beside the programs"; exit 1; }

# The first start fills the user's data folder; a palette from it colours the
# TS unit's pictures.
export HOME=$2/home
unset XDG_DATA_HOME KORVANE_DATA
user=$HOME/.local/share/korvane
"$bin/korvane-cli" export --format png "$share/SHPs/ts-tank.shp" --out "$2/png" >/dev/null
[ -s "$2/png/frame_00000.png" ] || { echo "no picture exported"; exit 1; }
cmp -s "$share/palette/TS/unittem.pal" "$user/palette/TS/unittem.pal" || { echo "user folder not filled"; exit 1; }
"$bin/korvane-cli" info --json "$share/SHPs/ra1-radar.shp" | grep -q '"format": "td"' || { echo "radar not read"; exit 1; }

# Another data folder, whose TS unit palette is a different one, colours the
# same frame differently when named by KORVANE_DATA or --data.
mkdir -p "$2/other/palette/TS"
cp "$share/palette/TD/desert.pal" "$2/other/palette/TS/unittem.pal"
KORVANE_DATA=$2/other "$bin/korvane-cli" export --format png "$share/SHPs/ts-tank.shp" --out "$2/env-png" >/dev/null
"$bin/korvane-cli" --data "$2/other" export --format png "$share/SHPs/ts-tank.shp" --out "$2/option-png" >/dev/null
! cmp -s "$2/png/frame_00000.png" "$2/env-png/frame_00000.png" || { echo "KORVANE_DATA not used"; exit 1; }
cmp -s "$2/env-png/frame_00000.png" "$2/option-png/frame_00000.png" || { echo "--data not used"; exit 1; }
echo "install check passed"
