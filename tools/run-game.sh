#!/usr/bin/env bash
# Builds the tree and the game bundle, then plays the game headless from a first start
# through the demo timeline and writes every tenth frame as a PNG file.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh"
build=${ORVEX_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja "$@"
cmake --build "$build" --target orvex-player orvex_game_bundle
out=${ORVEX_FRAMES_DIR:-$here/game-frames}
user=${ORVEX_GAME_USER_FOLDER:-$build/GameBundle-user}
mkdir -p "$out"
rm -f "$out"/frame-*.png   # no frames left over from a longer run
rm -rf "$user"             # a first start
"$build/tools/player/orvex-player" --bundle "$build/GameBundle" --user-folder "$user" --frames "$out" \
  --frame-count 600 --frame-step 10 --timeline "$here/tools/gamebundle/demo-timeline.txt"
echo "$(ls "$out" | grep -c '^frame-.*\.png$') frames written to $out"
