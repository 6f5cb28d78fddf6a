#!/usr/bin/env bash
# Instructions executed (valgrind's callgrind) by the real binary, headless: 60 s of stunt level
# 12 on its proof ride and a 60-s race on level 10 with the opponent, as bench/headless_bench.sh
# runs them. A count does not move with the machine's load the way wall time does, so two builds
# can be compared on a shared machine; it takes about a minute a run.
# usage: bench/instructions_bench.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build}/stuntline
[ -x "$BIN" ] || { echo "no binary at $BIN; build first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed (scripts/setup.sh)" >&2; exit 1; }
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
printf '1 keydown Up\n' > "$DATA/throttle.txt"

count() {
  rm -rf "$DATA/d" && mkdir "$DATA/d"
  valgrind --tool=callgrind --callgrind-out-file="$DATA/out" "$BIN" --headless --data-dir "$DATA/d" "$@" 2>&1 |
    awk '/Collected :/ {printf "%.3f G instructions\n", $NF / 1e9}'
}

echo "== stunt level 12, 60 s: $(count --scene Level1 --set "Selected Level=12" --set "Levels Unlocked=12" \
  --input assets/levels/proofs/level_12.txt --frames 3600 --frame-time 0.016666666666666666)"
echo "== race on level 10, 60 s with the opponent: $(count --scene Level1 --set Mode=2 --set "Selected Level=10" \
  --set Deficulti_Level=1 --input "$DATA/throttle.txt" --frames 3000 --frame-time 0.02)"
