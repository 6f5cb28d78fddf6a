#!/usr/bin/env bash
# The live stage behind the main menu and the garage, under a private Xvfb with llvmpipe on two
# threads: the uncapped frame time of the menu and of the garage over the stage, and the CPU the
# menu takes while the stage drifts (drawn at the stage's low rate), once the stage has come to
# rest with nobody at the menu, and with reduced motion (nothing moves, nothing is drawn again).
# usage: [SCREEN=WxH] bench/menu_stage.sh [build-dir]   (screen default 1280x720)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/private_display.sh "${1:-build}"
SIZE=${SCREEN:-1280x720}
RUN=("$BIN" --data-dir "$DATA" --size "$SIZE" --set TermsShown=1 --set userConsent=1)

echo "== main menu over the stage, $SIZE, uncapped (--benchmark), 1000 frames =="
"${RUN[@]}" --scene Main_Menu --benchmark --frames 1000 2>&1 | grep "frame time" | sed 's/^/  /'

echo "== the garage over the stage, $SIZE, uncapped, 1000 frames (garage from frame 40) =="
printf '10 keydown Down\n11 keyup Down\n18 keydown Down\n19 keyup Down\n26 keydown Return\n27 keyup Return\n34 keydown Return\n35 keyup Return\n' > "$DATA/garage.txt"
"${RUN[@]}" --scene Main_Menu --input "$DATA/garage.txt" --benchmark --frames 1000 2>&1 | grep "frame time" | sed 's/^/  /'

# CPU of a menu left alone, over [from, from + 10 s] after the start.
idle() {
  local from=$1
  shift
  "${RUN[@]}" "$@" >/dev/null 2>&1 &
  local app=$! tck a b
  sleep "$from"
  tck=$(getconf CLK_TCK)
  a=$(awk '{print $14 + $15}' /proc/$app/stat)
  sleep 10
  b=$(awk '{print $14 + $15}' /proc/$app/stat)
  kill $app; wait $app 2>/dev/null || true
  awk -v a="$a" -v b="$b" -v t="$tck" 'BEGIN { printf "  %.1f %% of one core\n", (b - a) * 100 / t / 10 }'
}
echo "== CPU of the main menu over the drifting stage (drawn at its low rate), 3 s to 13 s after the start =="
idle 3 --set reducedMotion=0
echo "== CPU of the main menu left alone until the stage rests (15 s), 20 s to 30 s after the start =="
idle 20 --set reducedMotion=0
echo "== CPU of the main menu with reduced motion (the stage holds still), 3 s to 13 s =="
idle 3 --set reducedMotion=1
