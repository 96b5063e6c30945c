#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds and runs every test twice: in a normal
# build and in a build with AddressSanitizer + UndefinedBehaviorSanitizer;
# the web page's tests run in chromium after the normal build.
# Warnings are errors; any sanitizer report fails the run. Builds are
# incremental when run again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

tools/install-deps.sh

tools/lint.sh
tools/tidy.sh

jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"

# lld links the seventy-odd test executables of each build in a fraction of
# the default linker's time.
linker=()
if command -v ld.lld >/dev/null; then
  linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
fi

run_suite() {
  local name=$1; shift
  echo "=== $name build ==="
  cmake -S . -B "build/$name" -G Ninja -DKORVANE_WERROR=ON ${linker[@]+"${linker[@]}"} "$@" >/dev/null
  cmake --build "build/$name" -j "$jobs"
  echo "=== $name tests ==="
  ctest --test-dir "build/$name" --output-on-failure -j "$jobs" --timeout 900
}

# The optimised build without debug information (a sixth of its compile
# time); the sanitizer build keeps it for its reports.
run_suite release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
# The web page, built with emscripten and tested in headless chromium against
# the release build's korvane-cli and data folder.
echo "=== web page tests ==="
KORVANE_WEB_JOBS=$jobs tools/web-test.sh build/release
run_suite asan -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON

if [ -x tools/fuzz-short.sh ]; then
  # A short run keeps the whole command well inside half an hour on 2 cores;
  # tools/fuzz-long.sh runs a target for as long as wanted.
  tools/fuzz-short.sh "${KORVANE_FUZZ_SECONDS:-8}"
fi
echo "All test runs passed."
