#!/usr/bin/env python3
"""Writes the level editor's scenes: "Editor" (the editor's screen) and "EditorRide" (the gameplay
scene a test ride plays in: the stunt level scene with one level slot, which the ride fills from
the level being made, and without the race).

    python3 tools/editor/make_editor.py          # write assets/scenes/Editor.json, EditorRide.json
    python3 tools/editor/make_editor.py --check  # exit 1 naming the files that differ
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "frontend"))
sys.path.insert(0, os.path.join(ROOT, "tools", "stunt"))
from style import c, obj, rect, text, fill_rect  # noqa: E402

E = "Editor"  # the object with the editor's component

# (name, label, op, argument) of the toolbar, left to right.
TOOLS = [
    ("Select", "SELECT 1", "setTool", 0),
    ("AddPoint", "POINT 2", "setTool", 1),
    ("Start", "START 3", "setTool", 2),
    ("Checkpoint", "CHECK 4", "setTool", 3),
    ("Finish", "FINISH 5", "setTool", 4),
    ("Place", "PLACE 6", "setTool", 5),
]
ACTIONS = [
    ("Undo", "UNDO", "undo", None),
    ("Redo", "REDO", "redo", None),
    ("Smooth", "SMOOTH", "toggleSmooth", None),
    ("Flip", "FLIP F", "flipSelected", None),
    ("Delete", "DELETE", "deleteSelected", None),
    ("World", "WORLD", "nextWorld", None),
    ("Save", "SAVE", "save", None),
    ("Ride", "RIDE (T)", "rideFromStart", None),
    ("Back", "MENU", "back", None),
]
BUTTON_W, BUTTON_H, GAP = 80, 40, 4
HELP = ("Left drag: points and pieces  \u00b7  right drag, arrows: pan  \u00b7  wheel, +/-: zoom  \u00b7  "
        "Q/E: piece  \u00b7  G: grid  \u00b7  Ctrl+Z/Y: undo/redo  \u00b7  T: ride (Shift+T from here)  "
        "\u00b7  Esc: menu")


def call(op, arg=None):
    e = {"target": E, "component": "EditorScreen", "op": op}
    if arg is not None:
        e["arg"] = arg
    return [e]


def tool_button(i, name, label, op, arg):
    x = 8 + i * (BUTTON_W + GAP)
    caption = text("Label", label, "caption", "text", bold=True)
    caption["components"][1]["fontSize"] = 14
    caption["components"][1]["wrap"] = False
    return obj(name, [rect((BUTTON_W, BUTTON_H), (0, 1), (0, 1), (0, 1)), {"type": "Image", "color": c("raised")},
                      {"type": "Button", "normalColor": [1, 1, 1, 1], "pressedColor": [0.78, 0.78, 0.78, 1],
                       "disabledColor": [0.78, 0.78, 0.78, 0.5], "onClick": call(op, arg)}],
               [caption], position=(x, -6))


def offer_dialog():
    card = obj("Card", [rect((700, 240)), {"type": "Panel", "color": c("surface")[:3] + [1.0]}], [
        text("Title", "A DRAFT WAS LEFT", "heading", "text", (600, 50), (0.5, 1), (0.5, 1), (0, -40)),
        text("Body", "The editor was closed with changes. Open that draft again?", "body", "muted", (640, 70),
             (0.5, 0.5), (0.5, 0.5), (0, 14)),
        obj("Yes", [rect((280, 56), (0.5, 0), (0.5, 0), (0.5, 0)), {"type": "Image", "color": c("accent")},
                    {"type": "Button", "normalColor": [1, 1, 1, 1], "pressedColor": [0.78, 0.78, 0.78, 1],
                     "disabledColor": [0.78, 0.78, 0.78, 0.5], "onClick": call("takeDraft", True)}],
            [text("Label", "OPEN IT (Enter)", "caption", "ink", bold=True)], position=(-150, 24)),
        obj("No", [rect((280, 56), (0.5, 0), (0.5, 0), (0.5, 0)), {"type": "Image", "color": c("raised")},
                   {"type": "Button", "normalColor": [1, 1, 1, 1], "pressedColor": [0.78, 0.78, 0.78, 1],
                    "disabledColor": [0.78, 0.78, 0.78, 0.5], "onClick": call("takeDraft", False)}],
            [text("Label", "START AFRESH (Esc)", "caption", "text", bold=True)], position=(150, 24)),
    ])
    scrim = obj("Scrim", [fill_rect(), {"type": "Panel", "color": c("scrim")}])
    return obj("Offer", [fill_rect()], [scrim, card], active=False)


def editor():
    bar_kids = [tool_button(i, *t) for i, t in enumerate(TOOLS + ACTIONS)]
    bar = obj("Toolbar", [rect((0, 52), (0, 1), (1, 1), (0.5, 1)), {"type": "Panel", "color": c("band")[:3] + [0.92]}],
              bar_kids)
    tool = text("Tool", "", "caption", "text", (1240, 28), (0, 1), (0, 1), (20, -62), alignment="MiddleLeft",
                pivot=(0, 1))
    tool["components"][1]["fontSize"] = 18
    tool["components"][1]["outlineColor"] = [0, 0, 0, 0.8]
    foot = obj("Footer", [rect((0, 66), (0, 0), (1, 0), (0.5, 0)), {"type": "Panel", "color": c("band")[:3] + [0.9]}], [
        text("Status", "", "caption", "gold", (1240, 28), (0, 1), (0, 1), (20, -4), alignment="MiddleLeft",
             pivot=(0, 1)),
        text("Help", HELP, "caption", "muted", (1240, 28), (0, 0), (0, 0), (20, 4), alignment="MiddleLeft",
             pivot=(0, 0)),
    ])
    for t in foot["children"]:
        t["components"][1]["fontSize"] = 16
    view = obj("View", [fill_rect(), {"type": "UiShapes"}], [obj("Labels", [fill_rect()])])
    canvas = obj("Canvas", [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                             "matchWidthOrHeight": 0.5}], [view, bar, tool, foot, offer_dialog()])
    screen = {"type": "EditorScreen", "view": "Canvas/View", "labels": "Canvas/View/Labels",
              "status": "Canvas/Footer/Status", "toolText": "Canvas/Tool", "help": "Canvas/Footer/Help",
              "offerDialog": "Canvas/Offer", "sky": "Main Camera", "backScene": "Main_Menu"}
    # The sky is the camera's clear, which costs nothing more: a sky drawn over it would fill the
    # whole window again every frame.
    camera = obj("Main Camera", [{"type": "Camera", "clearToSky": False, "clearColor": [0.62, 0.78, 0.9, 1]}])
    return {"objects": [camera, obj(E, [screen]), canvas]}


def editor_ride():
    import make_level1
    doc = make_level1.scene([("Level_01", [0, 0, 0])], True)
    objects = []
    for o in doc["objects"]:
        if o["name"] in ("Race", "Spawns") or any(cp.get("type") == "Gameplay_Mode_Select"
                                                  for cp in o.get("components", [])):
            continue
        if o["name"] == make_level1.MANAGER:
            # The ride's level brings its spawn; no records or ghosts of a shipped level.
            o["components"] = [cp for cp in o["components"] if cp["type"] == "GameplayManger"]
            o["components"][0]["spawn_Point"] = []
        objects.append(o)
    return {"objects": objects}


def outputs():
    return {"assets/scenes/Editor.json": editor(), "assets/scenes/EditorRide.json": editor_ride()}


def render(doc):
    return json.dumps(doc, indent=1, ensure_ascii=False) + "\n"


def main(argv):
    bad = []
    for rel, doc in sorted(outputs().items()):
        path = os.path.join(ROOT, rel)
        want = render(doc)
        if "--check" in argv:
            try:
                with open(path, encoding="utf-8") as f:
                    have = f.read()
            except OSError:
                have = None
            if have != want:
                bad.append(rel)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(want)
    if bad:
        print("out of date with tools/editor/make_editor.py: " + ", ".join(bad))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
