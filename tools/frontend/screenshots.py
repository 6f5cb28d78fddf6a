#!/usr/bin/env python3
"""Screenshots of every front-end screen and dialog, reached with the keyboard as a player
would (so the focus ring shows). Needs an X display: DISPLAY=:N python3 tools/frontend/screenshots.py OUTDIR [WxH ...]"""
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
}


def shoot(out, size, name, scene, keys_set, keys):
    with tempfile.TemporaryDirectory() as d:
        frame = 70 if scene == "Main_Menu" else 10
        lines = []
        w, h = (int(v) for v in size.split("x"))
        k_scale = math.exp2(0.5 * (math.log2(w / 1280) + math.log2(h / 720)))
        for k in keys:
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
        for k, v in keys_set.items():
            args += ["--set", "%s=%s" % (k, v)]
        subprocess.run(args, check=True, stderr=subprocess.DEVNULL)


def main(argv):
    out = argv[0]
    sizes = argv[1:] or ["1280x720", "1024x768"]
    os.makedirs(out, exist_ok=True)
    for size in sizes:
        for name, (scene, st, keys) in SHOTS.items():
            shoot(out, size, name, scene, st, keys)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
