#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end run of korvane-cli report on tiny fixtures made here: the lines
# on stdout, the counts on stderr and the exit status.
set -u
cli=$1
work=$2
rm -rf "$work" && mkdir -p "$work/SHPs/sub"
failures=0
check() { # description, expected, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

# A TS/RA2 sprite on a 2 x 1 canvas with one frame: box (0, 0, 1, 1), flags
# 0x13, radar colour blue 1, green 2, red 3, its pixel at offset 32.
{
  printf '\x00\x00\x02\x00\x01\x00\x01\x00'
  printf '\x00\x00\x00\x00\x01\x00\x01\x00\x13\x00\x00\x00\x01\x02\x03\x00\x00\x00\x00\x00\x20\x00\x00\x00'
  printf '\x01'
} > "$work/SHPs/sub/One.SHP"
printf 'not a sprite' > "$work/SHPs/junk.shp"
printf 'not listed' > "$work/SHPs/notes.txt"

frame='Frame 0000:    0,   0    1 x    1 0013 0000 003,002,001,000 00000000 00000020'
"$cli" report "$work/SHPs" > "$work/out.txt" 2> "$work/err.txt"; status=$?
check "report status" 0 "$status"
check "report lines" "$(printf 'sub/One.SHP 2x1 Count: 1\n%s\n' "$frame")" "$(cat "$work/out.txt")"
check "report ends in an empty line" "0a0a" "$(tail -c 2 "$work/out.txt" | od -An -tx1 | tr -d ' \n')"
check "report counts" "2 SHP(s) Processed. 1 SHP(s) ignored (Not TD/TS SHP)" "$(cat "$work/err.txt")"

"$cli" report --interesting --crlf "$work/SHPs" > "$work/crlf.txt" 2> /dev/null; status=$?
check "crlf status" 0 "$status"
check "crlf bytes" "$(printf 'sub/One.SHP 2x1 Count: 1\r\n%s\r\n\r\n' "$frame" | od -An -tx1)" "$(od -An -tx1 < "$work/crlf.txt")"

"$cli" report "$work/missing" > "$work/out.txt" 2> "$work/err.txt"; status=$?
check "missing folder status" 1 "$status"
check "missing folder prints no report" "" "$(cat "$work/out.txt")"

"$cli" report > /dev/null 2>&1; status=$?
check "no folder is a usage error" 2 "$status"

[ "$failures" -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
