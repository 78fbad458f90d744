#!/usr/bin/env bash
# Plays the game's demo as tools/run-game.sh does and prints its peak resident memory and what
# held it then: the libraries (Mesa and LLVM, the managed runtime, the player), the engine's heap
# by allocator, the managed collector's heap and the C library's other blocks, and the engine
# heap's own peak.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
ORVEX_PLAYER_OPTIONS="--memory-report ${ORVEX_PLAYER_OPTIONS:-}" exec "$here/tools/run-game.sh" "$@"
