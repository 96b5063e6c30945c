#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end run of korvane-cli export --format spritemap and import on a tiny
# sprite made here: the paths printed, the picture written, the sprite read
# back and the exit statuses.
set -u
cli=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
failures=0
check() { # description, expected, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

# A TS/RA2 sprite on a 2 x 1 canvas with 3 frames: frame i is one pixel of
# index i + 1 at (i mod 2, 0).
{
  printf '\x00\x00\x02\x00\x01\x00\x03\x00'
  for i in 0 1 2; do
    printf "\\x0$((i % 2))\\x00\\x00\\x00\\x01\\x00\\x01\\x00"
    printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    printf "\\x$(printf '%02x' $((80 + i)))\\x00\\x00\\x00"
  done
  printf '\x01\x02\x03'
} > "$work/unit.shp"

out=$("$cli" export --format spritemap "$work/unit.shp" --out "$work/maps"); status=$?
check "export status" 0 "$status"
check "export prints the picture's path" "$work/maps/unit0002x0001-000003.bmp" "$out"
bmp="$work/maps/unit0002x0001-000003.bmp"
# 2 x 2 cells of 2 x 1: a picture of 4 x 2, rows of 4 bytes, 1078 + 8 bytes.
check "BMP size" 1086 "$(stat -c %s "$bmp")"
check "BMP width and height" "0400000002000000" "$(head -c 26 "$bmp" | tail -c 8 | od -An -tx1 | tr -d ' \n')"
# Bottom row first: frame 2 (pixel 3 at x 0) and the empty cell; then frames 0 and 1.
check "BMP pixel rows" "0300000001000002" "$(tail -c 8 "$bmp" | od -An -tx1 | tr -d ' \n')"

out=$("$cli" export --format spritemap "$work/unit.shp" --out "$work/maps" --sheet png); status=$?
check "PNG export status" 0 "$status"
check "PNG export path" "$work/maps/unit0002x0001-000003.png" "$out"

for sheet in bmp png; do
  out=$("$cli" import "$work/maps/unit0002x0001-000003.$sheet" "$work/back-$sheet.shp"); status=$?
  check "import $sheet status" 0 "$status"
  check "import $sheet prints the sprite's path" "$work/back-$sheet.shp" "$out"
  # Frames 3, canvas 2 x 1; frame 1's box is (1, 0, 1, 1) after cropping.
  check "imported $sheet header" "0000020001000300" "$(head -c 8 "$work/back-$sheet.shp" | od -An -tx1 | tr -d ' \n')"
  check "imported $sheet frame 1 box" "0100000001000100" \
    "$(head -c 40 "$work/back-$sheet.shp" | tail -c 8 | od -An -tx1 | tr -d ' \n')"
done

err=$("$cli" import "$work/maps/unit0002x0001-000003.bmp" "$work/none.shp" --frames 5 2>&1 >/dev/null); status=$?
check "frames that don't fit: status" 1 "$status"
check "frames that don't fit: message" \
  "korvane-cli: $work/maps/unit0002x0001-000003.bmp: 5 frames of 2 x 1 in 2 columns need 3 rows, 3 pixels high; the picture is 4 x 2." \
  "$err"
check "nothing written" "no" "$([ -e "$work/none.shp" ] && echo yes || echo no)"

"$cli" import "$work/unit.shp" "$work/x.shp" >/dev/null 2>&1; status=$?
check "a sprite file is no picture" 1 "$status"
"$cli" import "$bmp" "$work/x.shp" --frame-size 2 >/dev/null 2>&1; status=$?
check "--frame-size without height is a usage error" 2 "$status"

[ "$failures" -eq 0 ] && echo "sprite map end-to-end: all checks passed"
exit $((failures > 0))
