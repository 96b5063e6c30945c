#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where korvane-cli may write, and what a failed run leaves: names made from
# inputs that would leave the folder chosen ("...shp" has the stem ".."),
# symbolic links planted under derived names and folders, outputs of one run
# replaced together, an output that is one of the inputs, TD/RA1 files
# replaced by the TS/RA2 layout, one-file exports over an earlier file, and
# tiny crafted files of huge boxes under small address spaces, signals that
# must end a command at once, and walks of deep folders. A case the machine
# can't make is skipped with a note.
#   cli_attack_probe.sh CLI WORK_DIR SAMPLES_DIR
set -u
cli=$1
work=$2
samples=$3
regressions=$(cd "$(dirname "$0")/../fuzz-regressions" && pwd)
rm -rf "$work" && mkdir -p "$work"
failures=0
check() { # description, expected, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
sum() { md5sum < "$1" | cut -d' ' -f1; }
ts=$samples/ts-tank.shp
td=$samples/td-tank.shp
lamp=$samples/ts-lamp.tem

# --- names made from inputs stay inside the folder chosen ---------------------
mkdir -p "$work/dots/sub" "$work/parent/out"
cp "$ts" "$work/dots/...shp"
cp "$lamp" "$work/dots/sub/lamp.shp"
printf 'keep' > "$work/parent/frame_00000.raw"
printf 'keep' > "$work/parent/frame_00000.png"
for args in "--format raw -r $work/dots" "--format raw $work/dots/...shp $lamp" \
            "--format png -r $work/dots --name {name}_{frame}" "--format raw $work/dots/...shp $lamp --overwrite"; do
  # shellcheck disable=SC2086
  "$cli" export $args --out "$work/parent/out" --overwrite -q > /dev/null 2> "$work/err"; status=$?
  check "export $args: status" 1 "$status"
  check "export $args: names the file" 1 "$(grep -c "\.\.\.shp: the name \"\.\.\" can't name an output" "$work/err")"
  check "export $args: the parent's frames stay" "keep keep" \
    "$(cat "$work/parent/frame_00000.raw") $(cat "$work/parent/frame_00000.png")"
  check "export $args: nothing in the parent" "frame_00000.png frame_00000.raw out" \
    "$(cd "$work/parent" && echo *)"
done
# A control character in a name made from an input.
cp "$ts" "$work/dots/bad$(printf '\t')name.shp"
"$cli" export --format raw "$work/dots/bad$(printf '\t')name.shp" "$lamp" --out "$work/ctl" -q 2> "$work/err"; status=$?
check "control character in a stem: status" 1 "$status"
check "control character in a stem: escaped in the message" 1 "$(grep -c 'bad\\x09name' "$work/err")"

# --- derived names are never written through symbolic links -------------------
printf 'secret' > "$work/victim"
victim() { check "$1: the link's target is untouched" secret "$(cat "$work/victim")"; }
mkdir -p "$work/mod"
cp "$ts" "$work/mod/tank.shp"
ln -s ../victim "$work/mod/tank_HALFED.shp"
"$cli" halve "$work/mod/tank.shp" -q > /dev/null 2> "$work/err"; status=$?
check "halve over a planted link: status" 1 "$status"
check "halve over a planted link: message" 1 "$(grep -c 'It is a symbolic link' "$work/err")"
victim "halve"
mkdir -p "$work/links"
for format in gif apng spritemap; do
  name=$("$cli" export --format "$format" "$ts" --out "$work/probe-$format" 2> /dev/null)
  rm -f "$name"
  ln -sf ../victim "$work/links/$(basename "$name")"
  "$cli" export --format "$format" "$ts" --out "$work/links" --overwrite > /dev/null 2> "$work/err"; status=$?
  check "export $format over a planted link: status" 1 "$status"
  check "export $format over a planted link: message" 1 "$(grep -c 'It is a symbolic link' "$work/err")"
  victim "export $format"
