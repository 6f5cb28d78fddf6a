#!/usr/bin/env python3
"""Writes the callouts template, assets/templates/hud/callouts.json.

One canvas over everything with a hidden banner near the top centre: the words and a dark
copy just behind them. The Callouts component shows, animates and colours them. A scene
instances it once:  {"name": "Callouts", "template": "templates/hud/callouts.json"}
Run from the repository root:  python3 tools/bikes/make_callouts.py
"""
import json
import os

FONT_SIZE = 64


def words(name, offset, color, outline=None):
    t = {"type": "Text", "text": "", "fontSize": FONT_SIZE, "bold": True, "alignment": "UpperCenter", "color": color}
    if outline:
        # A dark ring: the flip's gold and the finish's pale blue stay readable on a pale sky.
        t.update(outlineColor=outline, outlineWidth=4)
    return {"name": name, "position": offset, "components": [
        {"type": "RectTransform", "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "size": [0, 0, 0]}, t]}


def main():
    root = {
        "name": "Callouts",
        "components": [
            {"type": "Canvas", "sortOrder": 5},
            {"type": "Callouts", "banner": "Callouts/Banner", "text": "Callouts/Banner/Words",
             "shadow": "Callouts/Banner/Shadow",
             "flipColor": [1.0, 0.82, 0.15, 1], "checkpointColor": [0.35, 1.0, 0.45, 1],
             "crashColor": [1.0, 0.32, 0.25, 1], "finishColor": [0.45, 0.85, 1.0, 1]},
        ],
        "children": [{
            "name": "Banner", "active": False, "position": [0, -95, 0],
            "components": [{"type": "RectTransform", "anchorMin": [0.5, 1, 0], "anchorMax": [0.5, 1, 0],
                            "pivot": [0.5, 1, 0], "size": [1160, 200, 0]}],
            "children": [words("Shadow", [4, -4, 0], [0, 0, 0, 0.6]), words("Words", [0, 0, 0], [1, 1, 1, 1], [0.08, 0.06, 0.04, 0.9])],
        }],
    }
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = os.path.join(top, "assets", "templates", "hud")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "callouts.json"), "w") as f:
        json.dump({"objects": [root]}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
