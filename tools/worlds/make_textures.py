#!/usr/bin/env python3
"""Writes the worlds' ground textures to assets/textures/ (standard library only).

Band textures (*_band.png) cover the lighter surface band of a Terrain: the top row is the
ground's top edge, the bottom row the band's lower edge, where a ragged fringe runs into the
body's colour. Body textures tile both ways at 4 m a repeat. Every texture wraps across x.
Run from anywhere: python3 tools/worlds/make_textures.py
(--check: change nothing, list the textures that differ from what the script makes, exit 1 if any).
"""
import math
import os
import sys

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, TOOLS)
import generated  # noqa: E402

OUT = generated.Output(os.path.join(TOOLS, "..", "assets", "textures"), "tools/worlds/make_textures.py",
                       shown_root="assets/textures")


def write_png(name, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        for x in range(w):
            r, g, b = pixel(x, y)
            rows += bytes((clamp(r), clamp(g), clamp(b), 255))
    OUT.write_png(name, w, h, rows)


def clamp(v):
    return max(0, min(255, int(round(v))))


def hexrgb(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))


def hash01(x, y, seed):
    n = (x * 374761393 + y * 668265263 + seed * 982451653) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, y, cell, w, h, seed):
    """Smooth noise on a lattice of `cell` pixels that wraps at w x h."""
    gx, gy = w // cell, max(1, h // cell)
    fx, fy = x / cell, y / cell
    x0, y0 = int(math.floor(fx)), int(math.floor(fy))
    tx, ty = fx - x0, fy - y0
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)

    def at(i, j):
        return hash01(i % gx, j % gy, seed)

    a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx
    b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx
    return a + (b - a) * ty


def fbm(x, y, w, h, seed, cells=(32, 16, 8, 4)):
    total, amp, norm = 0.0, 1.0, 0.0
    for i, c in enumerate(cells):
        total += amp * value_noise(x, y, c, w, h, seed + i * 17)
        norm += amp
        amp *= 0.55
    return total / norm


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def shade(c, k):
    return tuple(v * k for v in c)


def band(name, top, body, w=256, h=64, seed=1, blades=True, sparkle=False, fringe=0.62):
    """Surface band: `top` colour with grain, a ragged fringe into `body` near the bottom."""
    top, body = hexrgb(top), hexrgb(body)

    def px(x, y):
        v = y / (h - 1)
        # Where the fringe starts at this column: ragged, wrapping across x.
        edge = fringe + 0.22 * value_noise(x, 0, 8, w, 8, seed) + 0.12 * value_noise(x, 0, 3, w, 3, seed + 5)
        grain = 0.88 + 0.24 * fbm(x, y, w, h, seed + 2, (16, 8, 4, 2))
        c = shade(top, grain)
        if blades:
            # Thin upright streaks: grass blades or wind-cut crust.
            streak = hash01(x, 0, seed + 9)
            if streak > 0.55:
                c = shade(c, 0.9 + 0.25 * (streak - 0.55) * (1 - v))
        if sparkle and hash01(x, y, seed + 11) > 0.985:
            c = mix(c, (255, 255, 255), 0.8)
        # Lit top rim, darker underside of the band.
        if v < 0.08:
            c = mix(c, (255, 255, 255), 0.18 * (1 - v / 0.08))
        c = shade(c, 1.0 - 0.18 * v)
        if v > edge:
            t = min(1.0, (v - edge) / 0.06)
            b = shade(body, 0.8 + 0.25 * fbm(x, y, w, h, seed + 3, (8, 4, 2)))
            c = mix(c, b, t)
        elif v > edge - 0.05:
            c = shade(c, 0.82)  # the shadowed lip just above the fringe
        return c

    write_png(name, w, h, px)


