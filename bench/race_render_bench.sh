#!/usr/bin/env bash
# Uncapped frame time in a race (the two-racer race on a track, the player holding the
# throttle) at 1280x720 under a private Xvfb with llvmpipe on two threads.
# usage: bench/race_render_bench.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build}/stuntline
[ -x "$BIN" ] || { echo "no binary at $BIN; build first" >&2; exit 1; }
export LP_NUM_THREADS=2 ALSOFT_DRIVERS=null
DATA=$(mktemp -d)
N=$(( 500 + $$ % 100 ))
while [ -e /tmp/.X$N-lock ] || [ -e /tmp/.X11-unix/X$N ]; do N=$((N + 1)); done
Xvfb :$N -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
trap 'kill $XPID 2>/dev/null; wait $XPID 2>/dev/null; rm -rf "$DATA"' EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$N ] && break; sleep 0.05; done
export DISPLAY=:$N
echo "200 keydown Up" > "$DATA/ride.txt"
for world in 0 1 2; do
  echo "== world $world: frame time, 1280x720, uncapped (--benchmark), 1500 frames =="
  "$BIN" --scene Level1 --data-dir "$DATA" --size 1280x720 --set Mode=1 --set Season_Level=$world \
    --input "$DATA/ride.txt" --benchmark --frames 1500 2>&1 | grep "frame time" | sed 's/^/  /'
done
