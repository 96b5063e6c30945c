#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The clang-tidy gate of the test command: the checks of .clang-tidy over the
# sources of the library (sprite/), of korvane-cli (cli/) and of the Qt
# programs (viewer/, halving/), with every warning an error. The compile
# database comes from a build folder of its own, configured with the Qt
# programs and without the tests; nothing in it is compiled, only moc is run.
# Results are cached (tools/tidy-cache.py): a file analysed before with the
# same preprocessed text, configuration and clang-tidy is not analysed again,
# and its stored findings fail the gate again.
#   tools/tidy.sh [--changed] [BUILD_DIR]
# --changed checks only the sources that differ from where the branch left
# the main branch (committed, staged, unstaged or new), and for a changed
# header the source of the same name beside it: the fast gate
# (tools/check.sh). Without it every source is checked.
set -euo pipefail
cd "$(dirname "$0")/.."
changed=0
if [ "${1:-}" = "--changed" ]; then
    changed=1
    shift
fi
build=${1:-build/tidy}
jobs=${KORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Only the sources in git are checked, never the files moc and rcc write.
mapfile -t sources < <(git ls-files 'sprite/*.cpp' 'cli/*.cpp' 'viewer/*.cpp' 'halving/*.cpp')
if [ "$changed" -eq 1 ]; then
    base=""
    for ref in main origin/main; do
        if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
            base=$(git merge-base HEAD "$ref")
            break
        fi
    done
    mapfile -t touched < <({
        git diff --name-only ${base:+"$base"} -- 'sprite/*' 'cli/*' 'viewer/*' 'halving/*'
        git diff --name-only --cached -- 'sprite/*' 'cli/*' 'viewer/*' 'halving/*'
        git ls-files --others --exclude-standard -- 'sprite/*.cpp' 'cli/*.cpp' 'viewer/*.cpp' 'halving/*.cpp'
    } | sed 's/\.h$/.cpp/' | sort -u)
    selected=()
    for f in "${sources[@]}" $(git ls-files --others --exclude-standard -- 'sprite/*.cpp' 'cli/*.cpp' \
            'viewer/*.cpp' 'halving/*.cpp'); do
        printf '%s\n' "${touched[@]}" | grep -qxF "$f" && selected+=("$f")
    done
    sources=(${selected[@]+"${selected[@]}"})
    if [ ${#sources[@]} -eq 0 ]; then
        echo "=== clang-tidy: no changed sources ==="
        exit 0
    fi
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_GUI=ON -DKORVANE_TESTS=OFF -DKORVANE_UNITY=OFF -DKORVANE_CCACHE=OFF >/dev/null

# The Qt sources see the include folders of the files moc writes. The
# *_autogen targets would first build the libraries their targets link; the
# autogen step of each target runs moc alone: the targets build.ninja names,
# not the folders left behind by targets since renamed or removed.
echo "=== moc ==="
while IFS= read -r info; do
    cmake -E cmake_autogen "$info" RelWithDebInfo
done < <(grep -o '[^ ]*/CMakeFiles/[^ /]*_autogen\.dir/AutogenInfo\.json' "$build/build.ninja" | sort -u)

echo "=== clang-tidy (${#sources[@]} files) ==="
# A source missing from the database (no Qt found, say) would be checked with
# guessed flags: tidy-cache.py stops instead. The compile commands carry
# GCC-only warning flags that clang does not know.
python3 tools/tidy-cache.py --build "$build" --jobs "$jobs" "${sources[@]}"
echo "clang-tidy passed."
