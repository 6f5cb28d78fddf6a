#!/usr/bin/env bash
# Installs the Debian 12 packages a profile needs; does nothing when all are present.
#   bash scripts/setup.sh run    building and playing the game (scripts/run.sh)
#   bash scripts/setup.sh test   that, plus the tests, benchmarks and format checks (scripts/test.sh)
# With no profile it sets up for `test`, which is everything.
# One package per line, each under the profile that needs it.
set -euo pipefail

profile=${1:-test}

RUN_PACKAGES=(
  # compiler and build tools
  build-essential
  cmake
  ninja-build
  pkg-config
  # libraries the game links
  libbullet-dev
  libsdl2-dev
  libsdl2-ttf-dev
  libopenal-dev
  libsqlite3-dev
  nlohmann-json3-dev
  libtweeny-dev
  libstb-dev
  libcurl4-openssl-dev
  libimgui-dev
  libgl-dev
  libopengl-dev
  libx11-dev
  # at run time: the GL drivers (llvmpipe where there is no GPU) and the UI font
  libgl1-mesa-dri
  libglx-mesa0
  fonts-dejavu-core
)

TEST_PACKAGES=(
  # test and benchmark libraries
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  # format check (git ls-files lists what it checks)
  clang-format
  git
  # the generators' checks
  python3
  # tests of the real window: an X server of their own, X input, a second window (xev)
  xvfb
  xdotool
  x11-utils
  # fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang
  libclang-rt-14-dev
  # instruction counts of a ride (bench/instructions_bench.sh), steady on a loaded machine
  valgrind
)

case "$profile" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  test) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "setup: unknown profile \"$profile\" (run or test)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
