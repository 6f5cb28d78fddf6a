#!/usr/bin/env bash
# Tries the README on a new machine: makes a minimal Debian 12 root (debootstrap
# --variant=minbase), clones this checkout's committed HEAD into it and runs the README's two
# commands there in a chroot, printing how long each step took. Needs root; not part of CI.
#
#   sudo bash scripts/fresh-check.sh [ROOT]
#
# ROOT is the folder to build the root in (default: a new one under the temp folder); it is
# removed afterwards unless KEEP_ROOT=1. MIRROR overrides the Debian mirror (default: the
# first one this machine's apt uses, else deb.debian.org).
#
# The first command (scripts/run.sh) starts the game: it gets a bounded run of frames, in a
# window on an Xvfb of this machine when there is one (the root's own packages then draw it),
# headless otherwise. The second (scripts/test.sh) runs with no display: its window tests
# start their own Xvfb inside the root.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-check: run as root (debootstrap and chroot need it)" >&2
  exit 2
fi

mirror_from_apt() {
  local uri
  uri=$(grep -hsE '^(URIs:|deb )' /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources |
    grep -oE 'https?://[^ ]*/debian/?( |$)' | head -n 1 | tr -d ' ')
  echo "${uri:-http://deb.debian.org/debian}"
}
MIRROR=${MIRROR:-$(mirror_from_apt)}

if ! command -v debootstrap >/dev/null; then
  echo "fresh-check: installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

root=${1:-$(mktemp -d "${TMPDIR:-/tmp}/stuntline-fresh-XXXXXX")}
root=$(realpath "$root")
mkdir -p "$root"
xvfb_pid=""
report=()

cleanup() {
  set +e
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  for m in dev/shm dev/pts dev sys proc tmp/.X11-unix; do
    mountpoint -q "$root/$m" && umount -l "$root/$m"
  done
  if [ "${KEEP_ROOT:-0}" != 1 ]; then
    # Only a root with nothing mounted in it is removed.
    if ! grep -q " $root/" /proc/mounts; then rm -rf --one-file-system "$root"; fi
  else
    echo "fresh-check: the root stays at $root"
  fi
}
trap cleanup EXIT

# Runs a step and records its wall time.
step() {
  local name=$1
  shift
  local t0=$SECONDS
  echo "== fresh-check: $name =="
  if ! "$@"; then
    report+=("$(printf '%-44s %5d s  FAILED' "$name" $((SECONDS - t0)))")
    echo "== fresh-check: failed =="
    printf '%s\n' "${report[@]}"
    exit 1
  fi
  report+=("$(printf '%-44s %5d s' "$name" $((SECONDS - t0)))")
}

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

make_root() {
  debootstrap --variant=minbase bookworm "$root" "$MIRROR"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  mount --bind /dev "$root/dev"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  mount -t tmpfs tmpfs "$root/dev/shm"
}

clone_checkout() {
  # The host's git: a minimal root has none, and the clone is what a new user starts from.
  git clone --quiet "$checkout" "$root/root/stuntline"
  echo "cloned $(git -C "$root/root/stuntline" log -1 --format='%h %s')"
}

first_command() {
  local args=(--frames 300)
  if command -v Xvfb >/dev/null; then
    local numfile="$root/xvfb-display"
    : >"$numfile"
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$numfile" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$numfile" ] && break; sleep 0.1; done
    local display
    display=$(tr -d '[:space:]' <"$numfile")
    [ -n "$display" ] || { echo "fresh-check: Xvfb did not start" >&2; return 1; }
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    args+=(--screenshot /root/first-start.png)
    in_root DISPLAY=":$display" bash -c "cd /root/stuntline && bash scripts/run.sh ${args[*]}"
    test -s "$root/root/first-start.png"
    echo "the game drew its first start in a window: first-start.png"
    # The tests bring their own X server inside the root.
    umount "$root/tmp/.X11-unix"
    kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  else
    echo "(no Xvfb on this machine: the game runs headless)"
    in_root bash -c "cd /root/stuntline && bash scripts/run.sh --headless ${args[*]}"
  fi
}

second_command() {
  in_root bash -c "cd /root/stuntline && bash scripts/test.sh"
}

total0=$SECONDS
step "debootstrap --variant=minbase bookworm" make_root
step "clone the checkout" clone_checkout
step "bash scripts/run.sh (set-up, build, start)" first_command
step "bash scripts/test.sh (set-up, both suites)" second_command
report+=("$(printf '%-44s %5d s' "total" $((SECONDS - total0)))")

echo "== fresh-check: passed =="
printf '%s\n' "${report[@]}"
