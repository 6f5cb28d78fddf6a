#!/usr/bin/env python3
"""Writes the demo's looping hum as a 16-bit mono WAV (run from this folder)."""
import math
import struct
import wave

RATE = 22050
SECONDS = 2.0
n = int(RATE * SECONDS)
frames = bytearray()
for i in range(n):
    t = i / RATE
    # Whole numbers of cycles in two seconds, so the loop has no click.
    v = 0.35 * math.sin(2 * math.pi * 110 * t) + 0.15 * math.sin(2 * math.pi * 165 * t)
    v *= 0.8 + 0.2 * math.sin(2 * math.pi * 0.5 * t)
    frames += struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767))
with wave.open("showcase_hum.wav", "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(bytes(frames))
