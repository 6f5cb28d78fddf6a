#!/usr/bin/env bash
# Front-end figures under a private Xvfb, llvmpipe on two threads: start to the usable main
# menu on a second start (consent already answered), CPU while the menu stands idle, and the
# menu's uncapped frame time.
# usage: bench/frontend_bench.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/private_display.sh "${1:-build}"
RUN=("$BIN" --data-dir "$DATA" --size 1280x720)

# The first start: the consent panel, answered (as the button does: both keys stored).
"${RUN[@]}" --set TermsShown=1 --set userConsent=1 --frames 2 >/dev/null 2>&1

echo "== second start to the usable main menu (loading cover gone), 5 runs =="
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  # 40 frames (two thirds of a second) reach past the cover; the line is timed as it arrives.
  "${RUN[@]}" --frames 40 2>&1 | while read -r line; do
    case $line in
      *"main menu: ready"*) echo "  $(( ($(date +%s%N) - start) / 1000000 )) ms from launch";;
    esac
  done
done

echo "== CPU while the main menu stands idle, 10 s (after 3 s) =="
"${RUN[@]}" >/dev/null 2>&1 &
APP=$!
sleep 3
TCK=$(getconf CLK_TCK)
a=$(awk '{print $14 + $15}' /proc/$APP/stat)
sleep 10
b=$(awk '{print $14 + $15}' /proc/$APP/stat)
kill $APP; wait $APP 2>/dev/null || true
awk -v a="$a" -v b="$b" -v t="$TCK" 'BEGIN { printf "  %.1f %% of one core\n", (b - a) * 100 / t / 10 }'

echo "== main menu frame time, uncapped (--benchmark), 1000 frames =="
"${RUN[@]}" --scene Main_Menu --benchmark --frames 1000 2>&1 | grep "frame time" | sed 's/^/  /'

echo "== the garage open in the main menu, uncapped (--benchmark), 1000 frames (garage from frame 40) =="
printf '10 keydown Down\n11 keyup Down\n18 keydown Down\n19 keyup Down\n26 keydown Return\n27 keyup Return\n34 keydown Return\n35 keyup Return\n' > "$DATA/garage.txt"
"${RUN[@]}" --scene Main_Menu --input "$DATA/garage.txt" --benchmark --frames 1000 --dump "$DATA/garage.json" 2>&1 \
  | grep "frame time" | sed 's/^/  /'
grep -q '"path": "Garage/Showcase", "active": true' "$DATA/garage.json" 2>/dev/null || \
  python3 -c "import json,sys; d=json.load(open('$DATA/garage.json')); print('  garage open at the end:', any(o['path']=='Garage/Showcase/Hud/Panel' and o.get('active',True) for o in d['objects']))"
