#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# korvane-cli where output can be lost or input never ends: a full device and
# a file size limit behind standard output, FIFOs in folders and named
# directly, a folder that can't be read, an export folder held by another
# export, failed exports that made a folder, and a table of usage errors.
# A case the machine can't make (a folder root can read, no /dev/full) is
# skipped with a note.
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
tiny() {
  printf '\x00\x00\x03\x00\x02\x00\x01\x00' > "$1"
  printf '\x01\x00\x01\x00\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00' >> "$1"
  printf '\x07\x08' >> "$1"
}
tiny "$work/tiny.shp"
mkdir -p "$work/data/palette" "$work/data/cscheme"
printf '[Info]\nName=Seven to Nine\ngametype=1\n[Data]\n7=9\n' > "$work/data/cscheme/seven.cscheme"

# Standard output on a full device: status 1 and the system's reason.
if [ -w /dev/full ]; then
  for args in "convert $work/tiny.shp -" "info $work/tiny.shp" "report $work" "--data $work/data palettes" \
              "--data $work/data schemes" "check $work/tiny.shp"; do
    # shellcheck disable=SC2086
    "$cli" $args > /dev/full 2> "$work/err"; status=$?
    check "$args > /dev/full status" 1 "$status"
    check "$args > /dev/full message" 1 "$(grep -c 'standard output. No space left on device' "$work/err")"
  done
else
  echo "note: no writable /dev/full: the full-device cases are skipped"
fi

# A file size limit: standard output fails like a file does, "File too large".
big="$work/big.shp"
printf '\x00\x00\x40\x00\x40\x00\x01\x00' > "$big"
printf '\x00\x00\x00\x00\x40\x00\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00' >> "$big"
head -c 4096 /dev/urandom >> "$big"
(ulimit -f 1; "$cli" convert "$big" - --compression 3 > "$work/limited.shp" 2> "$work/err"); status=$?
check "ulimit -f convert - status" 1 "$status"
check "ulimit -f convert - message" 1 "$(grep -c 'File too large' "$work/err")"
(ulimit -f 1; "$cli" convert "$big" "$work/limited2.shp" --compression 3 2> "$work/err"); status=$?
check "ulimit -f convert FILE status" 1 "$status"
check "ulimit -f convert FILE message" 1 "$(grep -c 'File too large' "$work/err")"

# A FIFO with a sprite extension inside a folder is left out of every walk
# (said with -v); the walks end.
mkdir -p "$work/walk/sub"
tiny "$work/walk/a.shp"
tiny "$work/walk/sub/b.shp"
mkfifo "$work/walk/pipe.shp"
timeout 20 "$cli" info -r "$work/walk" -v > "$work/out" 2> "$work/err"; status=$?
check "info -r past a FIFO status" 0 "$status"
check "info -r past a FIFO describes both files" 2 "$(grep -c '^  format:   ts' "$work/out")"
check "info -r -v names the FIFO" "korvane-cli: $work/walk/pipe.shp: skipped, not a regular file" \
  "$(grep 'skipped' "$work/err")"
timeout 20 "$cli" info -r "$work/walk" > /dev/null 2> "$work/err"
check "info -r without -v says nothing of the FIFO" 0 "$(grep -c 'skipped' "$work/err")"
timeout 20 "$cli" check -r "$work/walk" > "$work/out" 2>&1; status=$?
check "check -r past a FIFO status" 0 "$status"
check "check -r past a FIFO summary" "2 files checked, 0 have problems (0 problems)" "$(tail -n 1 "$work/out")"
timeout 20 "$cli" report "$work/walk" > /dev/null 2> "$work/err"; status=$?
check "report past a FIFO status" 0 "$status"
check "report past a FIFO counts" "2 SHP(s) Processed. 0 SHP(s) ignored (Not TD/TS SHP)" "$(cat "$work/err")"

# A FIFO named directly is read like standard input.
mkfifo "$work/direct.shp"
cat "$work/tiny.shp" > "$work/direct.shp" &
out=$(timeout 20 "$cli" info --json "$work/direct.shp"); status=$?
wait
check "info on a FIFO status" 0 "$status"
check "info on a FIFO" "{\"file\": \"$work/direct.shp\", \"format\": \"ts\", \"width\": 3, \"height\": 2, \"frames\": 1, \"game\": \"TS\", \"sprite_type\": \"Animation\", \"theater\": \"Default\", \"embedded_palette\": false, \"boxes\": [[1, 1, 2, 1]]}" "$out"

