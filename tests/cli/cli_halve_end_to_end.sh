#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end run of korvane-cli halve on tiny fixtures made here: the path
# printed, the file written and the exit status.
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
} > "$work/Unit.Shp"
# One frame only: box (0, 0, 1, 1), its pixel at offset 32.
{
  printf '\x00\x00\x02\x00\x01\x00\x01\x00'
  printf '\x00\x00\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00'
  printf '\x01'
} > "$work/one.shp"

out=$("$cli" halve "$work/Unit.Shp" --compression 3); status=$?
check "halve status" 0 "$status"
check "halve prints the output path" "$work/Unit_HALFED.shp" "$out"
# Header: 0, 2, 1 and one frame: source frame 0, box (0, 0, 1, 1), pixel 1.
check "halved header" "0000020001000100" "$(head -c 8 "$work/Unit_HALFED.shp" | od -An -tx1 | tr -d ' \n')"
check "halved frame box" "0000000001000100" "$(head -c 16 "$work/Unit_HALFED.shp" | tail -c 8 | od -An -tx1 | tr -d ' \n')"
check "halved frame pixel" "01" "$(tail -c 1 "$work/Unit_HALFED.shp" | od -An -tx1 | tr -d ' \n')"

"$cli" halve "$work/one.shp" >"$work/out" 2>"$work/err"; status=$?
check "one frame status" 1 "$status"
check "one frame message" "korvane-cli: $work/one.shp: Error: Less than 2 frames!" "$(cat "$work/err")"
check "one frame writes nothing" "no" "$([ -e "$work/one_HALFED.shp" ] && echo yes || echo no)"

"$cli" halve "$work/Unit.Shp" --compression 9 >/dev/null 2>&1; check "bad mode status" 2 "$?"
"$cli" halve >/dev/null 2>&1; check "no file status" 2 "$?"

if [ "$failures" -ne 0 ]; then
  echo "$failures end-to-end check(s) failed"
  exit 1
fi
echo "korvane-cli halve end to end: all checks passed"
