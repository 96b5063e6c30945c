#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end run of the korvane-cli executable on tiny fixtures made here:
# output, files written and exit status.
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

# A TS/RA2 sprite: 3 x 2 canvas, one frame with box (1, 1, 2, 1) and pixels 7, 8.
printf '\x00\x00\x03\x00\x02\x00\x01\x00' > "$work/tiny.shp"
printf '\x01\x00\x01\x00\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00' >> "$work/tiny.shp"
printf '\x07\x08' >> "$work/tiny.shp"
printf 'not a sprite at all' > "$work/junk.shp"

out=$("$cli" info --json "$work/tiny.shp"); status=$?
check "info status" 0 "$status"
check "info json" "{\"file\": \"$work/tiny.shp\", \"format\": \"ts\", \"width\": 3, \"height\": 2, \"frames\": 1, \"game\": \"TS\", \"sprite_type\": \"Animation\", \"theater\": \"Default\", \"embedded_palette\": false, \"boxes\": [[1, 1, 2, 1]]}" "$out"

"$cli" info "$work/junk.shp" >/dev/null 2>"$work/err"; status=$?
check "unrecognised status" 1 "$status"
check "unrecognised message names the file" 1 "$(grep -c "junk.shp" "$work/err")"

"$cli" info --json "$work/missing.shp" >/dev/null 2>&1; check "missing status" 1 "$?"
"$cli" >/dev/null 2>&1; check "no command status" 2 "$?"
"$cli" export --format raw "$work/tiny.shp" >/dev/null 2>&1; check "export without --out" 2 "$?"

"$cli" export --format raw "$work/tiny.shp" --out "$work/raw"; check "export status" 0 "$?"
check "raw frame" "000000000708" "$(od -An -tx1 "$work/raw/frame_00000.raw" | tr -d ' \n')"

# Pipes: "-" reads standard input and writes standard output (no seeking).
cat "$work/tiny.shp" | "$cli" convert - - > "$work/piped.shp"; check "convert - - status" 0 "$?"
"$cli" convert "$work/tiny.shp" "$work/converted.shp"
check "convert - - bytes" "$(od -An -tx1 "$work/converted.shp")" "$(od -An -tx1 "$work/piped.shp")"
out=$(cat "$work/tiny.shp" | "$cli" info --json - | head -c 30)
check "info - json" '{"file": "-", "format": "ts", ' "$out"

# Several files: one folder each, a summary, status 1 for the bad one; the
# second export into the same folder is refused.
"$cli" export --format raw "$work/tiny.shp" "$work/junk.shp" --out "$work/batch" 2>"$work/err"
check "batch status" 1 "$?"
check "batch frame" "000000000708" "$(od -An -tx1 "$work/batch/tiny/frame_00000.raw" | tr -d ' \n')"
check "batch summary" "korvane-cli: 2 files, 1 frame, 0 warnings, 1 failed" "$(tail -n 1 "$work/err")"
check "no progress line off a terminal" 0 "$(grep -c "of 2 files" "$work/err")"
"$cli" export --format raw "$work/tiny.shp" --out "$work/raw" 2>/dev/null; check "export again refused" 1 "$?"
"$cli" export --format raw "$work/tiny.shp" --out "$work/raw" --overwrite; check "export --overwrite" 0 "$?"
"$cli" info --bogus "$work/tiny.shp" 2>"$work/err"; check "usage error status" 2 "$?"
check "usage error lines" 2 "$(wc -l < "$work/err")"
check "usage error hint" "see korvane-cli info --help" "$(tail -n 1 "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures end-to-end check(s) failed"
  exit 1
fi
echo "korvane-cli end to end: all checks passed"
