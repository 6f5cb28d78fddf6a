#!/usr/bin/env python3
"""Writes the demo textures as PNG with the standard library only (run from this folder)."""
import math
import struct
import zlib


def write_png(name, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            r, g, b, a = pixel(x, y)
            rows += bytes((r, g, b, a))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(png)


def noise(x, y, seed):
    n = (x * 374761393 + y * 668265263 + seed * 982451653) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return (n & 0xFF) / 255.0


def grass(x, y):
    # Two-tone tiles with a little grain, so distance and motion read on the ground.
    tile = ((x // 32) + (y // 32)) % 2
    base = (92, 150, 70) if tile else (80, 135, 62)
    k = 0.9 + 0.2 * noise(x, y, 1)
    return tuple(min(255, int(c * k)) for c in base) + (255,)


def crate(x, y):
    edge = x < 6 or y < 6 or x > 57 or y > 57
    diag = abs(x - y) < 4 or abs(x + y - 63) < 4
    plank = (y // 13) % 2
    if edge or diag:
        c = (120, 78, 40)
    else:
        c = (176, 124, 70) if plank else (164, 114, 62)
    k = 0.92 + 0.16 * noise(x // 2, y, 2)
    return tuple(min(255, int(v * k)) for v in c) + (255,)


def hazard(x, y):
    stripe = ((x + y) // 16) % 2
    return (235, 190, 30, 255) if stripe else (40, 40, 44, 255)



write_png("grass.png", 64, 64, grass)
write_png("crate.png", 64, 64, crate)
write_png("hazard.png", 64, 64, hazard)
