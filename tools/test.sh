#!/usr/bin/env bash
# Builds the whole tree and runs every test. Extra arguments go to CMake's
# configure step (for example -DORVEX_SANITIZE=ON). CMAKE_BUILD_PARALLEL_LEVEL limits the build's
# jobs, CTEST_PARALLEL_LEVEL the tests run at once (default: every core).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh"
build=${ORVEX_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja "$@"
cmake --build "$build"
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
ctest --test-dir "$build" --output-on-failure -j "$jobs"
