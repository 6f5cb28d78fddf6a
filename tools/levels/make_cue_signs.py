#!/usr/bin/env python3
"""Writes the cue signs, assets/templates/obstacles/cue_*.json: a board by the track before an
obstacle that wants riding a certain way, its words in blocky letters, and a volume whose first
entry shows the words as a callout (RiderCue).

    python3 tools/levels/make_cue_signs.py           # write the signs
    python3 tools/levels/make_cue_signs.py --check   # exit 1 if a committed file differs

make_levels.py places a sign CUE_LEAD metres before each obstacle that has one.
"""
import argparse
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Letters on a 5-row grid, each row a string of cells; "#" is a block.
GLYPHS = {
    "S": ["###", "#..", "###", "..#", "###"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "O": ["###", "#.#", "#.#", "#.#", "###"],
    "W": ["#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "E": ["###", "#..", "##.", "#..", "###"],
    " ": ["..", "..", "..", "..", ".."],
}

# name: (lines on the board, the callout's words, board colour)
SIGNS = {
    "cue_slow": (["SLOW", "10"], "SLOW TO 10 M/S\nLET THE LADDER SLIDE IN", [0.95, 0.45, 0.08, 1]),
    "cue_brake": (["BRAKE"], "BRAKE ZONE\nGAS FREES THE REAR WHEEL", [0.85, 0.12, 0.1, 1]),
}
CELL = 0.22      # metres per letter cell
BOARD_Z = 3.0    # behind the track, so the board never hides the bike
POST_HEIGHT = 2.6


def material(name, color, unlit=False):
    return {"name": name, "components": [{"type": "Material", "color": color, "unlit": unlit}]}


def box(name, pos, scale, mat):
    return {"name": name, "position": [round(v, 3) for v in pos], "scale": [round(v, 3) for v in scale],
            "components": [{"type": "MeshRenderer", "mesh": "box", "materials": [mat]}]}


def letter_blocks(lines, root):
    """Blocks for the lines, centred on (0, 0); each run of cells in a row is one block."""
    rows_total = len(lines) * 6 - 1
    out = []
    for li, line in enumerate(lines):
        width = sum(len(GLYPHS[ch][0]) + 1 for ch in line) - 1
        x0 = -width / 2.0
        for ch in line:
            g = GLYPHS[ch]
            for r, row in enumerate(g):
                c = 0
                while c < len(row):
                    if row[c] != "#":
                        c += 1
                        continue
                    start = c
                    while c < len(row) and row[c] == "#":
                        c += 1
                    cx = (x0 + (start + c) / 2.0) * CELL
                    cy = (rows_total / 2.0 - (li * 6 + r) - 0.5) * CELL
                    out.append(box(f"Block{len(out) + 1}", [cx, cy, -0.06], [(c - start) * CELL, CELL, 0.04],
                                   f"{root}/Materials/Letter"))
            x0 += len(g[0]) + 1
    return out, rows_total


def sign(name, lines, words, color):
    root = "CueSign"
    blocks, rows = letter_blocks(lines, root)
    width = max(sum(len(GLYPHS[ch][0]) + 1 for ch in line) - 1 for line in lines) * CELL + 0.6
    height = rows * CELL + 0.5
    board_y = POST_HEIGHT + height / 2.0
    return {"objects": [{
        "name": root,
        "children": [
            {"name": "Materials", "children": [
                material("Board", color), material("Letter", [1, 1, 1, 1], True),
                material("Steel", [0.45, 0.48, 0.52, 1])]},
            # the volume over the track at the sign: the first pass shows the words
            {"name": "Trigger", "layer": "Ignore Raycast", "position": [0.5, 3.5, 0],
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.0, 8.0, 8.0]},
                            {"type": "RiderCue", "words": words}]},
            box("Post", [0, POST_HEIGHT / 2.0, BOARD_Z], [0.15, POST_HEIGHT, 0.15], f"{root}/Materials/Steel"),
            box("Board", [0, board_y, BOARD_Z], [width, height, 0.08], f"{root}/Materials/Board"),
            {"name": "Letters", "position": [0, round(board_y, 3), BOARD_Z], "children": blocks},
        ],
    }]}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    stale = []
    for name, (lines, words, color) in SIGNS.items():
        path = os.path.join(ROOT, "assets", "templates", "obstacles", name + ".json")
        text = json.dumps(sign(name, lines, words, color), indent=1) + "\n"
        if args.check:
            try:
                with open(path) as f:
                    if f.read() != text:
                        stale.append(path)
            except FileNotFoundError:
                stale.append(path)
            continue
        with open(path, "w") as f:
            f.write(text)
    for p in stale:
        print(f"out of date: {os.path.relpath(p, ROOT)} (run tools/levels/make_cue_signs.py)", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
