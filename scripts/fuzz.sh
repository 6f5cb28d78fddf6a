#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, ASan and UBSan, and runs each on the shipped
# content as seeds. CI runs a fixed number of inputs each (a few seconds); by hand, run longer:
#   FUZZ_RUNS=-1 FUZZ_SECONDS=3600 bash scripts/fuzz.sh
# A finding stops the run with the input written to build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
REPLAY_RUNS=${FUZZ_RUNS:-20000}
SCENE_RUNS=${FUZZ_RUNS:-300}
LEVEL_RUNS=${FUZZ_RUNS:-3000}
SHARED_RUNS=${FUZZ_RUNS:-2000}
SECONDS_EACH=${FUZZ_SECONDS:-0}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTUNTLINE_FUZZ=ON -DSTUNTLINE_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target replay_reader_fuzz scene_reader_fuzz level_reader_fuzz \
  shared_level_fuzz

seeds=build-fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds/replay" "$seeds/scene" "$seeds/level" "$seeds/shared" build-fuzz/corpus/replay build-fuzz/corpus/scene \
  build-fuzz/corpus/level build-fuzz/corpus/shared build-fuzz/findings
cp assets/levels/proofs/*.slreplay "$seeds/replay/"
find assets/scenes assets/templates -name '*.json' -size -64k -exec cp {} "$seeds/scene/" \;
cp assets/levels/level_*.json "$seeds/level/"
# Shared levels: each shipped level with its proof script, as an export writes them.
python3 - "$seeds/shared" <<'PY'
import glob, json, os, sys
for f in sorted(glob.glob("assets/levels/level_*.json")):
    n = os.path.basename(f)[:-5]
    proof = "assets/levels/proofs/%s.txt" % n
    if os.path.isfile(proof):
        doc = {"format": "stuntline level", "version": 1, "name": n, "level": json.load(open(f)),
               "proof": open(proof).read()}
        json.dump(doc, open(os.path.join(sys.argv[1], n + ".stuntlevel"), "w"))
PY

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run() {
  local target=$1 runs=$2 corpus=$3
  local args=(-rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=20 -artifact_prefix=build-fuzz/findings/"$target"-
              -print_final_stats=1)
  if [ "$SECONDS_EACH" != 0 ]; then args+=(-max_total_time="$SECONDS_EACH"); fi
  echo "== fuzz $target ($runs runs, time limit ${SECONDS_EACH} s, 0 for none) =="
  local log=build-fuzz/$target.log status=0
  "build-fuzz/fuzz/$target" "${args[@]}" -runs="$runs" "build-fuzz/corpus/$corpus" "$seeds/$corpus" >"$log" 2>&1 ||
    status=$?
  grep -E '^(Done|stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|SUMMARY)|ERROR|runtime error' "$log" || true
  if [ "$status" != 0 ]; then
    echo "fuzz: $target found a fault (exit $status); the input is in build-fuzz/findings/, the log in $log"
  fi
  return "$status"
}
run replay_reader_fuzz "$REPLAY_RUNS" replay
run scene_reader_fuzz "$SCENE_RUNS" scene
run level_reader_fuzz "$LEVEL_RUNS" level
run shared_level_fuzz "$SHARED_RUNS" shared
