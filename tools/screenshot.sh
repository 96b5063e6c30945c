#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renews docs/korvane.png: Korvane's main window, as it is on a desktop, with
# a sample sprite of the generated SHPs folder. The window runs on a virtual
# X display (Xvfb) of its own and is photographed with ImageMagick's import;
# xdotool steps it to the frame asked for.
# Usage: tools/screenshot.sh [SPRITE below SHPs/ [FRAME]]
set -euo pipefail
cd "$(dirname "$0")/.."

sprite=${1:-ts-tank.shp}
frame=${2:-1}
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$build" -j 4 --target korvane
mkdir -p docs

# A display number nobody uses.
number=90
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
done
export DISPLAY=:$number
Xvfb "$DISPLAY" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
korvane=
trap 'kill $korvane $xvfb 2>/dev/null || true' EXIT
sleep 1
"$build/bin/korvane" "$build/bin/SHPs/$sprite" >/dev/null 2>&1 &
korvane=$!
window=
for _ in $(seq 50); do
    window=$(xdotool search --name "Korvane v" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "screenshot: Korvane's window did not appear" >&2
    exit 1
fi
sleep 1
# A click on the empty view area gives the window the keys, then Right steps.
xdotool mousemove --window "$window" 700 500 click 1
for _ in $(seq "$frame"); do
    xdotool key --window "$window" Right
done
sleep 1
import -window "$window" docs/korvane.png
echo "Wrote docs/korvane.png"
