#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The full gate, what CI runs (.ci/run): installs what is missing, checks the
# code (clang-format, clang-tidy over every source), builds and runs every
# test twice: in a normal build and in a build with AddressSanitizer +
# UndefinedBehaviorSanitizer; the web page's tests run in chromium after the
# normal build, the fuzz targets briefly at the end. Warnings are errors; any
# sanitizer report fails the run. Builds are incremental when run again and
# compile through ccache; clang-tidy results are cached. tools/check.sh is
# the fast gate for every change.
#   KORVANE_JOBS=N tools/test.sh      (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source tools/build-common.sh

tools/install-deps.sh

tools/lint.sh
tools/tidy.sh

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"

build_suite release "${release_flags[@]}"
test_suite release
# The web page, built with emscripten and tested in headless chromium against
# the release build's korvane-cli and data folder.
echo "=== web page tests ==="
KORVANE_WEB_JOBS=$jobs tools/web-test.sh build/release
build_suite asan "${asan_flags[@]}"
test_suite asan

if [ -x tools/fuzz-short.sh ]; then
  # A short run keeps the whole command well inside half an hour on 2 cores;
  # tools/fuzz-long.sh runs a target for as long as wanted.
  tools/fuzz-short.sh "${KORVANE_FUZZ_SECONDS:-8}"
fi
echo "All test runs passed."
