#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end run of korvane-cli schemes and recolour: the default scheme
# folder beside the executable, and a scheme folder made here.
set -u
cli=$1
work=$2
rm -rf "$work" && mkdir -p "$work/schemes/more"
failures=0
check() { # description, expected, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
tab=$'\t'

# A TS/RA2 sprite: 3 x 2 canvas, one frame with box (1, 1, 2, 1) and pixels 7, 8.
printf '\x00\x00\x03\x00\x02\x00\x01\x00' > "$work/tiny.shp"
printf '\x01\x00\x01\x00\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00' >> "$work/tiny.shp"
printf '\x07\x08' >> "$work/tiny.shp"
printf '[Info]\nName=Seven to Nine\ngametype=1\n[Data]\n7=9\n' > "$work/schemes/seven.cscheme"
printf '[info]\nname=Eight to One\nGAMETYPE=$10\n[data]\n8=0x01\n' > "$work/schemes/more/eight.CSCHEME"
printf '[Info]\nName=Unused\n[Data]\n100=1\n' > "$work/schemes/unused.cscheme"

# The default folder beside the program: the generated bank comes first.
out=$("$cli" schemes); status=$?
check "default schemes status" 0 "$status"
check "default first scheme" "0${tab}Tiberian Sun${tab}Remap to Blue" "$(echo "$out" | head -n 1)"
check "default scheme count" 22 "$(echo "$out" | wc -l)"

out=$("$cli" schemes --schemes "$work/schemes"); status=$?
check "schemes status" 0 "$status"
check "schemes list" "0${tab}Yellow${tab}Eight to One
1${tab}Tiberian Sun${tab}Seven to Nine
2${tab}All${tab}Unused" "$out"
check "schemes of a file" "0${tab}Yellow${tab}Eight to One
1${tab}Tiberian Sun${tab}Seven to Nine" "$("$cli" schemes "$work/tiny.shp" --schemes "$work/schemes")"
check "schemes of a file by category" "1${tab}Tiberian Sun${tab}Seven to Nine" \
  "$("$cli" schemes "$work/tiny.shp" --category "tiberian sun" --schemes "$work/schemes")"
"$cli" schemes --category Purple --schemes "$work/schemes" >/dev/null 2>&1; check "unknown category status" 2 "$?"

"$cli" recolour "$work/tiny.shp" "$work/seven.shp" --scheme "Seven to Nine" --schemes "$work/schemes"
check "recolour by name status" 0 "$?"
"$cli" export --format raw "$work/seven.shp" --out "$work/raw7" >/dev/null
check "recoloured by name" "000000000908" "$(od -An -tx1 "$work/raw7/frame_00000.raw" | tr -d ' \n')"

"$cli" recolour "$work/tiny.shp" "$work/eight.shp" --scheme 0 --layout td --schemes "$work/schemes"
check "recolour by index status" 0 "$?"
check "recoloured in the TD/RA1 layout" 1 "$("$cli" info --json "$work/eight.shp" | grep -c '"format": "td"')"
"$cli" export --format raw "$work/eight.shp" --out "$work/raw8" >/dev/null
check "recoloured by index" "000000000701" "$(od -An -tx1 "$work/raw8/frame_00000.raw" | tr -d ' \n')"

"$cli" recolour "$work/tiny.shp" "$work/none.shp" --scheme 3 --schemes "$work/schemes" 2>"$work/err"
check "unknown scheme status" 2 "$?"
check "unknown scheme message" "korvane-cli: Unknown colour scheme: 3
see korvane-cli recolour --help" "$(cat "$work/err")"
check "unknown scheme writes nothing" "" "$(ls "$work/none.shp" 2>/dev/null)"
"$cli" recolour "$work/tiny.shp" "$work/none.shp" --scheme Green --schemes "$work/schemes" 2>/dev/null
check "unknown scheme name status" 2 "$?"
"$cli" recolour "$work/tiny.shp" "$work/none.shp" --schemes "$work/schemes" >/dev/null 2>&1
check "recolour without --scheme" 2 "$?"
"$cli" recolour "$work/tiny.shp" "$work/none.shp" --scheme 0 --layout td --compression 1 >/dev/null 2>&1
check "td layout with compression" 2 "$?"

if [ "$failures" -ne 0 ]; then
  echo "$failures end-to-end check(s) failed"
  exit 1
fi
echo "korvane-cli schemes and recolour end to end: all checks passed"
