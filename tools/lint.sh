#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The code gates of the test command:
# - every C++ file in the repository is as clang-format writes it;
# - clang-tidy, with the checks of .clang-tidy, has nothing to say about the
#   library and the CLI (compile commands from the build folder given).
#   tools/lint.sh BUILD-DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/lint.sh BUILD-DIR}

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
echo "=== clang-format (${#sources[@]} files) ==="
if ! clang-format --dry-run -Werror "${sources[@]}"; then
    echo "Files differ from clang-format's output: run clang-format -i on them."
    exit 1
fi

mapfile -t tidy < <(git ls-files 'sprite/*.cpp' 'cli/*.cpp')
echo "=== clang-tidy (${#tidy[@]} files) ==="
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# One clang-tidy a core; any warning fails the gate.
printf '%s\n' "${tidy[@]}" |
    xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' >"$log" 2>&1 || {
    grep -E 'warning:|error:' "$log" | sort -u
    echo "clang-tidy found the problems above."
    exit 1
}
echo "Code gates passed."