done
ln -s ../victim "$work/links/frame_00001.raw"
"$cli" export --format raw "$ts" --out "$work/links" > /dev/null 2> "$work/err"; status=$?
check "export raw over a planted frame link: status" 1 "$status"
victim "export raw"
mkdir -p "$work/elsewhere" "$work/per"
ln -s ../elsewhere "$work/per/ts-tank"
"$cli" export --format raw "$ts" "$lamp" --out "$work/per" -q 2> "$work/err"; status=$?
check "export into a linked sprite folder: status" 1 "$status"
check "export into a linked sprite folder: message" 1 "$(grep -c 'is a symbolic link' "$work/err")"
check "export into a linked sprite folder: nothing written there" "" "$(ls "$work/elsewhere")"
# An archive's entry names are derived names too.
mkdir -p "$work/mix/out"
cp "$ts" "$work/mix/tank.shp"
"$cli" mix create "$work/mix/a.mix" "$work/mix/tank.shp" --game ts > /dev/null 2>&1
ln -s ../../victim "$work/mix/out/tank.shp"
"$cli" mix extract "$work/mix/a.mix" --out "$work/mix/out" > /dev/null 2> "$work/err"; status=$?
check "mix extract over a planted link: status" 1 "$status"
check "mix extract over a planted link: message" 1 "$(grep -c 'It is a symbolic link' "$work/err")"
victim "mix extract"
mkdir -p "$work/diff"
ln -s ../victim "$work/diff/frame-0000.png"
"$cli" edit "$ts" "$work/shifted.shp" --shift 1,0 2> /dev/null
"$cli" diff "$ts" "$work/shifted.shp" --image "$work/diff" > /dev/null 2> "$work/err"; status=$?
check "diff --image over a planted link: status" 2 "$status"
victim "diff --image"
# A path the user typed is written through its link, as before.
cp "$ts" "$work/typed-target.shp"
ln -s typed-target.shp "$work/typed-link.shp"
"$cli" convert "$lamp" "$work/typed-link.shp" 2> "$work/err"; status=$?
check "convert to a typed link: status" 0 "$status"
check "convert to a typed link: still a link" yes "$([ -L "$work/typed-link.shp" ] && echo yes)"
check "convert to a typed link: the target replaced" "$(sum "$work/typed-link.shp")" "$(sum "$work/typed-target.shp")"

# --- no failed run replaces a file --------------------------------------------
cp "$ts" "$work/split.shp"
before=$(sum "$work/split.shp")
mkdir -p "$work/a-folder"
"$cli" split-shadows "$work/split.shp" "$work/split.shp" "$work/a-folder" 2> /dev/null; status=$?
check "split-shadows failing on SHADOW: status" 1 "$status"
check "split-shadows failing on SHADOW: BODY = IN untouched" "$before" "$(sum "$work/split.shp")"
"$cli" split-shadows "$work/split.shp" "$work/split.shp" "$work/split-shadow.shp"; status=$?
check "split-shadows in place: status" 0 "$status"
check "split-shadows in place: BODY replaced" 32 "$("$cli" info --json "$work/split.shp" | grep -o '"frames": *[0-9]*' | grep -o '[0-9]*$')"
cp "$ts" "$work/h.shp"
cp "$ts" "$work/h_HALFED.shp"
before=$(sum "$work/h_HALFED.shp")
"$cli" halve "$work/h.shp" "$work/h_HALFED.shp" 2> "$work/err"; status=$?
check "halve of an input's halved file: usage error" 2 "$status"
check "halve of an input's halved file: untouched" "$before" "$(sum "$work/h_HALFED.shp")"

# One guard for every command that would replace a TD/RA1 file with the
# TS/RA2 layout: NAME|command (OUT is $work/guard.shp, a TD/RA1 file).
mkdir -p "$work/data/cscheme"
printf '[Info]\nName=Seven to Nine\ngametype=1\n[Data]\n7=9\n' > "$work/data/cscheme/seven.cscheme"
while IFS='|' read -r name args; do
  [ -n "$name" ] || continue
  cp "$td" "$work/guard.shp"
  before=$(sum "$work/guard.shp")
  # shellcheck disable=SC2086
  "$cli" $args 2> "$work/err" > /dev/null; status=$?
  check "$name: status" 1 "$status"
  check "$name: message" 1 "$(grep -c 'is a TD/RA1 SHP file; give --layout ts' "$work/err")"
  check "$name: the TD/RA1 file untouched" "$before" "$(sum "$work/guard.shp")"
