#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A snapshot of korvane-cli's outputs over a folder of real sprites: every
# command and export format, each run's standard output, standard error and
# exit status, and every file it wrote, under OUT. Two snapshots (of two
# builds) compare with `diff -r`, so a change that should keep every output
# as it was can be shown to do so.
#   tools/cli-snapshot.sh CLI CORPUS OUT [DATA]
# CORPUS is a folder with cnc/ and ts/ (../shared/corpus); DATA the data
# folder both builds use (default: the one beside CLI), so that the data
# folder's lookup plays no part in the comparison.
set -uo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 CLI CORPUS OUT [DATA]" >&2
    exit 2
fi
cli=$(realpath "$1")
corpus=$(realpath "$2")
out=$3
data=$(realpath "${4:-$(dirname "$cli")}")
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
export KORVANE_DATA=$data

# The runs work in OUT with relative paths, so that the messages name the
# same files in every snapshot.
cd "$out"
ln -s "$corpus" corpus
mapfile -t sprites < <(cd "$out" && find corpus/cnc/ corpus/ts/ -type f ! -name '*.pal' ! -name '*.json' | sort)
mapfile -t shps < <(printf '%s\n' "${sprites[@]}" | grep -E '\.shp$')

n=0
# run NAME ARGS...: one command, its streams and status in NAME.*
run() {
    local name=$1
    shift
    n=$((n + 1))
    "$cli" "$@" >"$name.out" 2>"$name.err"
    echo $? >"$name.status"
}

run help --help
run version --version
for command in info export convert halve import report schemes recolour palettes check edit split-shadows \
    merge-shadows repalette palette-usage diff; do
    run "help-$command" "$command" --help
done

run info info "${sprites[@]}"
run info-json info --json "${sprites[@]}"
run check check "${sprites[@]}"
run report report corpus/cnc
run report-interesting report --interesting --crlf corpus/ts
run palettes palettes
run palettes-json palettes --json
run schemes schemes
run schemes-file schemes "${shps[0]}"

# One folder at a time: the two folders share some file names.
for dir in cnc ts; do
    mapfile -t these < <(printf '%s\n' "${sprites[@]}" | grep "^corpus/$dir/")
    mapfile -t theseShps < <(printf '%s\n' "${these[@]}" | grep -E '\.shp$')
    run "export-raw-$dir" export --format raw "${these[@]}" --out "export-raw/$dir"
    run "export-png-$dir" export --format png "${these[@]}" --out "export-png/$dir"
    run "export-png-options-$dir" export --format png "${theseShps[@]}" --out "export-png-options/$dir" \
        --side-colour F5D678 --luminosity -20 --transparent-shadows --shadows --game ts --type unit
    run "export-png-iso-$dir" export --format png "${theseShps[@]}" --out "export-png-iso/$dir" \
        --game ts --type building-isosnow
    run "export-spritemap-$dir" export --format spritemap "${theseShps[@]}" --out "export-spritemap/$dir"
    run "export-spritemap-png-$dir" export --format spritemap "${theseShps[@]}" --out "export-spritemap-png/$dir" \
        --sheet png
    run "export-png8-$dir" export --format png8 "${these[@]}" --out "export-png8/$dir"
    run "export-gif-$dir" export --format gif "${theseShps[@]}" --out "export-gif/$dir"
    run "export-apng-$dir" export --format apng "${theseShps[@]}" --out "export-apng/$dir" --fps 10 --scale 2
done

mkdir -p files
for f in "${shps[@]}"; do
    base=$(basename "$f" .shp)
    dir=$(basename "$(dirname "$f")")
    run "convert-$dir-$base" convert "$f" "files/$dir-$base.ts.shp"
    run "convert-td-$dir-$base" convert "$f" "files/$dir-$base.td.shp" --layout td
    run "edit-$dir-$base" edit "$f" "files/$dir-$base.edit.shp" --flip h --crop
    run "recolour-$dir-$base" recolour "$f" "files/$dir-$base.recolour.shp" --scheme 1
    run "repalette-$dir-$base" repalette "$f" "files/$dir-$base.repalette.shp" --palette unittem --game ra2 --report
    run "usage-$dir-$base" palette-usage "$f" --json
    run "split-$dir-$base" split-shadows "$f" "files/$dir-$base.body.shp" "files/$dir-$base.shadow.shp"
    if [ -f "files/$dir-$base.body.shp" ]; then
        run "merge-$dir-$base" merge-shadows "files/$dir-$base.body.shp" "files/$dir-$base.shadow.shp" \
            "files/$dir-$base.merged.shp"
    fi
    run "diff-$dir-$base" diff "$f" "files/$dir-$base.edit.shp" --json
done

mkdir -p halve
cp "${shps[@]:0:8}" halve/
run halve halve halve/*.shp
run halve-shadows halve --shadows --layout td halve/*.shp

sheet=$(find export-spritemap -name '*.bmp' | sort | head -1)
if [ -n "$sheet" ]; then
    run import-sheet import "$sheet" files/import-sheet.shp
fi
pngs=$(find export-png -name '*.png' | sort | head -4)
# shellcheck disable=SC2086
run import-png import --out files/import-png.shp $pngs

rm corpus
echo "$n runs in $out"
