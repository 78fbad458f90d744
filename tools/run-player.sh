#!/usr/bin/env bash
# Builds the tree and the sample bundle, then plays the sample headless for
# three seconds of frames (90 at 30 a second) and writes them as PNG files.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh"
build=${ORVEX_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja "$@"
cmake --build "$build"
cmake --build "$build" --target orvex_sample_bundle
out=${ORVEX_FRAMES_DIR:-$here/frames}
"$build/tools/player/orvex-player" --bundle "$build/SampleBundle" --frames "$out" --frame-count 90 \
  --timeline "$here/tools/player/demo-timeline.txt"
echo "$(ls "$out" | grep -c '^frame-.*\.png$') frames written to $out"
