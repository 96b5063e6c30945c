#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs korvane-cli's commands and formats over every sprite file of a folder
# and writes one hash a produced file (and a hash of each command's standard
# output and status) to a manifest, so that two builds can be shown to write
# byte-identical results:
#   tools/snapshot.sh BIN_DIR SPRITE_FOLDER OUT_DIR
#   diff OUT_A/manifest.txt OUT_B/manifest.txt
# BIN_DIR holds korvane-cli and korvane-datagen (and its data folder). The
# samples korvane-datagen makes are hashed and run through the same commands.
# The folder itself is never changed; everything is written below OUT_DIR.
set -uo pipefail

bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
out=$3
rm -rf "$out"
mkdir -p "$out/files" "$out/logs"
out=$(cd "$out" && pwd)
cli="$bin/korvane-cli"

# One command: its standard output and status go to logs/<tag>.txt.
run() {
  local tag=$1
  shift
  "$cli" "$@" >"$out/logs/$tag.txt" 2>&1
  echo "status $?" >>"$out/logs/$tag.txt"
}

# The data samples, made fresh into the snapshot.
"$bin/korvane-datagen" "$out/files/datagen" >"$out/logs/datagen.txt" 2>&1
echo "status $?" >>"$out/logs/datagen.txt"

mapfile -t sprites < <(cd "$src" && find . -type f \( -iname '*.shp' -o -iname '*.sno' \
  -o -iname '*.tem' -o -iname '*.win' -o -iname '*.des' \) | sort)
mapfile -t samples < <(cd "$out/files/datagen" && find . -type f -iname '*.shp' | sort)

one() {
  local path=$1 tag=$2
  local dir="$out/files/$tag"
  mkdir -p "$dir"
  run "$tag.info" info "$path"
  run "$tag.info-json" info --json "$path"
  run "$tag.check" check "$path"
  run "$tag.usage" palette-usage --json "$path"
  run "$tag.raw" export --format raw "$path" --out "$dir/raw"
  run "$tag.png" export --format png "$path" --out "$dir/png"
  run "$tag.png-opts" export --format png "$path" --out "$dir/png-opts" --side-colour 3060c0 \
    --luminosity 20 --transparent-shadows --shadows
  run "$tag.png8" export --format png8 "$path" --out "$dir/png8"
  run "$tag.map-bmp" export --format spritemap "$path" --out "$dir/map-bmp" --sheet bmp
  run "$tag.map-png" export --format spritemap "$path" --out "$dir/map-png" --sheet png
  run "$tag.gif" export --format gif "$path" --out "$dir/gif"
  run "$tag.apng" export --format apng "$path" --out "$dir/apng"
  local c
  for c in 0 1 2 3; do
    run "$tag.ts$c" convert "$path" "$dir/ts$c.shp" --compression "$c"
  done
  run "$tag.td-deltas" convert "$path" "$dir/td-deltas.shp" --layout td
  run "$tag.td-keys" convert "$path" "$dir/td-keys.shp" --layout td --td-format keyframes
  cp "$path" "$dir/copy.shp"
  run "$tag.halve" halve "$dir/copy.shp"
  run "$tag.halve-td" halve "$dir/copy.shp" --layout td --shadows
  rm -f "$dir/copy.shp"
  run "$tag.diff" diff "$path" "$dir/td-deltas.shp"
  run "$tag.png-iso" export --format png "$path" --out "$dir/png-iso" --game ts --type building-isosnow
  run "$tag.edit" edit "$path" "$dir/edit.shp" --flip h --crop
  run "$tag.recolour" recolour "$path" "$dir/recolour.shp" --scheme 1
  run "$tag.repalette" repalette "$path" "$dir/repalette.shp" --palette unittem --game ra2 --report
  run "$tag.schemes" schemes "$path"
  run "$tag.split" split-shadows "$path" "$dir/body.shp" "$dir/shadow.shp"
  if [ -f "$dir/body.shp" ]; then
    run "$tag.merge" merge-shadows "$dir/body.shp" "$dir/shadow.shp" "$dir/merged.shp"
  fi
  if [ -n "$(find "$dir/map-bmp" -name '*.bmp' 2>/dev/null)" ]; then
    run "$tag.import-map" import "$(find "$dir/map-bmp" -name '*.bmp' | sort | head -1)" "$dir/import-map.shp"
  fi
  if [ -n "$(find "$dir/png" -name '*.png' 2>/dev/null)" ]; then
    mapfile -t frames < <(find "$dir/png" -name '*.png' | sort | head -4)
    run "$tag.import-png" import --out "$dir/import-png.shp" "${frames[@]}"
  fi
}

n=0
for f in "${sprites[@]}"; do
  one "$src/$f" "corpus_$(echo "${f#./}" | tr '/' '_')"
  n=$((n + 1))
done
for f in "${samples[@]}"; do
  one "$out/files/datagen/$f" "sample_$(echo "${f#./}" | tr '/' '_')"
  n=$((n + 1))
done
run help --help
run version --version
for command in info export convert halve import report schemes recolour palettes check edit split-shadows \
  merge-shadows repalette palette-usage diff; do
  run "help-$command" "$command" --help
done
run palettes palettes
run palettes-json palettes --json
run schemes schemes
run report report "$src"
run report-interesting report --interesting "$src"
run info-recursive info -r "$src"

# Paths in the logs name the snapshot folder; make them relative so that two
# snapshots in different folders compare equal.
sed -i "s|$out/||g; s|$src/||g; s|$bin/||g" "$out"/logs/*.txt
(cd "$out" && find files logs -type f -print0 | sort -z | xargs -0 sha256sum) >"$out/manifest.txt"
echo "$n sprites, $(wc -l <"$out/manifest.txt") files hashed: $out/manifest.txt"
