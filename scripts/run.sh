#!/usr/bin/env bash
# Sets up, builds and starts the game. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTUNTLINE_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target stuntline
exec ./build/stuntline "$@"
