#!/usr/bin/env bash
# Uncapped frame time of the garage (its preview scene: the showcase panel over the lit
# turntable) under a private Xvfb with llvmpipe on two threads, at 16:9 and 4:3, once with
# the picture standing still and once while a drag turns the bike every frame.
# usage: bench/garage_bench.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build}/stuntline
[ -x "$BIN" ] || { echo "no binary at $BIN; build first" >&2; exit 1; }
export LP_NUM_THREADS=2 ALSOFT_DRIVERS=null
DATA=$(mktemp -d)
N=$(( 500 + $$ % 100 ))
while [ -e /tmp/.X$N-lock ] || [ -e /tmp/.X11-unix/X$N ]; do N=$((N + 1)); done
Xvfb :$N -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
trap 'kill $XPID 2>/dev/null; wait $XPID 2>/dev/null; rm -rf "$DATA"' EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$N ] && break; sleep 0.05; done
export DISPLAY=:$N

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
