#!/usr/bin/env bash
# Peak resident memory (VmHWM) of the real binary while playing a level in a window under a
# private Xvfb, llvmpipe on two threads. Defaults to stunt level 12 of "Level1" driven by its
# proof input; SCENE, LEVEL, INPUT and FRAMES override.
# usage: bench/memory_play.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build}/stuntline
[ -x "$BIN" ] || { echo "no binary at $BIN; build first" >&2; exit 1; }
export LP_NUM_THREADS=2 ALSOFT_DRIVERS=null
LEVEL=${LEVEL:-12}
DATA=$(mktemp -d)
N=$(( 500 + $$ % 100 ))
while [ -e /tmp/.X$N-lock ] || [ -e /tmp/.X11-unix/X$N ]; do N=$((N + 1)); done
Xvfb :$N -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
trap 'kill $XPID 2>/dev/null; wait $XPID 2>/dev/null; rm -rf "$DATA"' EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$N ] && break; sleep 0.05; done
export DISPLAY=:$N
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
