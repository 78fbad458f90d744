#!/bin/sh
# Writes the description of a character of one atlas: 12 frames of 40 parts that
# move a little from frame to frame.
set -e
out="$1"
{
  echo "movie character version=7"
  echo "texture atlas 128 128"
  for b in $(seq 1 8); do echo "bitmap $b piece$b flat=6x6:$(printf '%02x' $((b * 30)))8080 texture=atlas"; done
  echo "sprite 100 walk"
  for f in $(seq 1 12); do
    echo "frame name=f$f"
    for p in $(seq 1 40); do
      echo "place $(( (p % 8) + 1 )) $p matrix=1,0,0,1,$(( (p % 10) * 7 + f )),$(( (p / 10) * 7 + (f % 3) )) name=part$p"
    done
  done
  echo "end"
} > "$out"
