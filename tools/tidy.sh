#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The clang-tidy gate of the test command: the checks of .clang-tidy over the
# sources of the library (sprite/), of korvane-cli (cli/) and of the Qt
# programs (viewer/, halving/), with every warning an error. The compile
# database comes from a build folder of its own, configured with the Qt
# programs and without the tests; nothing in it is compiled, only moc is run.
#   tools/tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/tidy}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_GUI=ON -DKORVANE_TESTS=OFF >/dev/null

# The Qt sources see the include folders of the files moc writes. The
# *_autogen targets would first build the libraries their targets link; the
# autogen step of each target runs moc alone.
echo "=== moc ==="
while IFS= read -r -d '' info; do
    cmake -E cmake_autogen "$info" RelWithDebInfo
done < <(find "$build" -path '*/CMakeFiles/*_autogen.dir/AutogenInfo.json' -print0)

# Only the sources in git are checked, never the files moc and rcc write.
mapfile -t sources < <(git ls-files 'sprite/*.cpp' 'cli/*.cpp' 'viewer/*.cpp' 'halving/*.cpp')
# A source missing from the database (no Qt found, say) would be checked with
# guessed flags: the gate stops instead.
missing=$(printf "$root/%s\n" "${sources[@]}" |
    grep -vxFf <(sed -n 's/^ *"file": "\(.*\)".*$/\1/p' "$build/compile_commands.json") || true)
if [ -n "$missing" ]; then
    printf 'Not in %s/compile_commands.json (is Qt 6 installed?):\n%s\n' "$build" "$missing" >&2
    exit 1
fi

echo "=== clang-tidy (${#sources[@]} files) ==="
# The compile commands carry GCC-only warning flags that clang does not know.
printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option
echo "clang-tidy passed."
