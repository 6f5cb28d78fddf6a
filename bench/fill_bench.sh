#!/usr/bin/env bash
# Fill: how many pixels a frame rasterizes and how many it shades, against the window's size,
# with the uncapped frame time beside it. llvmpipe's ps-invocations count every rasterized
# pixel, also those its depth test rejects before shading; samples-passed counts those that
# pass it and are shaded (drawing front to back lowers this one). Neither depends on the
# machine's load the way frame time does.
# Stunt level 12 on its proof ride (at an exact 1/60 s a frame, so it reaches the finish), and
# with RACES=1 also the two-racer race in each world with the throttle held (at 1/60 s a frame
# too, so two builds ride the same frames).
# usage: bench/fill_bench.sh [build-dir]   (default: build; FRAMES=N shortens the stunt ride)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/private_display.sh "${1:-build}"
HUD=$DATA/hud
PIXELS=$((1280 * 720))

# Runs the game with the counter dumped a frame at a time; prints its figures.
fill() {
  rm -rf "$HUD" "$DATA/d" && mkdir -p "$HUD" "$DATA/d"
  GALLIUM_HUD=ps-invocations,samples-passed GALLIUM_HUD_PERIOD=0 GALLIUM_HUD_DUMP_DIR="$HUD" \
    "$BIN" --scene Level1 --data-dir "$DATA/d" --size 1280x720 --benchmark "$@" 2>&1 |
    grep -E "frame time|timed run" | sed 's/^/  /'
  # The first frames compile shaders and upload meshes, as in the frame-time figures.
  for counter in ps_invocations:rasterized samples_passed:shaded; do
    tail -n +11 "$HUD/${counter%%:*}" | sort -n | awk -v px=$PIXELS -v what="${counter#*:}" '{ v[NR] = $1; s += $1 }
      END { printf "  %s pixels a frame: mean %.2f, p95 %.2f, max %.2f screens (%d frames)\n",
        what, s / NR / px, v[int(NR * 0.95)] / px, v[NR] / px, NR }'
  done
}

echo "== stunt level 12, proof ride, 1280x720, uncapped =="
fill --set "Selected Level=12" --set "Levels Unlocked=12" --input assets/levels/proofs/level_12.txt \
  --frame-time 0.016666666666666666 --frames "${FRAMES:-4000}"
if [ "${RACES:-0}" = 1 ]; then
  echo "200 keydown Up" > "$DATA/ride.txt"
  for world in 0 1 2; do
    echo "== race, world $world, 1280x720, uncapped, 1500 frames =="
    fill --set Mode=1 --set Season_Level=$world --input "$DATA/ride.txt" --frame-time 0.016666666666666666 --frames 1500
  done
fi
