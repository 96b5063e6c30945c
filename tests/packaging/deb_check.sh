#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the .deb from the built tree, unpacks it with dpkg-deb -x into a
# scratch folder and runs the unpacked programs with a scratch HOME: the
# first start fills the user's data folder from the unpacked defaults,
# korvane-cli converts a sample, and Korvane starts on the offscreen platform.
# usage: deb_check.sh CPACK BUILD_DIR SCRATCH_DIR VERSION
set -euo pipefail
cpack=$1
build=$2
scratch=$3
version=$4
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$scratch/pkg/korvane_${version}_amd64.deb
[ -f "$deb" ] || { echo "no $deb"; ls "$scratch/pkg"; exit 1; }

# Dependencies computed from the programs' libraries.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libpng16 libgif7; do
  [[ $depends == *"$lib"* ]] || { echo "Depends lacks $lib: $depends"; exit 1; }
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/korvane usr/bin/bisectra usr/bin/korvane-cli \
         usr/share/korvane/palette/TS/unittem.pal usr/share/korvane/SHPs/ts-tank.shp \
         usr/share/korvane/Backgrounds/TS-Temperate.png usr/share/korvane/cscheme/default.bcs \
         usr/share/applications/korvane.desktop usr/share/applications/bisectra.desktop \
         usr/share/mime/packages/korvane.xml usr/share/metainfo/org.korvane.Korvane.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/korvane.svg usr/share/icons/hicolor/48x48/apps/korvane.png \
         usr/share/icons/hicolor/128x128/apps/bisectra.png usr/share/icons/hicolor/256x256/apps/korvane.png \
         usr/share/man/man1/korvane-cli.1.gz; do
  [ -s "$root/$f" ] || { echo "missing in the package: $f"; exit 1; }
done
[ ! -e "$root/usr/bin/palette" ] || { echo "data folders beside the programs"; exit 1; }

unset XDG_DATA_HOME KORVANE_DATA
export HOME=$scratch/home
user=$HOME/.local/share/korvane
mkdir -p "$HOME"
cli=$root/usr/bin/korvane-cli
"$cli" convert "$root/usr/share/korvane/SHPs/td-tank.shp" "$scratch/td-tank-ts.shp"
"$cli" info --json "$scratch/td-tank-ts.shp" | grep -q '"format": "ts"' || { echo "converted sample not read back"; exit 1; }
for f in palette/TS/unittem.pal Backgrounds/TS-Temperate.png SHPs/ts-tank.shp cscheme/default.bcs .korvane-defaults; do
  [ -s "$user/$f" ] || { echo "user data folder not filled: $f"; exit 1; }
done
"$cli" export --format png "$user/SHPs/ts-tank.shp" --out "$scratch/png" >/dev/null
[ -s "$scratch/png/frame_00000.png" ] || { echo "no picture exported"; exit 1; }

# Korvane starts with another fresh HOME and fills it too; it runs until
# the timeout ends it.
export HOME=$scratch/home2
mkdir -p "$HOME"
status=0
QT_QPA_PLATFORM=offscreen timeout 4 "$root/usr/bin/korvane" >"$scratch/korvane.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { echo "korvane ended with status $status"; cat "$scratch/korvane.log"; exit 1; }
[ -s "$HOME/.local/share/korvane/palette/TS/unittem.pal" ] || { echo "korvane did not fill its data folder"; exit 1; }
echo "package check passed: $(basename "$deb")"
