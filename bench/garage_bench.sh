#!/usr/bin/env bash
# Uncapped frame time of the garage (its preview scene: the showcase panel over the lit
# turntable) under a private Xvfb with llvmpipe on two threads, at 16:9 and 4:3, once with
# the picture standing still and once while a drag turns the bike every frame.
# usage: bench/garage_bench.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
SCREEN=1280x1024 source bench/private_display.sh "${1:-build}"

# A drag across the turntable that never lets go: the bike turns a little every frame.
{
  echo "5 mousedown 0 300 400"
  for f in $(seq 6 1005); do echo "$f mousemove $(( 300 + (f * 3) % 700 )) 400"; done
} > "$DATA/drag.txt"

for size in 1280x720 1024x768; do
  echo "== $size, uncapped (--benchmark), 1000 frames, still picture =="
  "$BIN" --scene GaragePreview --data-dir "$DATA" --size $size --benchmark --frames 1000 2>&1 \
    | grep "frame time" | sed 's/^/  /'
  echo "== $size, uncapped (--benchmark), 1000 frames, dragging the bike round =="
  "$BIN" --scene GaragePreview --data-dir "$DATA" --size $size --benchmark --frames 1000 \
    --input "$DATA/drag.txt" 2>&1 | grep "frame time" | sed 's/^/  /'
done