# A batch prints each file's lines as soon as it and the files before it are
# done, and a SIGINT or SIGTERM stops it after the file in progress with a
# summary of what was done. The FIFO holds the batch (one job) until the
# probe writes into it: the lines of the two files before it must be out by
# then, the file after it is never started.
for signal in INT TERM; do
  mkdir -p "$work/stop-$signal"
  tiny "$work/stop-$signal/a.shp"
  tiny "$work/stop-$signal/b.shp"
  tiny "$work/stop-$signal/d.shp"
  mkfifo "$work/stop-$signal/c.shp"
  "$cli" info -v -j 1 "$work/stop-$signal/a.shp" "$work/stop-$signal/b.shp" "$work/stop-$signal/c.shp" \
    "$work/stop-$signal/d.shp" > "$work/stop-$signal.out" 2> "$work/stop-$signal.err" &
  pid=$!
  for _ in $(seq 600); do
    grep -qs "b.shp: done" "$work/stop-$signal.err" && break
    sleep 0.05
  done
  check "SIG$signal: the files before the FIFO printed while it waits" 2 "$(grep -c ': done$' "$work/stop-$signal.err")"
  check "SIG$signal: their lines complete while it waits" 2 "$(grep -c '^  frame     0: box 1, 1, 2 x 1$' "$work/stop-$signal.out")"
  kill -s "$signal" "$pid"
  # The file in progress ends once the FIFO gets its sprite (or at once, when
  # the signal broke off the wait for a writer). On a busy machine the signal
  # can also come before the job took the FIFO: then no reader ever opens it
  # and the batch stops after two files.
  # A batch that abandons the wait ends on its own within a moment; the
  # FIFO is only fed when it is still running.
  for _ in $(seq 40); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2> /dev/null && timeout 10 bash -c "cat '$work/tiny.shp' > '$work/stop-$signal/c.shp'" 2> /dev/null
  wait "$pid"; status=$?
  expected_status=130; [ "$signal" = TERM ] && expected_status=143
  check "SIG$signal: status" "$expected_status" "$status"
  check "SIG$signal: summary" 1 \
    "$(tail -n 1 "$work/stop-$signal.err" | grep -c "^korvane-cli: interrupted by SIG$signal after [23] of 4 files, [0-9] frames\?, 0 warnings, [01] failed$")"
  check "SIG$signal: the file after it not started" 0 "$(grep -c 'd.shp' "$work/stop-$signal.out" "$work/stop-$signal.err" | awk -F: '{s += $NF} END {print s}')"
  check "SIG$signal: output ends with a whole line" "" "$(tail -c 1 "$work/stop-$signal.out" | tr -d '\n')"
done

# New frame files of a batch reach the disk with one sync of their file
# system at its end; a file that replaces another is synced before its
# rename. Counted with strace where it can trace.
if strace -f -o /dev/null true 2> /dev/null; then
  printf '\x00\x00\x03\x00\x02\x00\x03\x00' > "$work/three.shp"
  for i in 0 1 2; do
    printf '\x00\x00\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >> "$work/three.shp"
    printf "\\x$(printf '%02x' $((80 + i)))\\x00\\x00\\x00" >> "$work/three.shp"
  done
  printf '\x01\x02\x03' >> "$work/three.shp"
  syncs() { # the fsync and syncfs calls of a run, "FSYNCS SYNCFS"
    strace -f -e trace=fsync,fdatasync,syncfs -o "$work/strace" "$cli" "$@" > /dev/null 2>&1
    echo "$(grep -c 'fsync(\|fdatasync(' "$work/strace") $(grep -c 'syncfs(' "$work/strace")"
  }
  check "export of new frame files syncs once" "0 1" "$(syncs export --format raw "$work/three.shp" "$work/tiny.shp" --out "$work/synced")"
  check "the frames are there" 4 "$(find "$work/synced" -name 'frame_*.raw' | wc -l)"
  cp "$work/tiny.shp" "$work/replaced.shp"
  check "convert over a file syncs it and its folder" "2 0" "$(syncs convert "$work/three.shp" "$work/replaced.shp")"
else
  echo "note: strace can't trace here: the sync counts are skipped"
fi

# A folder that can't be read is reported, the rest is done, status 1.
mkdir -p "$work/locked/a" "$work/locked/b"
tiny "$work/locked/a/one.shp"
tiny "$work/locked/b/two.shp"
chmod 000 "$work/locked/a"
if ls "$work/locked/a" > /dev/null 2>&1; then
  echo "note: this user reads a folder of mode 000 (root?): the unreadable-folder case is skipped"