done <<EOF
convert|convert $ts $work/guard.shp
edit|edit $ts $work/guard.shp --delete 0
recolour|--data $work/data recolour $ts $work/guard.shp --scheme 0
merge-shadows|merge-shadows $ts $ts $work/guard.shp
split-shadows|split-shadows $ts $work/body.shp $work/guard.shp
EOF
cp "$td" "$work/g.shp"
"$cli" halve "$work/g.shp" --layout td > /dev/null 2>&1
before=$(sum "$work/g_HALFED.shp")
"$cli" halve "$work/g.shp" > /dev/null 2> "$work/err"; status=$?
check "halve over a TD/RA1 halved file: status" 1 "$status"
check "halve over a TD/RA1 halved file: untouched" "$before" "$(sum "$work/g_HALFED.shp")"
"$cli" halve "$work/g.shp" --layout ts > /dev/null 2>&1; status=$?
check "halve --layout ts over a TD/RA1 halved file: status" 0 "$status"

# One-file exports refuse an earlier file of their name unless --overwrite.
for format in gif apng spritemap; do
  "$cli" export --format "$format" "$ts" --out "$work/again" > /dev/null 2>&1
  "$cli" export --format "$format" "$ts" --out "$work/again" > /dev/null 2> "$work/err"; status=$?
  check "export $format again: status" 1 "$status"
  check "export $format again: message" 1 "$(grep -c 'already exists; --overwrite replaces it' "$work/err")"
  "$cli" export --format "$format" "$ts" --out "$work/again" --overwrite > /dev/null 2>&1; status=$?
  check "export $format again --overwrite: status" 0 "$status"
done

# --- memory follows the bytes of the file -------------------------------------
# TS/RA2, 65535 x 65535 canvas, one frame whose box is the whole canvas with
# 8 bytes of data: raw (flags 0) and compressed (flags 2).
for flags in 0 2; do
  {
    printf '\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00\x00\x00\xff\xff\xff\xff'
    printf "\\x0$flags"
    printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00\x04\x00\x00\x05\x04\x00\x00\x05'
  } > "$work/box$flags.shp"
  for command in info check "schemes --data $work/data" palette-usage; do
    # shellcheck disable=SC2086
    (ulimit -v 262144 && exec "$cli" $command "$work/box$flags.shp") > /dev/null 2> "$work/err"; status=$?
    [ "$status" -lt 128 ] || check "$command box$flags under 256 MiB: not killed" "<128" "$status"
    check "$command box$flags under 256 MiB: no memory refusal" 0 "$(grep -c 'memory' "$work/err")"
  done
done
# Every command that reads them works in what they hold, under 256 MiB; the
# drawing ones refuse the canvas naming the file.
for flags in 0 2; do
  file=$work/box$flags.shp
  while IFS='|' read -r name args; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    (ulimit -v 262144 && exec "$cli" $args) > /dev/null 2> "$work/err"; status=$?
    check "$name box$flags under 256 MiB: not killed, no usage error" yes "$([ "$status" -le 1 ] && echo yes || echo no)"
    check "$name box$flags under 256 MiB: no memory ran out" 0 "$(grep -c 'out of memory\|Not enough memory' "$work/err")"
    [ "$status" = 0 ] || check "$name box$flags: the refusal names the file" 1 "$(grep -c "box$flags.shp" "$work/err")"
  done <<EOF
convert|convert $file $work/c.shp
recolour|--data $work/data recolour $file $work/r.shp --scheme 0
edit|edit $file $work/e.shp --flip h
diff|diff $file $file
export png|export --format png $file --out $work/xp --overwrite
export gif|export --format gif $file --out $work/xg --overwrite
EOF
done
# A 1 x 1 frame on that canvas: a palette PNG needs the canvas and its
# picture, twice the limit's worth: refused up front (when the load reserves
# it from the run's pixel budget) naming the file and the figure, within a
# budget-sized address space.
{
  printf '\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00\x00\x00\x01\x00\x01\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00\x07'
} > "$work/one.shp"
(ulimit -v 6000000 && exec "$cli" export --format png8 "$work/one.shp" --out "$work/png8") > /dev/null 2> "$work/err"
status=$?
check "png8 of a huge canvas: status" 1 "$status"
check "png8 of a huge canvas: names the file and the figure" 1 \
  "$(grep -c "one.shp.*65535 x 65535 canvas) need 8192 MiB, more than the whole budget of 4096 MiB" "$work/err")"
