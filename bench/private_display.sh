# Sourced by the whole-process benchmarks: checks the binary (BIN), makes a scratch data folder
# (DATA) and starts a private Xvfb (DISPLAY) with llvmpipe on two threads; all go away on exit.
# usage: [SCREEN=WxH] source bench/private_display.sh BUILD_DIR   (screen default 1280x720)
BIN=$1/stuntline
[ -x "$BIN" ] || { echo "no binary at $BIN; build first" >&2; exit 1; }
export LP_NUM_THREADS=2 ALSOFT_DRIVERS=null
DATA=$(mktemp -d)
N=$(( 500 + $$ % 100 ))
while [ -e /tmp/.X$N-lock ] || [ -e /tmp/.X11-unix/X$N ]; do N=$((N + 1)); done
Xvfb :$N -screen 0 "${SCREEN:-1280x720}x24" -nolisten tcp >/dev/null 2>&1 &
XPID=$!
trap 'kill $XPID 2>/dev/null; wait $XPID 2>/dev/null; rm -rf "$DATA"' EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$N ] && break; sleep 0.05; done
export DISPLAY=:$N
