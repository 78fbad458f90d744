#!/bin/sh
# Writes the description of a large movie: 300 sprites of 10 frames with 12
# placements and an action each, over 20 bitmaps of one atlas.
set -e
out="$1"
{
  echo "movie large version=7"
  echo "texture atlas 256 256"
  for b in $(seq 1 20); do echo "bitmap $b piece$b flat=8x8:808080 texture=atlas"; done
  for s in $(seq 100 399); do
    echo "sprite $s sprite$s"
    echo "label start 1"
    for f in $(seq 1 10); do
      echo "frame name=f$f"
      for p in $(seq 1 12); do echo "place $p $p matrix=1,0,0,1,$p,$f name=part$p"; done
      echo "action setProperty targetName=part1 propertyName=alpha value=0.5"
    done
    echo "end"
  done
} > "$out"