check "png8 of a huge canvas: no folder made" no "$([ -e "$work/png8" ] && echo yes || echo no)"

# A palette PNG claiming 65535 x 65535 pixels in 1,368 bytes: refused before
# its pixels are allocated, under 256 MiB.
(ulimit -v 262144 && exec "$cli" import "$regressions/ImportPNG/huge-picture-of-few-bytes.png" "$work/huge.shp") \
  > /dev/null 2> "$work/err"
check "import of a huge PNG of few bytes: status" 1 "$?"
check "import of a huge PNG of few bytes: says why" 1 "$(grep -c "can't hold its 65535 x 65535 picture" "$work/err")"

# --- signals end a command at once -------------------------------------------
# A read waiting for a FIFO's writer or an idle standard input, and a long
# export: one signal ends them with 128 + its number, never leaving the
# export's lock; timeout's 124 would mean the signal was not heeded.
mkfifo "$work/wait.shp"
for signal in INT TERM; do
  expected=130; [ "$signal" = TERM ] && expected=143
  timeout -s KILL 5 bash -c "(sleep 0.3; kill -s $signal \$\$) & exec '$cli' info '$work/wait.shp'" > /dev/null 2>&1
  check "SIG$signal to info waiting on a FIFO: status" "$expected" "$?"
  # Standard input from a FIFO whose writer never writes.
  sleep 10 > "$work/wait.shp" &
  writer=$!
  "$cli" check - < "$work/wait.shp" > /dev/null 2>&1 &
  pid=$!
  sleep 0.3
  kill -s "$signal" "$pid"
  timeout 5 tail --pid="$pid" -f /dev/null || kill -s KILL "$pid"
  wait "$pid"
  check "SIG$signal to check reading an idle standard input: status" "$expected" "$?"
  kill "$writer" 2> /dev/null
  wait "$writer" 2> /dev/null
done
# Ignored at start (a background job): the first SIGINT stops the batch, a
# second ends it.
# The signals wait a second: one that came before the program had started
# would be ignored as the shell's, not the program's, and the case would hang.
timeout -s KILL 10 bash -c "trap '' INT; (sleep 1; kill -s INT \$\$; sleep 0.3; kill -s INT \$\$) & exec '$cli' info '$work/wait.shp'" \
  > /dev/null 2>&1
check "SIGINT ignored at start: status" 130 "$?"
"$cli" edit "$ts" "$work/large.shp" --resize 3000x3000 2> /dev/null
for signals in 1 2; do
  rm -rf "$work/held"
  mkdir -p "$work/held"
  "$cli" export --format png "$work/large.shp" --out "$work/held" 2> /dev/null &
  pid=$!
  for _ in $(seq 100); do
    [ -e "$work/held/.korvane-export.lock" ] && break
    sleep 0.02
  done
  for _ in $(seq "$signals"); do kill -s INT "$pid" 2> /dev/null; done
  timeout 5 tail --pid="$pid" -f /dev/null || kill -s KILL "$pid"
  wait "$pid"
  check "$signals SIGINT to a long export: status" 130 "$?"
  check "$signals SIGINT to a long export: no lock left" no \
    "$([ -e "$work/held/.korvane-export.lock" ] && echo yes || echo no)"
  check "$signals SIGINT to a long export: no temporary file left" "" "$(cd "$work/held" && ls -A | grep '^\.kv')"
done

