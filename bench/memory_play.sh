#!/usr/bin/env bash
# Peak resident memory (VmHWM) of the real binary while playing a level in a window under a
# private Xvfb, llvmpipe on two threads. Defaults to stunt level 12 of "Level1" driven by its
# proof input; SCENE, LEVEL, INPUT and FRAMES override (FRAMES=18000 with a longer INPUT for a
# five-minute ride).
# usage: bench/memory_play.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
LEVEL=${LEVEL:-12}
source bench/private_display.sh "${1:-build}"
"$BIN" --scene "${SCENE:-Level1}" --data-dir "$DATA" --set "Selected Level=$LEVEL" \
  --set "Levels Unlocked=$LEVEL" --input "${INPUT:-assets/levels/proofs/level_$LEVEL.txt}" \
  --frame-time 0.016666666666666666 --frames "${FRAMES:-3000}" >/dev/null 2>&1 &
APP=$!
peak=0 settled=0 later=0 n=0
# VmHWM is the kernel's own high-water mark; sample it until the process is gone. VmRSS ten
# seconds or so in (start-up done) against the highest VmRSS after that tells whether a ride grows.
while kill -0 $APP 2>/dev/null; do
  read -r v r < <(awk '/^VmHWM:/ {h=$2} /^VmRSS:/ {r=$2} END {print h, r}' /proc/$APP/status 2>/dev/null || true)
  [ -n "${v:-}" ] && [ "$v" -gt "$peak" ] && peak=$v
  n=$((n + 1))
  [ -n "${r:-}" ] && [ $n -eq 100 ] && settled=$r
  [ -n "${r:-}" ] && [ $n -gt 100 ] && [ "$r" -gt "$later" ] && later=$r
  sleep 0.1
done
wait $APP || { echo "stuntline exited with an error" >&2; exit 1; }
awk -v k="$peak" 'BEGIN { printf "peak resident (VmHWM): %.1f MB\n", k / 1024 }'
[ "$settled" -gt 0 ] &&
  awk -v a="$settled" -v b="$later" 'BEGIN { printf "resident 10 s in: %.1f MB, highest after: %.1f MB\n", a / 1024, b / 1024 }'
true
