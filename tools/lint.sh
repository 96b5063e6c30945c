#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The code gate of the test command: every C++ file in the repository is as
# clang-format writes it.
#   tools/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
echo "=== clang-format (${#sources[@]} files) ==="
if ! clang-format --dry-run -Werror "${sources[@]}"; then
    echo "Files differ from clang-format's output: run clang-format -i on them."
    exit 1
fi

echo "Code gates passed."
