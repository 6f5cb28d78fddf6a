#!/usr/bin/env python3
"""Writes the practice ground, assets/scenes/Practice.json.

A long flat run-up behind the start, a table-top jump for flips, a second table, checkpoint 1,
a low wall to crash into (a beam hanging low across the track: jump it off the table or ride
into it),
checkpoint 2, a bump and the finish ("ss"), the side-view camera, the riding buttons and the
callouts (tools/bikes/make_callouts.py).
Run from the repository root:  python3 tools/bikes/make_practice.py
"""
import json
import os

BIKE = "templates/bike_0.json"
START_X = 0.0

# Top edge of the drivable ground, left to right (x, y).
GROUND = [
    # a long run-up behind the start, where a bike can reach its top speed on the flat
    (-440, 0), (60, 0),
    # table-top jump: straight ramp, flat top, long landing slope (flips)
    (72, 3.2), (84, 3.2), (104, 0),
    # a second table to jump the low wall from; the checkpoint sits between it and the wall
    (142, 0), (150, 1.6), (153, 1.6), (160, 0),
    # bump
    (225, 0), (229, 0.5), (233, 0.5), (237, 0),
    (330, 0), (330.1, 4), (332, 4),
]
GROUND_BOTTOM = -6.0
CHECKPOINTS = [163.0, 205.0]
# A beam hanging low across the track past the kicker: jump it or hit it.
WALL_X = 169.0
WALL = dict(bottom=1.15, top=1.85, thickness=0.5)
FINISH_X = 260.0


def mat(name, color, unlit=False):
    return {"name": name, "components": [{"type": "Material", "color": color, "unlit": unlit}]}


def box_visual(name, pos, scale, material):
    return {"name": name, "position": pos, "scale": scale,
            "components": [{"type": "MeshRenderer", "mesh": "box", "materials": [f"Materials/{material}"]}]}


def checkpoint(i, x):
    return {
        "name": f"Checkpoint{i}", "tag": "Checkpoint", "position": [x, 0, 0],
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [1.0, 4.0, 3.0], "center": [0, 2.0, 0]},
            {"type": "Checkpoint", "bike": BIKE, "tagToCheck": "Player",
             "objectToChange": f"Checkpoint{i}/Passed", "ToChangeobject": f"Checkpoint{i}/Waiting"},
        ],
        "children": [
            box_visual("Pole", [0, 1.5, 1.2], [0.12, 3.0, 0.12], "Pole"),
            dict(box_visual("Waiting", [0, 3.1, 1.2], [0.8, 0.5, 0.05], "FlagRed"), active=True),
            dict(box_visual("Passed", [0, 3.1, 1.2], [0.8, 0.5, 0.05], "FlagGreen"), active=False),
        ],
    }


def button(name, label, anchor, pos, down, up):
    call = lambda op: [{"target": "Practice", "component": "PracticeControls", "op": op}]
    return {"name": name, "position": pos, "components": [
        {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "size": [150, 150, 0]},
        {"type": "Image", "color": [0, 0, 0, 0.35]},
        {"type": "Button", "onPress": call(down), "onRelease": call(up)}],
        "children": [{"name": "Label", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "size": [0, 0, 0]},
            {"type": "Text", "text": label, "fontSize": 30, "bold": True}]}]}


def controls():
    left, right = [0, 0, 0], [1, 0, 0]
    return {"name": "Controls", "components": [{"type": "Canvas"}], "children": [
        button("LeanBack", "LEAN\nBACK", left, [110, 110, 0], "leanBackDown", "leanBackUp"),
        button("LeanForward", "LEAN\nFWD", left, [280, 110, 0], "leanForwardDown", "leanForwardUp"),
        button("Brake", "BRAKE", right, [-280, 110, 0], "brakeDown", "brakeUp"),
        button("Accelerate", "GAS", right, [-110, 110, 0], "accelerateDown", "accelerateUp"),
    ]}


def main():
    outline = [list(p) + [0] for p in GROUND]
    body_outline = outline + [[GROUND[-1][0], GROUND_BOTTOM, 0], [GROUND[0][0], GROUND_BOTTOM, 0]]
    wall_h = WALL["top"] - WALL["bottom"]
    objects = [
        {"name": "Materials", "children": [
            mat("Ground", [0.42, 0.62, 0.3, 1]), mat("Dirt", [0.55, 0.42, 0.28, 1]),
            mat("Wall", [0.6, 0.25, 0.2, 1]), mat("Pole", [0.9, 0.9, 0.9, 1]),
            mat("FlagRed", [0.9, 0.15, 0.1, 1], True), mat("FlagGreen", [0.1, 0.85, 0.2, 1], True),
            mat("Finish", [1, 1, 1, 1], True),
            {"name": "Sky", "components": [{"type": "Material", "color": [0.32, 0.55, 0.9, 1],
                                            "horizonColor": [0.85, 0.92, 1.0, 1]}]},
        ]},
        {"name": "Look", "components": [{"type": "RenderSettings", "skyMaterial": "Materials/Sky", "sun": "Sun"}]},
        {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "intensity": 1.0}]},
        {"name": "Main Camera", "position": [START_X, 1.5, -14],
         "components": [{"type": "Camera", "fieldOfView": 50, "farClip": 400},
                        {"type": "CameraFollow2D"}, {"type": "CameraLookAhead"}]},
        {"name": "Ground", "tag": "Ground",
         "components": [
             {"type": "MeshCollider", "profile": outline, "depth": 6.0, "friction": 1.0},
             {"type": "MeshRenderer", "mesh": "profile", "profile": body_outline, "depth": 6.0,
              "materials": ["Materials/Ground", "Materials/Dirt"]}]},
        checkpoint(1, CHECKPOINTS[0]),
        checkpoint(2, CHECKPOINTS[1]),
        {"name": "LowWall", "layer": 8, "position": [WALL_X, WALL["bottom"] + wall_h / 2, 0],
         "components": [{"type": "BoxCollider", "size": [WALL["thickness"], wall_h, 4.0]}],
         "children": [box_visual("Look", [0, 0, 0], [WALL["thickness"], wall_h, 4.0], "Wall"),
                      box_visual("PostBack", [0, -wall_h / 2 - WALL["bottom"] / 2, 1.9],
                                 [0.2, WALL["bottom"], 0.2], "Wall")]},
        {"name": "Finish", "tag": "ss", "position": [FINISH_X, 0, 0],
         "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.0, 5.0, 3.0], "center": [0, 2.5, 0]}],
         "children": [box_visual("Banner", [0, 3.6, 1.4], [0.3, 0.6, 0.1], "Finish"),
                      box_visual("PoleA", [0, 1.8, 1.4], [0.12, 3.6, 0.12], "Pole")]},
        {"name": "Bike", "template": BIKE, "position": [START_X, 0.02, 0]},
        {"name": "Practice", "components": [{"type": "PracticeControls", "buttons": "Controls"}]},
        {"name": "Callouts", "template": "templates/hud/callouts.json"},
        {"name": "BackToMenu", "components": [{"type": "SceneLink", "scene": "Main_Menu", "key": "Escape"}]},
        controls(),
    ]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(root, "assets", "scenes", "Practice.json"), "w") as f:
        json.dump({"objects": objects}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
