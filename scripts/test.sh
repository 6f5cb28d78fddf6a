#!/usr/bin/env bash
# Builds and runs the whole suite twice: optimised, then with ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
JOBS=$(nproc)

echo "== formatting =="
bash scripts/check-format.sh
echo "== component lists =="
bash scripts/check-components.sh

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  # Tests that open a window start their own Xvfb; nothing else needs a display. A suite
  # that finds no test fails rather than passing on nothing.
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$JOBS" --timeout 600)
}

echo "== optimised build =="
# The tests are asked for: scripts/run.sh leaves them off in the same build folder.
run_suite build -DCMAKE_BUILD_TYPE=Release -DSTUNTLINE_TESTS=ON
echo "== sanitizer build (address, undefined) =="
# The runtime's guess at the size of a thread-local block the GL driver allocates reads a
# garbage header when the block lands 16 bytes into a page, and the leak check then crashes
# scanning it (seen now and then under load). Those blocks are still reached through the
# thread's own TLS, so not tracking them hides no leak.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DSTUNTLINE_SANITIZE=ON -DSTUNTLINE_TESTS=ON
echo "== fuzz targets (a fixed number of inputs each) =="
bash scripts/fuzz.sh