# --- smaller faults: NAME|STATUS|TEXT ON STDOUT OR STDERR|ARGUMENTS -----------
cp "$ts" "$work/b$(printf '\xe9').shp"
printf 'not a sprite at all' > "$work/text.shp"
printf '\x00\x00\x00\x00\x00\x00\x01\x00' > "$work/noarea.shp"
printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >> "$work/noarea.shp"
{
  printf '\x01\x00\x00\x00\x00\x00\xff\xff\xff\xff\x07\x00\x00\x00'
  printf '\x26\x00\x00\x80\x00\x00\x00\x00\x29\x00\x00\x00\x00\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x81\x07\x80'
} > "$work/td-huge-in.shp"
# --- one pixel budget for the files of a batch ----------------------------------
# Three TD/RA1 files of one 46400 x 46400 frame that LCW fills whole (128 KiB
# each): 2 GiB of pixels each, more than half the 4 GiB budget. At -j 3
# under a 3.4 GiB address space they are read one at a time (each reserves
# its frames before reading them) and all are done; read at once, two of
# them run out of memory.
{
  printf '\x01\x00\x00\x00\x00\x00\x40\xb5\x40\xb5\x07\x00\x00\x00'
  printf '\x26\x00\x00\x80\x00\x00\x00\x00\xbb\x01\x02\x00\x00\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00'
  # shellcheck disable=SC2046
  printf '\xfe\xff\xff\x07%.0s' $(seq 32852) # 32852 fills of 65535 bytes
  printf '\xfe\x54\x10\x07\x80'              # the last 4180 bytes, the end
} > "$work/big1.shp"
cp "$work/big1.shp" "$work/big2.shp"
cp "$work/big1.shp" "$work/big3.shp"
(ulimit -v 3500000 && exec "$cli" info -j 3 "$work/big1.shp" "$work/big2.shp" "$work/big3.shp") \
  > "$work/out" 2> "$work/err"
status=$?
check "three 2 GiB files at -j 3 within the budget: status" 0 "$status"
check "three 2 GiB files at -j 3: all described" 3 "$(grep -c 'canvas: *46400 x 46400' "$work/out")"
check "three 2 GiB files at -j 3: no memory ran out" 0 "$(grep -c 'out of memory\|Not enough memory' "$work/err")"
check "three 2 GiB files at -j 3: whole frames" 0 "$(grep -c 'stops after' "$work/out")"
# A file whose need alone passes the budget (a PNG export of a 65535 x 65535
# TD/RA1 frame: the frame, its RGBA picture and the encoder's copy) is refused
# before anything is allocated, naming the file and the figure; the other
# file of the batch is still exported.
(ulimit -v 262144 && exec "$cli" export --format png "$work/td-huge-in.shp" "$ts" --out "$work/budget") \
  > /dev/null 2> "$work/err"
status=$?
check "a need past the whole budget: status" 1 "$status"
check "a need past the whole budget: names the file and the figure" 1 \
  "$(grep -c 'td-huge-in.shp: Cannot load.*need 40959 MiB, more than the whole budget of 4096 MiB' "$work/err")"
check "a need past the whole budget: the other file exported" yes \
  "$([ -d "$work/budget/ts-tank" ] && echo yes || echo no)"

while IFS='|' read -r name expected text args; do
  [ -n "$name" ] || continue
  # shellcheck disable=SC2086
  (ulimit -v 262144 && exec "$cli" $args) > "$work/out" 2>&1; status=$?
  check "$name: status" "$expected" "$status"
  [ -z "$text" ] || check "$name: says [$text]" yes "$(grep -qF -- "$text" "$work/out" && echo yes || echo no)"