else
  "$cli" info -r "$work/locked" > "$work/out" 2> "$work/err"; status=$?
  check "unreadable folder status" 1 "$status"
  check "unreadable folder named" 1 "$(grep -c "Cannot read folder \"$work/locked/a/\"" "$work/err")"
  check "the rest still described" 1 "$(grep -c "^$work/locked/b/two.shp$" "$work/out")"
  "$cli" export --format raw -r "$work/locked" --out "$work/lockedout" 2> "$work/err"; status=$?
  check "unreadable folder export status" 1 "$status"
  check "the rest still exported" 1 "$(ls "$work/lockedout/b/two" | grep -c frame_00000.raw)"
  # A folder that exists but can't be written into, and one that can't be made.
  mkdir -p "$work/readonly"
  chmod 555 "$work/readonly"
  "$cli" export --format raw "$work/tiny.shp" --out "$work/readonly" 2> "$work/err"; status=$?
  check "read-only folder status" 1 "$status"
  check "read-only folder message" 1 "$(grep -c "Cannot write into folder \"$work/readonly\"" "$work/err")"
  "$cli" export --format raw "$work/tiny.shp" --out "$work/readonly/new" 2> "$work/err"; status=$?
  check "folder in a read-only folder status" 1 "$status"
  check "folder in a read-only folder message" 1 "$(grep -c "Cannot create folder \"$work/readonly/new\"" "$work/err")"
  chmod 755 "$work/readonly"
fi
chmod 700 "$work/locked/a"

# An export into a folder that another export holds fails clearly.
mkdir -p "$work/held"
flock "$work/held/.korvane-export.lock" "$cli" export --format raw "$work/tiny.shp" --out "$work/held" \
  2> "$work/err"; status=$?
check "held folder status" 1 "$status"
check "held folder message" 1 "$(grep -c "Another export is writing into \"$work/held\"" "$work/err")"
check "held folder gets no frames" "" "$(ls "$work/held")"
"$cli" export --format raw "$work/tiny.shp" --out "$work/held"; check "the folder once free" 0 "$?"
check "the lock file goes with the export" "frame_00000.raw" "$(ls -A "$work/held")"

# A failed export leaves no folder it made behind.
long=$(printf 'n%.0s' $(seq 1 300))
"$cli" export --format raw "$work/tiny.shp" --out "$work/made/deeper" --name "${long}_{frame}" 2> "$work/err"
check "name too long status" 1 "$?"
check "name too long leaves no folder" "no" "$([ -e "$work/made" ] && echo yes || echo no)"
"$cli" export --format raw "$work/missing1.shp" "$work/missing2.shp" --out "$work/allfail" 2> /dev/null
check "all inputs failed status" 1 "$?"
check "all inputs failed leaves no folder" "no" "$([ -e "$work/allfail" ] && echo yes || echo no)"

# Usage errors: status 2, the message, the hint; nothing written.
cp "$work/tiny.shp" "$work/x.tem"
cp "$work/tiny.shp" "$work/x.sno"
"$cli" export --format png8 "$work/tiny.shp" --out "$work/frames" > /dev/null 2>&1
cp "$work/frames/frame_00000.png" "$work/p.png"
cp "$work/p.png" "$work/p-before.png"
while IFS='|' read -r name expected args; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  eval "\"\$cli\" $args" > /dev/null 2> "$work/err"; status=$?
  check "$name status" 2 "$status"
  check "$name message" 1 "$(head -n 1 "$work/err" | grep -c -F "$expected")"
  check "$name hint" 1 "$(tail -n 1 "$work/err" | grep -c '^see korvane-cli')"
done <<CASES
unknown option|unknown option -x.shp|info -x.shp
unknown long option|unknown option --bogus|info --bogus "$work/tiny.shp"
unknown command|unknown command frob|frob "$work/tiny.shp"
quiet and verbose|excludes|info -q -v "$work/tiny.shp"
out is standard output|needs a folder, not -|export --format raw "$work/tiny.shp" --out -
fps not a number|needs a number from 0.1 to 100, not nan|export --format gif "$work/tiny.shp" --out "$work/g" --fps nan
gif of one name|would both be written to $work/g/x.gif|export --format gif "$work/x.tem" "$work/x.sno" --out "$work/g"
apng of one name|would both be written to $work/g/x.png|export --format apng "$work/x.tem" "$work/x.sno" --out "$work/g"
sprite maps of one name|would both be written to $work/g/x|export --format spritemap "$work/x.tem" "$work/x.sno" --out "$work/g"
unknown scheme|Unknown colour scheme: Green|--data "$work/data" recolour "$work/tiny.shp" "$work/r.shp" --scheme Green
unknown category|Unknown scheme category: Purple|--data "$work/data" schemes --category Purple
sheet over itself|is the sprite map being imported|import "$work/p.png" "$work/p.png"
frames over a picture|one of the pictures being imported|import --out "$work/p.png" "$work/p.png"
frames over a folder's picture|one of the pictures being imported|import --out "$work/frames/frame_00000.png" "$work/frames"
import out standard output|needs a file, not -|import --out - "$work/p.png"
CASES
check "nothing of one name written" "no" "$([ -e "$work/g" ] && echo yes || echo no)"
check "the picture imported over stays" "$(od -An -tx1 "$work/p-before.png")" "$(od -An -tx1 "$work/p.png")"
check "the folder's picture stays" 1 "$(head -c 4 "$work/frames/frame_00000.png" | grep -c PNG)"

