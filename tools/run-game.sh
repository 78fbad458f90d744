#!/usr/bin/env bash
# Builds the tree and the game bundle, then plays the game headless from a prepared saved
# state: the title, the hub and the first room, whose doors a drag slides open, then the
# picture book from the header's tab. Every tenth frame is written as a PNG file. Each run
# starts from a fresh user folder; the launcher clears the frames folder of an earlier run's.
# ORVEX_GAME_TIMELINE names a timeline of one's own, ORVEX_GAME_FRAME_COUNT how many frames it plays.
# ORVEX_PLAYER_OPTIONS adds options of the player (tools/player) to the run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/setup.sh"
build=${ORVEX_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja "$@"
# The sample bundle's writer too: the README's "Play your own scripts" uses it.
cmake --build "$build" --target orvex-player orvex_game_bundle orvex-analytics-collector orvex-samplebundle orvex-aot-compile
out=${ORVEX_FRAMES_DIR:-$here/game-frames}
user=${ORVEX_GAME_USER_FOLDER:-$build/GameBundle-user}
# The state's day and food times are read against this clock, in UTC.
export TZ=UTC
clock=1773144000   # 2026-03-10 12:00 UTC
rm -rf "$user"
mkdir -p "$user/Library/Preferences"
cp "$here/tools/gamebundle/demo-state.userdefaults" "$user/Library/Preferences/orvex.userdefaults"
# The game's page views go to a collector of our own on a free loopback port.
hits="$user/analytics-hits.txt"
"$build/tools/analytics-collector/orvex-analytics-collector" 0 > "$hits" &
collector=$!
trap 'kill "$collector"' EXIT
for _ in $(seq 50); do grep -q '^analytics collector: ' "$hits" && break; sleep 0.1; done
export ORVEX_ANALYTICS_COLLECTOR=$(sed -n 's/^analytics collector: //p' "$hits")
export ORVEX_ANALYTICS_STORE="$user/analytics.sqlite"
player="$build/tools/player/orvex-player"
# A fixed seed for the scripts' random numbers: every run shows the same frames.
"$player" --bundle "$build/GameBundle" --user-folder "$user" --frames "$out" --clock-start "$clock" --random-seed 1 \
  --frame-count "${ORVEX_GAME_FRAME_COUNT:-900}" --frame-step 10 --timeline "${ORVEX_GAME_TIMELINE:-$here/tools/gamebundle/demo-timeline.txt}" \
  ${ORVEX_PLAYER_OPTIONS:-}
echo "$(($(wc -l < "$hits") - 1)) page views collected (the game sends those it tracks after its start-up at its next start; they wait in $ORVEX_ANALYTICS_STORE)"
echo "$(ls "$out" | grep -c '^frame-.*\.png$') frames written to $out"
