#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The fast gate for every change: clang-format over every file, the
# incremental Release build (the same build/release as tools/test.sh), every
# test of the Release suite, and clang-tidy over the sources that changed on
# this branch (tools/tidy.sh --changed). tools/test.sh, the full gate, adds
# clang-tidy over every source, the web page's tests, the sanitizer suite and
# the short fuzz runs; CI runs that.
#   KORVANE_JOBS=N tools/check.sh     (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/build-common.sh

tools/lint.sh
build_suite release "${release_flags[@]}"
test_suite release
tools/tidy.sh --changed
echo "Fast gate passed (the full gate is tools/test.sh)."