# - in recolour, schemes and import; the data folder's schemes.
out=$("$cli" --data "$work/data" schemes); check "schemes of the data folder" "0	Tiberian Sun	Seven to Nine" "$out"
out=$("$cli" --data "$work/data" schemes - < "$work/tiny.shp"); check "schemes of standard input" "0	Tiberian Sun	Seven to Nine" "$out"
KORVANE_DATA="$work/data" "$cli" schemes > "$work/out"
check "schemes of KORVANE_DATA" "0	Tiberian Sun	Seven to Nine" "$(cat "$work/out")"
"$cli" schemes --schemes "$work/nothing" > /dev/null 2> "$work/err"; status=$?
check "a missing --schemes folder status" 1 "$status"
check "a missing --schemes folder message" "korvane-cli: no scheme folder $work/nothing" "$(cat "$work/err")"
"$cli" --data "$work/data" recolour - - --scheme 0 < "$work/tiny.shp" > "$work/recoloured.shp"
check "recolour - - status" 0 "$?"
"$cli" export --format raw "$work/recoloured.shp" --out "$work/raw9" > /dev/null
check "recolour - - pixels" "000000000908" "$(od -An -tx1 "$work/raw9/frame_00000.raw" | tr -d ' \n')"
"$cli" import - - --frame-size 3x2 < "$work/frames/frame_00000.png" > "$work/imported.shp"
check "import - - status" 0 "$?"
"$cli" export --format raw "$work/imported.shp" --out "$work/rawi" > /dev/null
check "import - - pixels" "000000000708" "$(od -An -tx1 "$work/rawi/frame_00000.raw" | tr -d ' \n')"

# A hand-indented key of a scheme file is read; a line the reader drops is a warning.
mkdir -p "$work/indented"
printf '[Info]\n  Name=Indented\n[Data]\n  7=3\nseven to three\n' > "$work/indented/i.cscheme"
out=$("$cli" schemes "$work/tiny.shp" --schemes "$work/indented" 2> "$work/err")
check "indented scheme keys" "0	All	Indented" "$out"
check "dropped scheme line warned" "korvane-cli: warning: $work/indented/i.cscheme: line 5: neither a section, a comment nor KEY=VALUE, left out" "$(cat "$work/err")"

# info on a file no reader accepts prints only the refusal.
printf 'not a sprite at all' > "$work/junk.shp"
out=$("$cli" info "$work/junk.shp" 2> "$work/err"); status=$?
check "info on a non-sprite status" 1 "$status"
check "info on a non-sprite prints nothing" "" "$out"
check "info on a non-sprite refusal" "korvane-cli: $work/junk.shp: not an SHP file that Korvane can read" "$(cat "$work/err")"

# halve counts the frames it wrote; a TD/RA1 file gets a note on its layout.
printf '\x00\x00\x03\x00\x02\x00\x04\x00' > "$work/four.shp"
for i in 0 1 2 3; do
  printf '\x00\x00\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >> "$work/four.shp"
  printf "\\x$(printf '%02x' $((104 + i)))\\x00\\x00\\x00" >> "$work/four.shp"
done
printf '\x01\x02\x03\x04\x05\x06\x07\x08' >> "$work/four.shp"
"$cli" halve -v "$work/four.shp" > /dev/null 2> "$work/err"; status=$?
check "halve status" 0 "$status"
check "halve summary" "korvane-cli: 1 file, 2 frames, 0 warnings, 0 failed" "$(tail -n 1 "$work/err")"
"$cli" convert "$work/four.shp" "$work/td.shp" --layout td
"$cli" halve "$work/td.shp" > /dev/null 2> "$work/err"
check "halve note on a TD/RA1 file" 1 "$(grep -c 'note: .*TD/RA1 sprite; its halved file is written in the TS/RA2 layout' "$work/err")"
"$cli" halve "$work/td.shp" --layout td > /dev/null 2> "$work/err"
check "halve --layout td says nothing" "" "$(cat "$work/err")"
check "halve --layout td writes TD/RA1" 1 "$("$cli" info --json "$work/td_HALFED.shp" | grep -c '"format": "td"')"

if [ "$failures" -ne 0 ]; then
  echo "$failures probe check(s) failed"
  exit 1
fi
echo "korvane-cli abuse probe: all checks passed"
