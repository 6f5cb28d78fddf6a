#!/usr/bin/env bash
# Uncapped frame time in a race (the two-racer race on a track, the player holding the
# throttle) at 1280x720 under a private Xvfb with llvmpipe on two threads.
# usage: bench/race_render_bench.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/private_display.sh "${1:-build}"
echo "200 keydown Up" > "$DATA/ride.txt"
for world in 0 1 2; do
  echo "== world $world: frame time, 1280x720, uncapped (--benchmark), 1500 frames =="
  "$BIN" --scene Level1 --data-dir "$DATA" --size 1280x720 --set Mode=1 --set Season_Level=$world \
    --input "$DATA/ride.txt" --benchmark --frames 1500 2>&1 | grep "frame time" | sed 's/^/  /'
done
