#!/usr/bin/env python3
"""Synthesises every sound clip of the game into assets/sounds/ (mono, 22050 Hz, 16-bit).

Only the standard library: oscillators, envelopes, a one-pole filter and seeded noise.
Music tracks are a whole number of bars long and notes that ring past the end wrap round
to the start, so each track loops without a click. Run: python3 tools/synth/synth.py [outdir]
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
TAU = 2 * math.pi


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12)


class Track:
    """A mono buffer; with loop=True writes past the end wrap to the start."""

    def __init__(self, seconds, loop=False):
        self.n = int(round(seconds * RATE))
        self.buf = [0.0] * self.n
        self.loop = loop

    def add(self, start_s, samples, gain=1.0):
        i0 = int(round(start_s * RATE))
        buf, n = self.buf, self.n
        for k, v in enumerate(samples):
            i = i0 + k
            if i >= n:
                if not self.loop:
                    break
                i %= n
            buf[i] += v * gain


def env_adsr(n, a, d, s, r):
    """Attack, decay, sustain level and release in seconds over n samples."""
    a, d, r = int(a * RATE), int(d * RATE), int(r * RATE)
    out = []
    for i in range(n):
        if i < a:
            e = i / max(1, a)
        elif i < a + d:
            e = 1 - (1 - s) * (i - a) / max(1, d)
        else:
            e = s
        if i > n - r:
            e *= max(0.0, (n - i) / max(1, r))
        out.append(e)
    return out


def osc(freq, seconds, shape="sine", pw=0.5, vibrato=0.0, glide_to=None):
    n = int(seconds * RATE)
    out = []
    ph = 0.0
    for i in range(n):
        f = freq if glide_to is None else freq + (glide_to - freq) * i / max(1, n - 1)
        if vibrato:
            f *= 1 + vibrato * math.sin(TAU * 5.5 * i / RATE)
        ph = (ph + f / RATE) % 1.0
        if shape == "sine":
            v = math.sin(TAU * ph)
        elif shape == "square":
            v = 1.0 if ph < pw else -1.0
        elif shape == "saw":
            v = 2 * ph - 1
        elif shape == "tri":
            v = 4 * abs(ph - 0.5) - 1
        else:
            raise ValueError(shape)
        out.append(v)
    return out


def lowpass(samples, cutoff):
    a = 1 - math.exp(-TAU * cutoff / RATE)
    y, out = 0.0, []
    for v in samples:
        y += a * (v - y)
        out.append(y)
    return out


def highpass(samples, cutoff):
    lp = lowpass(samples, cutoff)
    return [v - l for v, l in zip(samples, lp)]


def noise(seconds, rng):
    return [rng.uniform(-1, 1) for _ in range(int(seconds * RATE))]


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def note(freq, seconds, shape="sine", a=0.005, d=0.08, s=0.6, r=0.05, cutoff=None, **kw):
    v = osc(freq, seconds, shape, **kw)
    if cutoff:
        v = lowpass(v, cutoff)
    return mul(v, env_adsr(len(v), a, d, s, r))


def kick(rng, seconds=0.28):
    n = int(seconds * RATE)
    out, ph = [], 0.0
    for i in range(n):
        t = i / RATE
        f = 45 + 110 * math.exp(-t * 28)
        ph += f / RATE
        out.append(math.sin(TAU * ph) * math.exp(-t * 11))
    return out


def snare(rng, seconds=0.18):
    nz = highpass(noise(seconds, rng), 900)
    body = osc(190, seconds, "tri")
    e = [math.exp(-i / RATE * 22) for i in range(len(nz))]
    return [(0.8 * a + 0.35 * b) * c for a, b, c in zip(nz, body, e)]


def hat(rng, seconds=0.05):
    nz = highpass(noise(seconds, rng), 5000)
    return [v * math.exp(-i / RATE * 70) for i, v in enumerate(nz)]


def chord(track, t, notes, dur, gain, shape="sine", cutoff=None):
    for m in notes:
        track.add(t, note(midi(m), dur, shape, a=0.05, d=0.2, s=0.7, r=0.3, cutoff=cutoff), gain)
        track.add(t, note(midi(m) * 1.004, dur, shape, a=0.05, d=0.2, s=0.7, r=0.3, cutoff=cutoff), gain * 0.6)


def music(bpm, bars, progression, bass_pattern, lead, drums, seed, lead_shape="square", pad_shape="sine"):
    rng = random.Random(seed)
    beat = 60.0 / bpm
    tr = Track(bars * 4 * beat, loop=True)
    k, sn, hh = kick(rng), snare(rng), hat(rng)
    for bar in range(bars):
        root, quality = progression[bar % len(progression)]
        third = 3 if quality == "m" else 4
        t0 = bar * 4 * beat
        chord(tr, t0, [root + 12, root + 12 + third, root + 19], 4 * beat, 0.07, pad_shape, cutoff=1800)
        for step, off in bass_pattern:
            tr.add(t0 + step * beat, note(midi(root - 12 + off), beat * 0.45, "saw", d=0.1, s=0.5, cutoff=700), 0.22)
        for step in range(16):
            t = t0 + step * beat / 4
            if drums.get("kick") and step in drums["kick"]:
                tr.add(t, k, 0.55)
            if drums.get("snare") and step in drums["snare"]:
                tr.add(t, sn, 0.28)
            if drums.get("hat") and step % drums["hat"] == 0:
                tr.add(t, hh, 0.12 if step % 4 else 0.18)
        for step, length, interval in lead[bar % len(lead)]:
            tr.add(t0 + step * beat / 2, note(midi(root + 24 + interval), length * beat / 2, lead_shape,
                                              d=0.06, s=0.5, r=0.06, cutoff=3200, vibrato=0.004), 0.09)
    return tr.buf


def normalise(samples, peak=0.89):
    m = max(1e-9, max(abs(v) for v in samples))
    return [v * peak / m for v in samples]


def fade_edges(samples, ms=4):
    n = int(ms / 1000 * RATE)
    out = list(samples)
    for i in range(min(n, len(out))):
        out[i] *= i / n
        out[-1 - i] *= i / n
    return out


def write(path, samples):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def seq(parts):
    """Concatenates (start, samples, gain) parts into one one-shot clip."""
    end = max(s + len(v) / RATE for s, v, g in parts)
    tr = Track(end + 0.01)
    for s, v, g in parts:
        tr.add(s, v, g)
    return tr.buf


def loop_noise(seconds, rng, cutoff_lo, cutoff_hi, xfade=0.5):
    """Filtered noise whose end crossfades into its start."""
    n, x = int(seconds * RATE), int(xfade * RATE)
    raw = lowpass(highpass(noise(seconds + xfade, rng), cutoff_lo), cutoff_hi)
    out = raw[:n]
    for i in range(x):
        w = i / x
        out[i] = out[i] * w + raw[n + i] * (1 - w)
    return out


def clips():
    rng = random.Random(7)
    c = {}
    # Music: menu (calm), stunt (driving), race (fast). A minor / C / F / G style progressions.
    c["menu_music"] = music(
        96, 4, [(57, "m"), (53, ""), (48, ""), (55, "")], [(0, 0), (1.5, 7), (2, 12), (3, 7)],
        [[(0, 2, 0), (2, 1, 3), (3, 1, 7), (4, 4, 12)], [(0, 3, 12), (4, 2, 7), (6, 2, 4)],
         [(0, 2, 7), (2, 2, 12), (4, 4, 16)], [(0, 2, 14), (2, 2, 11), (4, 4, 7)]],
        {"kick": {0, 8}, "snare": {4, 12}, "hat": 4}, seed=1, lead_shape="tri")
    c["stunt_music"] = music(
        132, 6, [(52, "m"), (48, ""), (55, ""), (50, ""), (52, "m"), (47, "m")],
        [(0, 0), (0.5, 0), (1, 12), (1.5, 0), (2, 0), (2.5, 7), (3, 10), (3.5, 12)],
        [[(0, 1, 12), (1, 1, 10), (2, 2, 7), (4, 1, 3), (5, 1, 5), (6, 2, 7)],
         [(0, 2, 4), (2, 2, 7), (4, 4, 12)],
         [(0, 1, 7), (1, 1, 9), (2, 1, 11), (3, 1, 12), (4, 4, 14)]],
        {"kick": {0, 6, 8, 14}, "snare": {4, 12}, "hat": 2}, seed=2)
    c["race_music"] = music(
        144, 6, [(45, "m"), (45, "m"), (41, ""), (43, ""), (48, ""), (43, "")],
        [(0, 0), (0.5, 12), (1, 0), (1.5, 12), (2, 0), (2.5, 12), (3, 7), (3.5, 10)],
        [[(0, 1, 12), (1, 1, 15), (2, 1, 19), (3, 1, 15), (4, 2, 24), (6, 2, 22)],
         [(0, 4, 19), (4, 2, 17), (6, 2, 15)]],
        {"kick": {0, 4, 8, 12}, "snare": {4, 12, 14}, "hat": 1}, seed=3, pad_shape="tri")
    # Interface and effects.
    c["button_click"] = fade_edges(mul(osc(1800, 0.035, "square", pw=0.3),
                                       [math.exp(-i / RATE * 160) for i in range(int(0.035 * RATE))]))
    c["ding"] = seq([(0, note(midi(88), 0.6, "sine", a=0.002, d=0.5, s=0.0, r=0.1), 1.0),
                     (0, note(midi(100), 0.3, "sine", a=0.002, d=0.25, s=0.0, r=0.05), 0.3)])
    c["level_complete"] = seq([(i * 0.13, note(midi(m), 0.5 if i < 4 else 1.2, "square", d=0.1, s=0.5, r=0.3,
                                              cutoff=3000), 0.5)
                               for i, m in enumerate([72, 76, 79, 84, 88])] +
                              [(0.52, note(midi(m), 1.2, "tri", a=0.01, d=0.3, s=0.5, r=0.6), 0.3) for m in (60, 64, 67)])
    c["level_fail"] = seq([(i * 0.32, note(midi(m), 0.45 if i < 3 else 1.1, "saw", d=0.1, s=0.6, r=0.4, cutoff=1400,
                                          glide_to=midi(m) * (0.94 if i == 3 else 1.0)), 0.5)
                           for i, m in enumerate([67, 66, 65, 62])])
    c["countdown"] = fade_edges(note(midi(81), 0.25, "square", a=0.002, d=0.05, s=0.6, r=0.08, cutoff=4000))
    c["start_race"] = seq([(0, note(midi(93), 0.7, "square", a=0.002, d=0.1, s=0.6, r=0.3, cutoff=5000), 0.6),
                           (0, lowpass(noise(0.5, rng), 2000), 0.15)])
    c["cash_collect"] = seq([(0, note(midi(96), 0.08, "square", a=0.001, d=0.04, s=0.3, r=0.03), 0.5),
                             (0.05, note(midi(103), 0.12, "square", a=0.001, d=0.06, s=0.3, r=0.05), 0.5)])
    c["character_select"] = seq([(i * 0.07, note(midi(m), 0.15, "tri", a=0.002, d=0.08, s=0.4, r=0.05), 0.6)
                                 for i, m in enumerate([72, 79, 84])])
    sweep = lowpass(noise(0.45, rng), 1500)
    c["sliding"] = mul(sweep, [math.sin(math.pi * i / len(sweep)) for i in range(len(sweep))])
    # Engine: a loopable idle of whole cycles (pitch is set by the bike), and a start-up rev.
    cyc = 34.0  # Hz firing rate; 1.0 s holds 34 whole cycles
    eng = [0.6 * math.sin(TAU * cyc * i / RATE) + 0.3 * (2 * ((cyc * 2 * i / RATE) % 1) - 1) +
           0.15 * math.sin(TAU * cyc * 3 * i / RATE) for i in range(RATE)]
    c["engine"] = lowpass(eng + eng, 900)[RATE:]  # the second pass: the filter has settled
    rev_n = int(1.4 * RATE)
    ph, rev = 0.0, []
    for i in range(rev_n):
        t = i / RATE
        f = 20 + 60 * (1 - math.exp(-t * 4)) * (1.0 if t < 0.8 else 1 - 0.4 * (t - 0.8) / 0.6)
        ph += f / RATE
        rev.append((0.6 * math.sin(TAU * ph) + 0.4 * (2 * ((2 * ph) % 1) - 1)) * min(1, t * 8) * min(1, (1.4 - t) * 4))
    c["start_engine"] = seq([(0, lowpass(rev, 1100), 1.0), (0, lowpass(noise(0.12, rng), 3000), 0.4)])
    death_nz = lowpass(noise(0.9, rng), 800)
    c["death"] = seq([(0, mul(death_nz, [math.exp(-i / RATE * 5) for i in range(len(death_nz))]), 0.8),
                      (0, note(110, 0.9, "saw", a=0.002, d=0.6, s=0.0, r=0.2, cutoff=600, glide_to=45), 0.6)])
    c["rain"] = loop_noise(4.0, rng, 400, 6000)
    # Crash sounds of the rider.
    crack = highpass(noise(0.12, rng), 2500)
    c["bones_crack"] = seq([(j * 0.035, mul(crack, [math.exp(-i / RATE * 90) for i in range(len(crack))]), 1.0)
                            for j in range(3)])
    thud = kick(rng, 0.35)
    c["hit"] = seq([(0, thud, 1.0), (0, lowpass(noise(0.2, rng), 1200), 0.3)])
    ooh = []
    for v in range(6):
        f0 = rng.uniform(180, 320)
        ooh.append((rng.uniform(0, 0.08), note(f0, 1.2, "saw", a=0.15, d=0.3, s=0.7, r=0.5, cutoff=900,
                                                vibrato=0.01, glide_to=f0 * 0.85), 0.25))
    c["ooh_crowd"] = seq(ooh)
    c["checkpoint"] = seq([(0, note(midi(84), 0.12, "sine", a=0.002, d=0.08, s=0.3, r=0.03), 0.7),
                           (0.09, note(midi(91), 0.3, "sine", a=0.002, d=0.2, s=0.2, r=0.08), 0.7)])
    return c


LOOPED = {"menu_music", "stunt_music", "race_music", "rain", "engine"}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "sounds")
    os.makedirs(out, exist_ok=True)
    for name, samples in clips().items():
        s = normalise(samples)
        if name not in LOOPED:
            s = fade_edges(s)
        write(os.path.join(out, name + ".wav"), s)
        print(f"{name}.wav {len(s) / RATE:.2f} s")


if __name__ == "__main__":
    main()