def body_tex(name, base, w=128, h=128, seed=1, strata=0.0, pebbles=0.0, cracks=0.0):
    """Ground body: base colour with mottling, optional horizontal strata, pebbles and cracks."""
    base = hexrgb(base)

    def px(x, y):
        k = 0.82 + 0.3 * fbm(x, y, w, h, seed)
        if strata:
            s = math.sin((y + 6 * value_noise(x, y, 32, w, h, seed + 4)) / h * 2 * math.pi * 4)
            k *= 1 + strata * s
        c = shade(base, k)
        if pebbles:
            # Pebbles: small blobs on a jittered grid, lit from above.
            cell = 12
            cx, cy = x // cell, y // cell
            ox = hash01(cx % (w // cell), cy % (h // cell), seed + 6) * cell
            oy = hash01(cx % (w // cell), cy % (h // cell), seed + 7) * cell
            r = 1.5 + 2.5 * hash01(cx % (w // cell), cy % (h // cell), seed + 8)
            dx, dy = x - (cx * cell + ox), y - (cy * cell + oy)
            if dx * dx + dy * dy < r * r and hash01(cx, cy, seed + 10) < pebbles:
                c = shade(c, 1.25 if dy < 0 else 0.75)
        if cracks:
            # Thin fissures where two noise fields cross their middle: uneven, not outlined blobs.
            n = fbm(x, y, w, h, seed + 12, (32, 16, 8))
            if abs(n - 0.5) < 0.012 * cracks:
                c = shade(c, 0.78)
        return c

    write_png(name, w, h, px)


def wood(name, base, w=64, h=64, seed=1):
    """Planks and bark: lengthwise grain along x."""
    base = hexrgb(base)

    def px(x, y):
        g = value_noise(x, y * 6, 32, w, h * 6, seed)
        k = 0.8 + 0.35 * g + 0.08 * math.sin(y * 1.7 + 3 * g)
        if y % 16 == 0:
            k *= 0.7
        return shade(base, k)

    write_png(name, w, h, px)


def stripes(name, a, b, bands=6, w=16, h=64):
    """Marker-pole bands along v (a cylinder's height)."""
    a, b = hexrgb(a), hexrgb(b)
    write_png(name, w, h, lambda x, y: a if (y * bands // h) % 2 == 0 else b)


def ice(name, base, w=64, h=64, seed=1):
    """Clear ice: a pale gradient with diagonal glints and a few dark inner cracks."""
    base = hexrgb(base)

    def px(x, y):
        k = 0.9 + 0.15 * fbm(x, y, w, h, seed, (16, 8, 4))
        c = shade(base, k * (1.05 - 0.15 * y / h))
        if (x + y + int(6 * value_noise(x, y, 16, w, h, seed + 1))) % 23 < 2:
            c = mix(c, (255, 255, 255), 0.6)
        if abs(value_noise(x, y, 32, w, h, seed + 2) - 0.5) < 0.015:
            c = shade(c, 0.8)
        return c

    write_png(name, w, h, px)


def main():
    band("forest_grass_band.png", "#6FA24A", "#7A5A3A", seed=3)
    body_tex("forest_earth.png", "#7A5A3A", seed=4, strata=0.05, pebbles=0.45)
    # The crust is a thin hard layer: it keeps most of the band, and its fringe is short.
    band("desert_crust_band.png", "#EDCB86", "#C8914F", seed=5, blades=False, fringe=0.7)
    body_tex("desert_sand.png", "#C8914F", seed=6, strata=0.09, pebbles=0.2)
    band("snow_cap_band.png", "#F4F8FB", "#7D8A96", seed=7, blades=False, sparkle=True)
    body_tex("snow_rock.png", "#7D8A96", seed=8, strata=0.1, pebbles=0.35)
    body_tex("stone.png", "#9A9A94", w=64, h=64, seed=9, cracks=1.5)
    wood("wood.png", "#8A6238", seed=10)
    stripes("pole_stripes.png", "#D9362B", "#F4F4F0")
    ice("ice.png", "#BFE6F2", seed=12)
    OUT.finish()


if __name__ == "__main__":
    main()
