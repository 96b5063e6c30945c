#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a scratch MIME database from our shared-mime-info file and checks
# that the nine sprite extensions map to application/x-korvane-shp, and that
# the desktop entries offer to open that type.
# usage: mime_check.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/packages"
cp "$src/packaging/korvane-mime.xml" "$scratch/packages/korvane.xml"
PKGSYSTEM_ENABLE_FSYNC=0 update-mime-database "$scratch"
for ext in shp tem sno urb lun des ubn int win; do
  grep -qx "application/x-korvane-shp:\*\.$ext" "$scratch/globs" || { echo "*.$ext not mapped"; cat "$scratch/globs"; exit 1; }
done
[ "$(grep -c '^application/' "$scratch/globs")" -eq 9 ] || { echo "other types claimed"; cat "$scratch/globs"; exit 1; }
for entry in viewer/korvane.desktop halving/bisectra.desktop; do
  grep -qx 'MimeType=application/x-korvane-shp;' "$src/$entry" || { echo "$entry: no MimeType"; exit 1; }
  grep -qE '^Exec=[a-z]+ %f$' "$src/$entry" || { echo "$entry: Exec takes no file"; exit 1; }
  if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$src/$entry"; fi
done
echo "mime check passed"
