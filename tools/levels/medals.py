#!/usr/bin/env python3
"""Writes each stunt level's medal times (the LevelMedals component on the level's root in
assets/levels/level_NN.json) from the level's proof ride, assets/levels/proofs/level_NN.slreplay.

Run it after the proof rides change (tools/replays' make_proof_replays), and after
make_levels.py, which keeps the times a level file already has but cannot make new ones:

    python3 tools/levels/medals.py            # write the times into every level file
    python3 tools/levels/medals.py --check    # exit 1 if a level's stored times are not the rule's

The rule (docs/time-trials.md), in centiseconds of ride time P (the proof's steps from the end of
the countdown to the finish): platinum = floor(0.97 P), gold = P, silver = ceil(1.10 P),
bronze = ceil(1.30 P). The game's src/game/trials/ride_time.cpp applies the same rule and a
test compares the two on every shipped level.
"""
import json
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LEVELS = os.path.join(ROOT, "assets", "levels")
COMPONENT = "LevelMedals"


class ProofError(Exception):
    pass


def _varint(data, at):
    value = shift = 0
    while True:
        if at >= len(data) or shift > 63:
            raise ProofError("truncated number")
        b = data[at]
        at += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return value, at


def read_proof(path):
    """(header, [game bits of each step]) of a replay file (format: docs/replays.md)."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 14 or data[:4] != b"SLRP":
        raise ProofError(f"{path}: not a replay")
    if struct.unpack_from("<I", data, len(data) - 4)[0] != zlib.crc32(data[:-4]) & 0xFFFFFFFF:
        raise ProofError(f"{path}: damaged (CRC)")
    (version,) = struct.unpack_from("<H", data, 4)
    if version not in (1, 2):
        raise ProofError(f"{path}: format version {version}, this tool reads 1 and 2")
    run_bytes = 9 if version == 1 else 25  # version 2 adds the pad's stick and triggers
    (length,) = struct.unpack_from("<I", data, 6)
    header = json.loads(data[10:10 + length])
    at = 10 + length
    runs, at = _varint(data, at)
    bits = []
    for _ in range(runs):
        n, at = _varint(data, at)
        if at + run_bytes > len(data) or len(bits) + n > header["steps"]:
            raise ProofError(f"{path}: input runs past the header's steps")
        bits.extend([data[at + 8]] * n)
        at += run_bytes
    if len(bits) != header["steps"]:
        raise ProofError(f"{path}: input runs do not add up to the header's steps")
    return header, bits


def ride_steps(header, bits):
    """Steps from the countdown letting the bike go (game bit 0 set, then clear) to the end; a
    race counts the steps with its racers gone (bit 1)."""
    if header.get("settings", {}).get("Mode", "0") != "0":
        return sum(1 for b in bits if b & 2)
    n, held, going = 0, False, False
    for b in bits:
        if b & 1:
            held = True
        elif held or going:
            going = True
            n += 1
    return n


def centis(steps, step_seconds):
    # As the game rounds: a float step near 0.02 s is exactly 2 centiseconds.
    return int(round(steps * step_seconds * 100.0))


def medal_times(proof):
    return {"bronze": (proof * 130 + 99) // 100, "silver": (proof * 110 + 99) // 100, "gold": proof,
            "platinum": proof * 97 // 100}


def set_medals(level_doc, times):
    root = level_doc["objects"][0]
    comps = [c for c in root.get("components", []) if c.get("type") != COMPONENT]
    comps.append({"type": COMPONENT, **times})
    root["components"] = comps


def carry_over(level_doc, path):
    """make_levels.py's hook: the medal times the file on disk has go into the level rebuilt."""
    try:
        with open(path) as f:
            old = json.load(f)
        kept = next(c for c in old["objects"][0].get("components", []) if c.get("type") == COMPONENT)
    except (OSError, ValueError, KeyError, IndexError, StopIteration):
        return
    set_medals(level_doc, {k: v for k, v in kept.items() if k != "type"})


def main():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from make_levels import render  # noqa: E402  the level files' layout

    check = "--check" in sys.argv[1:]
    stale = 0
    for name in sorted(os.listdir(LEVELS)):
        if not (name.startswith("level_") and name.endswith(".json")):
            continue
        proof = os.path.join(LEVELS, "proofs", name[:-5] + ".slreplay")
        if not os.path.isfile(proof):
            print(f"{name}: no proof ride ({os.path.relpath(proof, ROOT)}); no medal times", file=sys.stderr)
            stale += 1
            continue
        try:
            header, bits = read_proof(proof)
        except (OSError, ValueError, KeyError, ProofError) as e:
            print(f"{name}: {e}", file=sys.stderr)
            return 2
        p = centis(ride_steps(header, bits), header["fixedDeltaTime"])
        path = os.path.join(LEVELS, name)
        with open(path) as f:
            doc = json.load(f)
        set_medals(doc, medal_times(p))
        text = render(doc) + "\n"
        with open(path) as f:
            same = f.read() == text
        if check:
            if not same:
                print(f"out of date: assets/levels/{name} (run python3 tools/levels/medals.py)", file=sys.stderr)
                stale += 1
            continue
        if not same:
            with open(path, "w") as f:
                f.write(text)
        t = medal_times(p)
        print(f"{name}: proof {p / 100:.2f} s -> platinum {t['platinum'] / 100:.2f}, gold {t['gold'] / 100:.2f}, "
              f"silver {t['silver'] / 100:.2f}, bronze {t['bronze'] / 100:.2f}")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
