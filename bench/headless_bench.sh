#!/usr/bin/env bash
# Whole-process headless figures of the real binary, beside the in-process benchmarks
# (BM_HeaviestLevelRide60s, BM_Race60sWithOpponent): 60 s of stunt level 12 on its proof ride,
# a 60-s race on level 10 with the opponent and the throttle held, and the start and load alone
# (the same command with one frame), so "less its start" can be read off. RUNS (default 5)
# runs each; min and median of the wall time.
# usage: bench/headless_bench.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build}/stuntline
[ -x "$BIN" ] || { echo "no binary at $BIN; build first" >&2; exit 1; }
RUNS=${RUNS:-5}
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
printf '1 keydown Up\n' > "$DATA/throttle.txt"
STUNT=(--scene Level1 --set "Selected Level=12" --set "Levels Unlocked=12" --input assets/levels/proofs/level_12.txt)
RACE=(--scene Level1 --set Mode=2 --set "Selected Level=10" --set Deficulti_Level=1 --input "$DATA/throttle.txt")

# Prints "min median" in milliseconds of RUNS runs of the command.
timed() {
  local times=()
  for _ in $(seq "$RUNS"); do
    rm -rf "$DATA/d" && mkdir "$DATA/d"
    local start=$(date +%s%N)
    "$BIN" --headless --data-dir "$DATA/d" "$@" >/dev/null 2>&1
    times+=($(( ($(date +%s%N) - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "min %d ms, median %d ms\n", a[1], a[int((NR+1)/2)]}'
}

echo "== stunt level 12, start and load (1 frame): $(timed "${STUNT[@]}" --frames 1)"
echo "== stunt level 12, 60 s (3600 frames of 1/60 s): $(timed "${STUNT[@]}" --frames 3600 --frame-time 0.016666666666666666)"
echo "== race on level 10, start and load (1 frame): $(timed "${RACE[@]}" --frames 1)"
echo "== race on level 10, 60 s with the opponent (3000 frames of 1/50 s): $(timed "${RACE[@]}" --frames 3000 --frame-time 0.02)"
