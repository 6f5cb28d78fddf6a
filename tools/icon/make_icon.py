#!/usr/bin/env python3
"""The game's icon: a rider in a wheelie on a ramp against the sky, on a rounded square.

    python3 tools/icon/make_icon.py           writes assets/icons/stuntline-{48,128,256}.png
    python3 tools/icon/make_icon.py --check   exits 1 when those files differ from what it makes

The window shows the 256-pixel picture (SDL_SetWindowIcon); the install puts all three into
the hicolor icon theme. Each size is drawn on its own with 4x4 samples a pixel, so small sizes
stay sharp instead of being scaled down.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
sys.path.insert(0, TOOLS)
import generated  # noqa: E402

ASSETS = os.path.join(os.path.dirname(TOOLS), "assets")
SIZES = (48, 128, 256)
SAMPLES = 4


def hexrgb(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))


SKY_TOP, SKY_LOW = hexrgb("#1f5fa8"), hexrgb("#9fd3f0")
SUN = hexrgb("#ffd166")
GROUND = hexrgb("#3b2a1d")
RAMP_EDGE = hexrgb("#f4a259")
TYRE, HUB = hexrgb("#151515"), hexrgb("#c9c9c9")
FRAME = hexrgb("#e63946")
RIDER, HELMET, VISOR = hexrgb("#263238"), hexrgb("#ffffff"), hexrgb("#1d3557")


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def inside_poly(px, py, pts):
    c = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


def in_rounded_square(x, y, r=0.19, m=0.02):
    lo, hi = m + r, 1 - m - r
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    return math.hypot(x - cx, y - cy) <= r


RAMP = [(0.0, 0.86), (0.30, 0.86), (1.0, 0.58), (1.0, 1.0), (0.0, 1.0)]
REAR, FRONT, WHEEL_R = (0.36, 0.735), (0.65, 0.53), 0.115


def colour_at(x, y):
    """The picture's colour at x, y (0..1, y down), or None outside the rounded square."""
    if not in_rounded_square(x, y):
        return None
    t = y
    c = tuple(SKY_TOP[i] + (SKY_LOW[i] - SKY_TOP[i]) * t for i in range(3))
    if math.hypot(x - 0.74, y - 0.26) < 0.13:
        c = SUN
    if inside_poly(x, y, RAMP):
        c = GROUND
        # the ramp's lit edge
        if seg_dist(x, y, 0.30, 0.86, 1.0, 0.58) < 0.018 or seg_dist(x, y, 0.0, 0.86, 0.30, 0.86) < 0.018:
            c = RAMP_EDGE
    # rider: body, arm, leg, helmet
    if seg_dist(x, y, 0.47, 0.43, 0.44, 0.58) < 0.045:
        c = RIDER
    if seg_dist(x, y, 0.47, 0.45, 0.60, 0.45) < 0.025:
        c = RIDER
    if seg_dist(x, y, 0.45, 0.57, 0.53, 0.64) < 0.03:
        c = RIDER
    # frame: swing arm, body, fork
    if seg_dist(x, y, REAR[0], REAR[1], 0.50, 0.60) < 0.03:
        c = FRAME
    if inside_poly(x, y, [(0.40, 0.62), (0.52, 0.50), (0.62, 0.47), (0.60, 0.57), (0.48, 0.66)]):
        c = FRAME
    if seg_dist(x, y, 0.61, 0.44, FRONT[0], FRONT[1]) < 0.02:
        c = HUB
    if math.hypot(x - 0.485, y - 0.355) < 0.062:
        c = HELMET
        if x > 0.50 and 0.33 < y < 0.375:
            c = VISOR
    for wx, wy in (REAR, FRONT):
        d = math.hypot(x - wx, y - wy)
        if d < WHEEL_R:
            c = TYRE if d > WHEEL_R * 0.62 else (HUB if d < WHEEL_R * 0.22 else c)
    return c


def render(size):
    rows = bytearray()
    n = SAMPLES * SAMPLES
    for py in range(size):
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                rows += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                rows += bytes(4)
    return rows


def main():
    out = generated.Output(ASSETS, "tools/icon/make_icon.py")
    for size in SIZES:
        out.write_png(f"icons/stuntline-{size}.png", size, size, render(size))
    out.finish()


if __name__ == "__main__":
    main()
