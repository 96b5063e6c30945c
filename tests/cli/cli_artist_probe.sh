#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Aseprite files under a small address space (200 MiB): a compressed cel that
# claims 60000 x 60000 pixels from a few bytes is refused with a message
# before anything is allocated for it, and a 65535 x 65535 canvas holding one
# 1 x 1 cel imports and exports again at the cost of its cel, not its canvas.
# No command may be killed.
#   cli_artist_probe.sh CLI REGRESSIONS_DIR WORK_DIR
set -u
cli=$1
regressions=$2
work=$3
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# Runs the CLI under a 200 MiB address space; prints its status.
limited() {
  (ulimit -v 204800 && exec "$cli" "$@") > "$work/out.txt" 2> "$work/err.txt"
  echo $?
}

status=$(limited import --out "$work/claim.shp" "$regressions/ReadAseprite/huge-compressed-cel-claim.aseprite")
[ "$status" = 1 ] || fail "huge cel claim: status $status, expected a refusal: $(cat "$work/err.txt")"
grep -q "can't come from" "$work/err.txt" || fail "huge cel claim: message [$(cat "$work/err.txt")]"
[ ! -e "$work/claim.shp" ] || fail "huge cel claim: a file was left"

# Header: size 196, magic, 1 frame, 65535 x 65535, 8 bits, flags 1, speed 100,
# transparent 0, 256 colours, 1:1; frame: 68 bytes, 2 chunks, 100 ms; a layer
# chunk "A" and a raw 1 x 1 cel of index 7 at 100, 200.
{
  printf '\xc4\x00\x00\x00\xe0\xa5\x01\x00\xff\xff\xff\xff\x08\x00\x01\x00\x00\x00\x64\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x01\x01'
  head -c 92 /dev/zero
  printf '\x44\x00\x00\x00\xfa\xf1\x02\x00\x64\x00\x00\x00\x02\x00\x00\x00'
  printf '\x19\x00\x00\x00\x04\x20\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\x00\x00\x00\x01\x00\x41'
  printf '\x1b\x00\x00\x00\x05\x20\x00\x00\x64\x00\xc8\x00\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x01\x00\x07'
} > "$work/huge-canvas.aseprite"
status=$(limited import --out "$work/huge.shp" "$work/huge-canvas.aseprite" --game ts --type animation)
[ "$status" = 0 ] || fail "huge canvas import: status $status: $(cat "$work/err.txt")"
status=$(limited info "$work/huge.shp")
grep -q "65535" "$work/out.txt" || fail "huge canvas import: no canvas in [$(cat "$work/out.txt")]"
status=$(limited export --format aseprite "$work/huge.shp" --out "$work/again")
[ "$status" = 0 ] || fail "huge canvas export: status $status: $(cat "$work/err.txt")"
[ -s "$work/again/huge.aseprite" ] || fail "huge canvas export: no file"

if [ "$failures" -ne 0 ]; then
  echo "$failures Aseprite probe(s) failed"
  exit 1
fi
echo "Aseprite files: refused claims and huge canvases cost what their cels hold"
