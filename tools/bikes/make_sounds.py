#!/usr/bin/env python3
"""Synthesises the bike's own sounds into assets/sounds/: the engine loop and the three
crash sounds. Deterministic (fixed seed), mono 16-bit 22050 Hz.
Run:  python3 tools/bikes/make_sounds.py
"""
import math
import os
import random
import struct
import wave

RATE = 22050


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32000)) for s in samples))


def engine():
    # A whole number of firing cycles so the loop joins without a click: 60 Hz, 1 s.
    n = RATE
    out = []
    for i in range(n):
        t = i / RATE
        ph = (60 * t) % 1.0
        pulse = math.exp(-ph * 9) * 0.8                      # one cylinder firing per cycle
        hum = 0.25 * math.sin(2 * math.pi * 120 * t) + 0.12 * math.sin(2 * math.pi * 180 * t)
        out.append(0.6 * (pulse - 0.1) + hum)
    return out


def hit(rng):
    n = int(RATE * 0.35)
    out, low = [], 0.0
    for i in range(n):
        env = math.exp(-i / (RATE * 0.06))
        low += (rng.uniform(-1, 1) - low) * 0.15             # a dull thump: low-passed noise
        out.append(env * (low * 2.2 + 0.5 * math.sin(2 * math.pi * 70 * i / RATE)))
    return out


def bones(rng):
    n = int(RATE * 0.4)
    out = [0.0] * n
    for k in range(7):                                      # a few sharp cracks
        start = int(RATE * (0.01 + 0.05 * k + rng.uniform(0, 0.02)))
        for j in range(int(RATE * 0.012)):
            if start + j < n:
                out[start + j] += rng.uniform(-1, 1) * math.exp(-j / (RATE * 0.002)) * 0.9
    return out


def ooh(rng):
    n = int(RATE * 1.2)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / 0.15) * math.exp(-max(0, t - 0.5) * 3)
        f0 = 160 * (1 - 0.15 * t)                            # a falling crowd "ooh"
        v = 0
        for voice in range(5):
            f = f0 * (1 + 0.03 * voice) + 3 * math.sin(2 * math.pi * (5 + voice) * t)
            v += math.sin(2 * math.pi * f * t + voice) + 0.4 * math.sin(2 * math.pi * 2 * f * t)
        out.append(env * v * 0.12 + rng.uniform(-0.02, 0.02) * env)
    return out


def main():
    rng = random.Random(7)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = os.path.join(root, "assets", "sounds")
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "bike_engine.wav"), engine())
    write(os.path.join(out, "bike_hit.wav"), hit(rng))
    write(os.path.join(out, "bike_bones.wav"), bones(rng))
    write(os.path.join(out, "bike_ooh.wav"), ooh(rng))


if __name__ == "__main__":
    main()
