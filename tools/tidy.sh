#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The clang-tidy gate of the test command: the checks of .clang-tidy over the
# sources of the library (sprite/) and of korvane-cli (cli/), with every
# warning an error. The compile database comes from a configure-only build
# folder of its own (no Qt programs, no tests: nothing else is checked).
#   tools/tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/tidy}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_GUI=OFF -DKORVANE_TESTS=OFF >/dev/null

mapfile -t sources < <(git ls-files 'sprite/*.cpp' 'cli/*.cpp')
echo "=== clang-tidy (${#sources[@]} files) ==="
# The compile commands carry GCC-only warning flags that clang does not know.
printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option
echo "clang-tidy passed."
