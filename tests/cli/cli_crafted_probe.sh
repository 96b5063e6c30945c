#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tiny crafted files with a huge canvas: a TS/RA2 file whose one frame has a
# 1 x 1 box on a 65535 x 65535 canvas, and a TD/RA1 file of that canvas whose
# one frame's data makes a few pixels. Memory follows the pixels the files
# hold, so info, check, report, schemes FILE and convert to the TS/RA2 layout
# work under a small address space (200 MiB); convert to the TD/RA1 layout,
# whose encoder needs whole canvases, refuses up front with a message. No
# command may be killed.
#   cli_crafted_probe.sh CLI WORK_DIR
set -u
cli=$1
work=$2
rm -rf "$work" && mkdir -p "$work/in"
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# TS/RA2: header (0, 65535, 65535, 1 frame); frame header box (0, 0, 1, 1),
# flags 0, radar colour, reserved, data at offset 32; one pixel of index 7.
{
  printf '\x00\x00\xff\xff\xff\xff\x01\x00'
  printf '\x00\x00\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00'
  printf '\x07'
} > "$work/in/ts.shp"
# TD/RA1: header (1 frame, 65535 x 65535); entries: the frame's LCW data at
# offset 38, the file size (41), zero; data: one literal 7, end.
{
  printf '\x01\x00\x00\x00\x00\x00\xff\xff\xff\xff\x07\x00\x00\x00'
  printf '\x26\x00\x00\x80\x00\x00\x00\x00'
  printf '\x29\x00\x00\x00\x00\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00'
  printf '\x81\x07\x80'
} > "$work/in/td.shp"

# Runs the CLI under a 200 MiB address space; prints its status.
limited() {
  (ulimit -v 204800 && exec "$cli" "$@") > "$work/out.txt" 2> "$work/err.txt"
  echo $?
}

for layout in ts td; do
  file="$work/in/$layout.shp"
  for command in info check schemes; do
    status=$(limited "$command" "$file")
    [ "$status" -lt 128 ] || fail "$command $layout: killed (status $status)"
    [ "$status" -le 1 ] || fail "$command $layout: status $status: $(cat "$work/err.txt")"
  done
  status=$(limited info "$file")
  grep -q "65535 x 65535\|65535x65535" "$work/out.txt" || fail "info $layout: no canvas in [$(cat "$work/out.txt")]"
  status=$(limited convert "$file" "$work/$layout-out.shp" --layout ts)
  [ "$status" = 0 ] || fail "convert $layout to ts: status $status: $(cat "$work/err.txt")"
  [ -s "$work/$layout-out.shp" ] || fail "convert $layout to ts: no file"
  status=$(limited convert "$file" "$work/$layout-td.shp" --layout td)
  [ "$status" = 1 ] || fail "convert $layout to td: status $status, expected a refusal"
  grep -q "TD/RA1 layout" "$work/err.txt" || fail "convert $layout to td: message [$(cat "$work/err.txt")]"
  [ ! -e "$work/$layout-td.shp" ] || fail "convert $layout to td: a file was left"
done
status=$(limited report "$work/in")
[ "$status" = 0 ] || fail "report: status $status: $(cat "$work/err.txt")"
grep -q "Count: 1" "$work/out.txt" || fail "report: [$(cat "$work/out.txt")]"

# The TS/RA2 copy of the TS/RA2 file holds the same one pixel.
status=$(limited check "$work/ts-out.shp")
[ "$status" = 0 ] || fail "check of the converted file: status $status: $(cat "$work/out.txt")"

# The hand-made files of the fuzz regression folders (the fuzzers' trailing
# mode bytes cut off): every command finishes, within the address space, and a
# failure is a message (check's problems on standard output). export writes
# whole canvases, which the raw and PNG frames of a 65535 x 65535 canvas can't
# fit in; it says so and leaves no folder.
regressions=$(dirname "$0")/../fuzz-regressions/SpriteReport
for file in "$regressions"/huge-canvas-*.bin; do
  name=$(basename "$file" .bin)
  cp "$file" "$work/in/$name.shp"
  for args in "info" "info --json" "check" "convert @ $work/$name-ts.shp" "convert @ $work/$name-td.shp --layout td" \
              "convert @ $work/$name-keys.shp --layout td --td-format keyframes" \
              "export --format raw --out $work/$name-raw" "export --format png --out $work/$name-png" \
              "export --format png8 --out $work/$name-png8" "halve" "schemes"; do
    # shellcheck disable=SC2086
    set -- ${args/@/$work/in/$name.shp}
    [[ "$args" == *@* ]] || set -- "$@" "$work/in/$name.shp"
    status=$(limited "$@")
    [ "$status" -lt 128 ] || fail "$name: $args: killed (status $status)"
    [ "$status" -le 1 ] || fail "$name: $args: status $status: $(cat "$work/err.txt")"
    if [ "$status" = 1 ] && ! grep -q '^korvane-cli: \|: frame 0, byte' "$work/err.txt" "$work/out.txt"; then
      fail "$name: $args: status 1 without a message"
    fi
    grep -q 'bad_alloc' "$work/err.txt" && fail "$name: $args: [$(cat "$work/err.txt")]"
  done
  for folder in raw png png8; do
    [ ! -d "$work/$name-$folder" ] || [ -n "$(ls -A "$work/$name-$folder")" ] || fail "$name: empty folder $folder left"
  done
done

[ "$failures" = 0 ] && echo "OK" || exit 1