done <<EOF
schemes without a scheme folder|1|no scheme folder /nonexistent/cscheme|--data /nonexistent schemes
a backwards --keep is a usage error|2|--keep: 3-1 runs backwards|edit $ts $work/kept.shp --keep 3-1
--version takes nothing else|2|--version takes nothing else|--version extra
diff of a small frame on a huge canvas|0||diff $work/one.shp $work/one.shp
raw export of a canvas without area|0|the canvas has no area|export --format raw $work/noarea.shp --out $work/noarea
info --json of a non-sprite has no game|1|"game": null, "sprite_type": null|info --json $work/text.shp
a TD/RA1 canvas refusal names the file|1|"$work/td-huge.shp": Cannot write a canvas of 65535 x 65535|convert $work/one.shp $work/td-huge.shp --layout td
a folder that takes no files says so|1|Its folder "/proc" takes no new files|convert $ts /proc/version
edit --flip of a huge TD/RA1 canvas is refused at once|1|"$work/flipped.shp": Cannot write a canvas of 65535 x 65535|edit $work/td-huge-in.shp $work/flipped.shp --flip h
check -v names a sound file|0|ts-tank.shp: no problems|check -v $ts
an edit read back as another kind says so|0|will be read as RA2 Building (IsoSnow), not TS Animation|edit $samples/ts-explosion.shp $work/eight.shp --keep 0-7
EOF
check "check -q: no summary" "" "$("$cli" check -q "$ts")"
"$cli" export --format png8 "$ts" --out "$work/frames" -q
"$cli" import --out "$work/from-stdin.shp" - < "$work/frames/frame_00000.png" > /dev/null 2> "$work/err"
check "import --out X -: status" 0 "$?"
check "import --out X -: one frame of the picture's size" "64 x 56, 1 frames" \
  "$("$cli" info "$work/from-stdin.shp" | awk '/canvas:/ {c = $2 " " $3 " " $4} /frames:/ {f = $2} END {print c ", " f " frames"}')"
check "raw export of a canvas without area: no folder" no "$([ -e "$work/noarea" ] && echo yes || echo no)"
odd="$work/b$(printf '\xe9').shp"
check "info --json of a name that is no UTF-8: its bytes" yes \
  "$("$cli" info --json "$odd" | grep -qF "\"file_hex\": \"$(printf '%s' "$odd" | od -An -tx1 | tr -d ' \n')\"" && echo yes || echo no)"
# A closed pipe behind standard output (SIGPIPE ignored, as under many
# scripts): the pipe's error is the last word, not a summary of success.
mkdir -p "$work/many"
for i in $(seq 40); do cp "$ts" "$work/many/t$i.shp"; done
bash -c "trap '' PIPE; '$cli' info -r '$work/many' 2> '$work/err' | head -n 1 > /dev/null; exit \${PIPESTATUS[0]}"
check "a closed pipe: status" 1 "$?"
check "a closed pipe: said, without a summary" "korvane-cli: Cannot write to standard output. Broken pipe" \
  "$(cat "$work/err")"
datagen=$(cd "$(dirname "$cli")" && pwd)/korvane-datagen
if [ -x "$datagen" ]; then
  (cd "$work" && "$datagen" --help > /dev/null 2>&1); status=$?
  check "korvane-datagen --help: status" 0 "$status"
  check "korvane-datagen --help: no folder made" no "$([ -e "$work/--help" ] && echo yes || echo no)"
fi

# --- walks take time in proportion to the folders -----------------------------
# One sprite below 150 and below 300 nested folders: the file-system calls of
# info -r and report grow with the depth, not with its square (counted with
# strace where it can trace).
if strace -f -o /dev/null true 2> /dev/null; then
  calls() { # depth command...
    local depth=$1 path=$work/deep$1
    shift
    if [ ! -d "$path" ]; then
      local inner=$path
      for _ in $(seq "$depth"); do inner=$inner/d; done
      mkdir -p "$inner" && cp "$ts" "$inner/t.shp"
    fi
    strace -f -c -o "$work/strace.txt" "$cli" "$@" "$path" > /dev/null 2>&1
    awk '$NF ~ /^(readlink|readlinkat|newfstatat|stat|lstat|statx|openat)$/ {s += $4} END {print s + 0}' "$work/strace.txt"
  }
  for command in "info -r" "report"; do
    # shellcheck disable=SC2086
    shallow=$(calls 150 $command)
    # shellcheck disable=SC2086
    deep=$(calls 300 $command)
    check "$command: calls at twice the depth at most 2.5 times as many ($shallow, $deep)" yes \
      "$([ "$deep" -le $((shallow * 5 / 2)) ] && echo yes || echo no)"
  done
else
  echo "note: strace can't trace here: the deep walk cases are skipped"
fi

[ "$failures" = 0 ] || exit 1
echo "all output cases passed"
