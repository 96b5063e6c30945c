# SPDX-License-Identifier: MIT
# Shared by tools/check.sh and tools/test.sh (sourced, not run from the top of
# the source tree): the number of jobs and the configuration of the native
# builds, so the fast gate and the full gate build the same folders.
#   KORVANE_JOBS   compile, test and fuzz jobs (default: the number of cores)

jobs=${KORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
export KORVANE_JOBS=$jobs
export QT_QPA_PLATFORM=offscreen

# lld links the seventy-odd test executables of each build in a fraction of
# the default linker's time.
linker=()
if command -v ld.lld >/dev/null; then
  linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
fi

# The optimised build without debug information (a sixth of its compile
# time); the sanitizer build keeps it for its reports. Both compile through
# ccache when it is installed (cmake/BuildSpeed.cmake).
release_flags=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG")
asan_flags=(-DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON)

# build_suite NAME CMAKE-OPTIONS...: configures and builds build/NAME.
build_suite() {
  local name=$1; shift
  echo "=== $name build ==="
  cmake -S . -B "build/$name" -G Ninja -DKORVANE_WERROR=ON ${linker[@]+"${linker[@]}"} "$@" >/dev/null
  cmake --build "build/$name" -j "$jobs"
}

# test_suite NAME: runs every test of build/NAME.
test_suite() {
  echo "=== $1 tests ==="
  ctest --test-dir "build/$1" --output-on-failure -j "$jobs" --timeout 900
}
