#!/usr/bin/env bash
# The level editor on a 2 km level in the real binary, under a private Xvfb with llvmpipe on two
# threads at 1280x720: the uncapped frame time while a point is dragged with the whole track in
# view, and the test ride's start and the way back (headless, in the benchmark program).
# usage: bench/editor_bench.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
B=${1:-build}
source bench/private_display.sh "$B"
mkdir -p "$DATA/levels/drafts"

echo "== test-ride start and back, 2 km level (headless, 10 runs each) =="
STUNTLINE_EDITOR_DRAFT="$DATA/levels/drafts/autosave.json" "$B/bench/stuntline_bench" \
  --benchmark_filter='BM_Editor(TestRideStart|BackFromTestRide|Frame)2km' 2>/dev/null | grep BM_ | sed 's/^/  /'

# The 2 km draft is offered back as the editor opens: Enter takes it, the wheel shows it all,
# then a point added in the middle of the view is dragged up and down for the rest of the run.
{
  echo "5 keydown Return"
  echo "6 keyup Return"
  echo "8 wheel -20"
  echo "9 keydown 2"
  echo "10 keyup 2"
  echo "12 mousedown 0 640 500"
  for f in $(seq 14 4 990); do echo "$f mousemove 640 $(( 420 + (f / 4) % 80 ))"; done
  echo "995 mouseup 0 640 420"
} > "$DATA/drag.txt"
echo "== editor frame time, 2 km level in view, a point dragged, uncapped (--benchmark), 1000 frames =="
"$BIN" --data-dir "$DATA" --size 1280x720 --set TermsShown=1 --set userConsent=1 --scene Editor \
  --input "$DATA/drag.txt" --benchmark --frames 1000 2>&1 | grep -E "frame time|editor: ready" | sed 's/^/  /'
