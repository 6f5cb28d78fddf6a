#!/usr/bin/env python3
"""Screenshots of every front-end screen and dialog, reached with the keyboard as a player
would (so the focus ring shows). Needs an X display:
DISPLAY=:N python3 tools/frontend/screenshots.py [--scale PERCENT] OUTDIR [WxH ...]"""
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
GAME = os.path.join(ROOT, "build", "stuntline")

# name: (scene, settings, keys after the menu's loading screen)
SHOTS = {
    "consent": ("Consent", {}, []),
    "home": ("Main_Menu", {}, ["Down"]),
    "mode": ("Main_Menu", {}, ["Down", "Return"]),
    "mode_locked_notice": ("Main_Menu", {}, ["Down", "Return", "Right", "Return"]),
    "difficulty": ("Main_Menu", {"Levels Unlocked": 2}, ["Down", "Return", "Right", "Return"]),
    "world": ("Main_Menu", {"Levels Unlocked": 2}, ["Down", "Return", "Right", "Return", "Return"]),
    "race_levels": ("Main_Menu", {"Levels Unlocked": 3}, ["Down", "Return", "Right", "Right", "Return"]),
    "race_level_opponent": ("Main_Menu", {"Levels Unlocked": 3},
                            ["Down", "Return", "Right", "Right", "Return", "Right", "Return"]),
    "levels": ("Main_Menu", {"Levels Unlocked": 3}, ["Down", "Down", "Return"]),
    "garage": ("Main_Menu", {}, ["Down", "Down", "Return", "Return"]),
    "loading": ("Main_Menu", {}, ["Down", "Down", "Return", "Return", "click:select"]),
    "race_presentation": ("Main_Menu", {"Levels Unlocked": 2},
                          ["Down", "Return", "Right", "Return", "Return", "Return", "click:select"]),
    "settings": ("Main_Menu", {}, ["Down", "Down", "Down", "Return"]),
    "controls": ("Main_Menu", {}, ["Down", "Down", "Down", "Right", "Return"]),
    "rate_us": ("Main_Menu", {}, ["Down", "Down", "Down", "Down", "Return"]),
    "exit": ("Main_Menu", {}, ["Escape"]),
    "records": ("Main_Menu", {"Levels Unlocked": 3}, ["Down", "Down", "Return", "click:records"]),
    "theatre": ("Theatre", {}, ["Down"]),
    "ride_hud": ("Level1", {}, ["wait:150", "Right"]),
    "ride_pause": ("Level1", {}, ["wait:150", "Escape"]),
}


def menu_scale(w, h, pct):
    """Pixels a unit of the menu canvas: the plain fit times the UI scale, held to what a
    1024 x 620 layout leaves room for."""
    plain = math.exp2(0.5 * (math.log2(w / 1280) + math.log2(h / 720)))
    want = plain * pct / 100.0
    if pct <= 100:
        return want
    return max(plain, min(want, w / 1024.0, h / 620.0))


def shoot(out, size, name, scene, keys_set, keys, pct=100):
    with tempfile.TemporaryDirectory() as d:
        frame = 70 if scene == "Main_Menu" else 10
        lines = []
        w, h = (int(v) for v in size.split("x"))
        k_scale = menu_scale(w, h, pct)
        for k in keys:
            if k.startswith("wait:"):
                frame += int(k[5:])
                continue
            if k == "click:records":  # RECORDS hangs off the top right corner: (-134, -60) units
                x, y = int(w - 134 * k_scale), int(60 * k_scale)
                lines.append("%d mousedown 0 %d %d" % (frame + 10, x, y))
                lines.append("%d mouseup 0 %d %d" % (frame + 12, x, y))
                frame += 20
                continue
            if k == "click:select":  # the garage's select button: bottom centre + (200, 120) units
                x, y = int(w / 2 + 200 * k_scale), int(h - 120 * k_scale)
                lines.append("%d mousedown 0 %d %d" % (frame + 10, x, y))
                lines.append("%d mouseup 0 %d %d" % (frame + 12, x, y))
                frame += 20
                continue
            lines.append("%d keydown %s" % (frame, k))
            lines.append("%d keyup %s" % (frame + 1, k))
            frame += 8
        end = frame + {"loading": 3, "race_presentation": 60}.get(name, 20)
        with open(os.path.join(d, "in.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        args = [GAME, "--data-dir", d, "--scene", scene, "--size", size, "--input", os.path.join(d, "in.txt"),
                "--frames", str(end), "--screenshot", os.path.join(out, "%s_%s.png" % (name, size))]
        for k, v in dict(keys_set, **{"UI Scale": pct}).items():
            args += ["--set", "%s=%s" % (k, v)]
        subprocess.run(args, check=True, stderr=subprocess.DEVNULL)


def main(argv):
    pct = 100
    if argv[:1] == ["--scale"]:
        pct, argv = int(argv[1]), argv[2:]
    out = argv[0]
    sizes = argv[1:] or ["1280x720", "1024x768"]
    os.makedirs(out, exist_ok=True)
    for size in sizes:
        for name, (scene, st, keys) in SHOTS.items():
            shoot(out, size, name, scene, st, keys, pct)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
