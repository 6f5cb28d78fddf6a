#!/usr/bin/env bash
# Whole-process rendering figures for a scene under a private Xvfb, with llvmpipe on two threads:
# frame time (uncapped), start to first presented frame, CPU while the picture is still. The
# scene is the Showcase unless SCENE names another (SCENE=WorldPreview_snow bench/render_bench.sh).
# usage: bench/render_bench.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/private_display.sh "${1:-build}"
RUN=("$BIN" --scene "${SCENE:-Showcase}" --data-dir "$DATA" --size 1280x720)

echo "== frame time, 1280x720, uncapped (--benchmark), 1000 frames =="
"${RUN[@]}" --benchmark --frames 1000 2>&1 | grep "frame time" | sed 's/^/  /'

echo "== start to first presented frame (5 runs; from launch as seen outside, and as the process logs it) =="
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  "${RUN[@]}" --frames 2 2>&1 | while read -r line; do
    case $line in
      *"first frame presented"*)
        echo "  $(( ($(date +%s%N) - start) / 1000000 )) ms from launch; logged: ${line#*presented }";;
    esac
  done
done

echo "== pacing: 180 frames without --benchmark (60-fps cap) =="
start=$(date +%s%N)
"${RUN[@]}" --frames 180 >/dev/null 2>&1
awk -v ns=$(( $(date +%s%N) - start )) 'BEGIN { printf "  %.1f frames a second (start-up included)\n", 180 / (ns / 1e9) }'

echo "== CPU while the picture stands still, 10 s (after 4 s for the start-up spark burst) =="
"${RUN[@]}" >/dev/null 2>&1 &
APP=$!
sleep 4
TCK=$(getconf CLK_TCK)
a=$(awk '{print $14 + $15}' /proc/$APP/stat)
sleep 10
b=$(awk '{print $14 + $15}' /proc/$APP/stat)
kill $APP; wait $APP 2>/dev/null || true
awk -v a="$a" -v b="$b" -v t="$TCK" 'BEGIN { printf "  %.1f %% of one core\n", (b - a) * 100 / t / 10 }'
