#!/usr/bin/env bash
# Peak resident memory (VmHWM) of the real binary while playing a level in a window under a
# private Xvfb, llvmpipe on two threads. Defaults to stunt level 12 of "Level1" driven by its
# proof input; SCENE, LEVEL, INPUT and FRAMES override.
# usage: bench/memory_play.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
LEVEL=${LEVEL:-12}
source bench/private_display.sh "${1:-build}"
"$BIN" --scene "${SCENE:-Level1}" --data-dir "$DATA" --set "Selected Level=$LEVEL" \
  --set "Levels Unlocked=$LEVEL" --input "${INPUT:-assets/levels/proofs/level_$LEVEL.txt}" \
  --frame-time 0.0166667 --frames "${FRAMES:-3000}" >/dev/null 2>&1 &
APP=$!
peak=0
# VmHWM is the kernel's own high-water mark; sample it until the process is gone.
while kill -0 $APP 2>/dev/null; do
  v=$(awk '/^VmHWM:/ {print $2}' /proc/$APP/status 2>/dev/null || true)
  [ -n "$v" ] && [ "$v" -gt "$peak" ] && peak=$v
  sleep 0.1
done
wait $APP || { echo "stuntline exited with an error" >&2; exit 1; }
awk -v k="$peak" 'BEGIN { printf "peak resident (VmHWM): %.1f MB\n", k / 1024 }'
