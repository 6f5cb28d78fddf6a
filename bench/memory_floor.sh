#!/usr/bin/env bash
# Play memory against its floor, in one run on one machine: the floor is a bare SDL window with
# a GL 3.3 context and an OpenAL context drawing empty frames (bench/floor_window.cpp); play is
# the real binary in stunt level 12 on its proof ride and in a race on level 10, in the same
# private Xvfb with llvmpipe on two threads. Prints each peak resident size (VmHWM) and play as
# floor + X. RUNS (default 3) runs of each, the median printed; FRAMES (default 3000) frames a play run.
# usage: bench/memory_floor.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
FLOOR=$BUILD/bench/stuntline_floor
[ -x "$FLOOR" ] || { echo "no floor program at $FLOOR; build first" >&2; exit 1; }
source bench/private_display.sh "$BUILD"
RUNS=${RUNS:-3}
FRAMES=${FRAMES:-3000}
printf '1 keydown Up\n' > "$DATA/throttle.txt"

# Peak resident memory of one run of the command, in kB.
peak() {
  "$@" >/dev/null 2>&1 &
  local app=$! top=0 v
  while kill -0 $app 2>/dev/null; do
    v=$(awk '/^VmHWM:/ {print $2}' /proc/$app/status 2>/dev/null || true)
    [ -n "$v" ] && [ "$v" -gt "$top" ] && top=$v
    sleep 0.05
  done
  wait $app || { echo "failed: $*" >&2; exit 1; }
  echo "$top"
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
runs() {
  local r=()
  for _ in $(seq "$RUNS"); do
    rm -rf "$DATA/d" && mkdir "$DATA/d"
    r+=("$(peak "$@")")
  done
  median "${r[@]}"
}

floor=$(runs "$FLOOR" 600)
stunt=$(runs "$BIN" --scene Level1 --data-dir "$DATA/d" --size 1280x720 --set "Selected Level=12" \
  --set "Levels Unlocked=12" --input assets/levels/proofs/level_12.txt --frame-time 0.016666666666666666 --frames "$FRAMES")
race=$(runs "$BIN" --scene Level1 --data-dir "$DATA/d" --size 1280x720 --set Mode=2 --set "Selected Level=10" \
  --set Deficulti_Level=1 --input "$DATA/throttle.txt" --frame-time 0.02 --frames "$FRAMES")
awk -v f="$floor" -v s="$stunt" -v r="$race" 'BEGIN {
  printf "floor (SDL + GL 3.3 + OpenAL): %.1f MB\n", f / 1024
  printf "stunt level 12: %.1f MB = floor + %.1f MB\n", s / 1024, (s - f) / 1024
  printf "race, level 10: %.1f MB = floor + %.1f MB\n", r / 1024, (r - f) / 1024
}'
