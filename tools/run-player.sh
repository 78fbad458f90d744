#!/usr/bin/env bash
# Builds the tree and runs what can run today: see the README.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh"
build=${ORVEX_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja "$@"
cmake --build "$build"
if [ -x "$build/tools/player/orvex-player" ] && [ ! -d "$build/SampleBundle" ]; then
  echo "The player launcher is built, but no sample bundle is written yet ($build/SampleBundle); the tests can be run with tools/test.sh."
elif [ -x "$build/tools/player/orvex-player" ]; then
  out=${ORVEX_FRAMES_DIR:-$here/frames}
  "$build/tools/player/orvex-player" --bundle "$build/SampleBundle" --frames "$out" --frame-count 90 \
    --timeline "$here/tools/player/demo-timeline.txt"
  echo "frames written to $out"
else
  echo "The player launcher is not built yet; running the benchmark programs instead."
  found=0
  if [ -d "$build/bench" ]; then
    while IFS= read -r program; do
      found=1
      echo "== ${program#$build/}"
      "$program" --benchmark_min_time=0.05
    done < <(find "$build/bench" -type f -executable -name '*_bench' | sort)
  fi
  if [ "$found" -eq 0 ]; then
    echo "No benchmark programs were built (ORVEX_BENCH=OFF?). Run the tests with tools/test.sh."
  fi
fi
