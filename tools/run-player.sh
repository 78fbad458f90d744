#!/usr/bin/env bash
# Builds the tree and runs what can run today: see the README.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh"
build=${ORVEX_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja "$@"
cmake --build "$build"
if [ -x "$build/tools/player/orvex-player" ]; then
  out=${ORVEX_FRAMES_DIR:-$here/frames}
  "$build/tools/player/orvex-player" --bundle "$build/SampleBundle" --frames "$out" --frame-count 90
  echo "frames written to $out"
else
  echo "The player launcher is not built yet; the build finished and the tests can be run with tools/test.sh."
fi
