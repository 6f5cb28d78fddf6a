#!/usr/bin/env python3
"""Writes the stunt gameplay scene, assets/scenes/Level1.json.

The scene holds a slot for every stunt level of assets/levels/ (level_NN.json, in play order):
an inactive instance under "Levels" that the game loads from its file only when the level is
played, and its spawn point under "Spawns" (taken from the level file, so the bike can be placed
before the level is built). Then the five garage bikes (inactive slots in garage order, built
only for the bike ridden), the side-view camera, the level manager and its screen: countdown,
pause button, riding buttons, and the pause, level-complete and level-fail dialogs. The look
comes from the level being played; the scene has none of its own.

Run from the repository root:   python3 tools/stunt/make_level1.py
Check without writing:           python3 tools/stunt/make_level1.py --print
"""
import glob
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "race"))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import race_scene  # noqa: E402  the race flow shares this scene
from hud_widgets import COMPACT_LAYOUT, COUNT_IN_BOX, fill, rect, text  # noqa: E402
from hud_widgets import ride_clock as hud_ride_clock  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIKE_COUNT = 5
MANAGER = "GameplayManger"
CALLOUTS = "templates/hud/callouts.json"

# Palette of the screen.
CARD = [0.08, 0.1, 0.14, 0.96]
DIM = [0, 0, 0, 0.55]
TEXT_SOFT = [0.78, 0.82, 0.9, 1]
GOLD = [1.0, 0.82, 0.25, 1]
GREEN = [0.18, 0.62, 0.32, 1]
RED = [0.78, 0.22, 0.18, 1]
BLUE = [0.2, 0.42, 0.78, 1]
GREY = [0.3, 0.34, 0.42, 1]
ORANGE = [0.92, 0.5, 0.12, 1]


def spawn_position(root, path):
    """World position of the level's Spawn: the level's root is placed at the origin of the scene
    and carries neither rotation nor scale, so the spawn is the root's position plus its own."""
    if any(k in root and root[k] != d for k, d in (("rotation", [0, 0, 0]), ("scale", [1, 1, 1]))):
        sys.exit(f"{path}: the level root may not be rotated or scaled")
    spawn = next(c for c in root.get("children", []) if c.get("name") == "Spawn")
    base, own = root.get("position", [0, 0, 0]), spawn.get("position", [0, 0, 0])
    return [round(a + b, 6) for a, b in zip(base, own)]


def levels():
    """(name, spawn position) of each level file, in play order."""
    found = []
    for path in sorted(glob.glob(os.path.join(ROOT, "assets", "levels", "level_*.json"))):
        m = re.fullmatch(r"level_(\d\d)\.json", os.path.basename(path))
        if not m:
            continue
        with open(path) as f:
            doc = json.load(f)
        roots = doc.get("objects", [])
        name = f"Level_{m.group(1)}"
        if len(roots) != 1 or roots[0].get("name") != name:
            sys.exit(f"{path}: expected one root object named {name}")
        if not any(c.get("name") == "Spawn" for c in roots[0].get("children", [])):
            sys.exit(f"{path}: the root has no child named Spawn")
        found.append((name, spawn_position(roots[0], path)))
    numbers = [int(n[-2:]) for n, _ in found]
    if numbers != list(range(1, len(found) + 1)):
        sys.exit(f"assets/levels: level files must be numbered 01, 02, ... without gaps, found {numbers}")
    return found


# --- widgets ---

def call(op, arg=None):
    c = {"target": MANAGER, "component": "GameplayManger", "op": op}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, label, pos, size, color, on_click=None, on_press=None, on_release=None, font=26, anchor=(0.5, 0.5),
           pivot=(0.5, 0.5)):
    b = {"type": "Button", "normalColor": [1, 1, 1, 1], "pressedColor": [0.75, 0.75, 0.75, 1]}
    if on_click:
        b["onClick"] = [call(on_click)]
    if on_press:
        b["onPress"] = [call(on_press)]
    if on_release:
        b["onRelease"] = [call(on_release)]
    return {"name": name, "position": [*pos, 0], "components": [
        rect(anchor, anchor, size, pivot), {"type": "Image", "color": color}, b],
        "children": [{"name": "Label", "components": [
            fill(), {"type": "Text", "text": label, "fontSize": font, "bold": True}]}]}


# The card and its hint fit the compact canvas (480 high at the largest UI size on 16:9).
CARD_W, CARD_H = 620, 416
CARD_DROP = 0
BUTTON_W, BUTTON_H = 176, 68


def button_row(buttons, name=""):
    """Buttons spread along the bottom of a card, primary last (right). A button may bring its
    own width and label size as fifth and sixth items."""
    gap = 20
    widths = [b[4] if len(b) > 4 else BUTTON_W for b in buttons]
    total = sum(widths) + (len(buttons) - 1) * gap
    x = -total / 2
    y = -CARD_H / 2 + 30 + BUTTON_H / 2
    row = []
    for b, w in zip(buttons, widths):
        n, label, color, op = b[:4]
        font = b[5] if len(b) > 5 else 26
        row.append(button(n, label, (x + w / 2, y), (w, BUTTON_H), color, on_click=op, font=font))
        if op is None:
            # Not the manager's: the records card's way in, back on the menu.
            row[-1]["components"][2]["onClick"] = [{"target": f"Hud/{name}/Card/{n}", "component": "RecordsLink",
                                                    "op": "open"}]
            row[-1]["components"].append({"type": "RecordsLink"})
        x += w + gap
    return row


def dialog(name, title, accent, body, buttons, hint):
    """A dimmed screen with a card: coloured title band, the level, the body lines, buttons."""
    # Sits a little low, so that a callout at the top of the screen ("FINISH") stays in view.
    card = {"name": "Card", "position": [0, -CARD_DROP, 0],
            "components": [rect(size=(CARD_W, CARD_H)), {"type": "Panel", "color": CARD}],
            "children": [
                {"name": "Band", "position": [0, 0, 0],
                 "components": [rect((0, 1), (1, 1), (0, 96), (0.5, 1)), {"type": "Panel", "color": accent}],
                 "children": [{"name": "Title", "components": [
                     fill(), {"type": "Text", "text": title, "fontSize": 46, "bold": True}]}]},
                text("LevelName", "LEVEL 1", 26, pos=(0, CARD_H / 2 - 96 - 34), box=(CARD_W - 40, 40),
                     color=TEXT_SOFT, bold=True),
                *body,
                *button_row(buttons, name),
                text("Hint", hint, 18, pos=(0, -CARD_H / 2 - 22), box=(CARD_W, 30), color=TEXT_SOFT),
            ]}
    return {"name": name, "active": False, "components": [fill(), {"type": "Panel", "color": DIM}],
            "children": [card]}


def score_lines():
    return [text("ScoreCaption", "STUNT SCORE", 22, pos=(0, 18), box=(CARD_W - 40, 34), color=TEXT_SOFT),
            text("Score", "0", 64, pos=(0, -34), box=(CARD_W - 40, 76), color=GOLD, bold=True)]


def complete_lines():
    """The complete dialog's body: the stunt score, then the ride's time against the best, the
    medal earned and how far off the next one was (filled in by TrialResultCard)."""
    return [text("ScoreCaption", "STUNT SCORE", 20, pos=(0, 52), box=(CARD_W - 40, 30), color=TEXT_SOFT),
            text("Score", "0", 50, pos=(0, 14), box=(CARD_W - 40, 58), color=GOLD, bold=True),
            {"name": "Trial", "components": [rect(size=(CARD_W - 40, 90)), {
                "type": "TrialResultCard", "timeLine": "Hud/LevelComplete/Card/Trial/Time",
                "medalLine": "Hud/LevelComplete/Card/Trial/Medal", "nextLine": "Hud/LevelComplete/Card/Trial/Next"}],
             "position": [0, -62, 0], "children": [
                text("Time", "", 24, pos=(0, 28), box=(CARD_W - 40, 32), bold=True),
                text("Medal", "", 24, pos=(0, 0), box=(CARD_W - 40, 30), color=GOLD, bold=True),
                text("Next", "", 18, pos=(0, -26), box=(CARD_W - 40, 26), color=TEXT_SOFT)]}]


COUNT_IN_TOP = 140  # the clock ends 128 below the top


def ride_clock():
    # Under the level's name (the bike's score has the top left).
    return hud_ride_clock((0, -80), (190, 48), 32)


def countdown():
    # A dark plate under the figures keeps them readable over any sky. Hung from the top under
    # the run clock (not from the middle, which puts it under the clock on a short canvas) and
    # short enough to stay above the touch pads.
    o = text("CountDown", "1", 150, pos=(0, -COUNT_IN_TOP), box=COUNT_IN_BOX, color=GOLD, bold=True,
             anchor=(0.5, 1), pivot=(0.5, 1))
    o["components"].insert(1, {"type": "Panel", "color": [0, 0, 0, 0.5], "raycastTarget": False})
    return o


def restart_hold():
    """Shown while R is held past a checkpoint: a tap goes back to the checkpoint, the hold
    fills the bar and restarts from the start (the manager sets the fill's width)."""
    track_w = 260
    return {"name": "RestartHold", "active": False, "position": [0, -170, 0],
            "components": [rect(size=(300, 70)), {"type": "Panel", "color": [0, 0, 0, 0.55], "raycastTarget": False}],
            "children": [
                text("Label", "HOLD R: FROM START", 22, pos=(0, 12), box=(300, 32), bold=True),
                {"name": "Track", "position": [0, -16, 0],
                 "components": [rect(size=(track_w, 10)),
                                {"type": "Panel", "color": [1, 1, 1, 0.2], "raycastTarget": False}],
                 "children": [{"name": "Fill", "components": [
                     rect((0, 0), (0, 1), (0, 0), (0, 0.5)),
                     {"type": "Panel", "color": GOLD, "raycastTarget": False}]}]}]}


def cover():
    # The loading cover: dark over the whole screen as the level appears, it fades away while
    # the countdown starts (the manager calls its Fade's FadeOut).
    return {"name": "Cover", "components": [fill(), {"type": "Image", "color": [0.05, 0.06, 0.09, 1],
                                                     "raycastTarget": False},
                                            {"type": "Fade", "FadeRate": 5}]}


def riding_buttons():
    def pad(name, label, anchor, x, press, release):
        return button(name, label, (x, 24), (150, 150), [0, 0, 0, 0.35], on_press=press, on_release=release,
                      font=28, anchor=anchor, pivot=(0.5, 0))
    left, right = (0, 0), (1, 0)
    return {"name": "Controls", "active": False, "components": [fill()], "children": [
        pad("LeanBack", "LEAN\nBACK", left, 110, "leftmove", "leftdmove"),
        pad("LeanForward", "LEAN\nFWD", left, 280, "rightmove", "rightdmove"),
        pad("Brake", "BRAKE", right, -280, "brakec", "braked"),
        pad("Gas", "GAS", right, -110, "accerate", "deaccerate"),
    ]}


def hud():
    # Above the bike's score (1), below the callouts (5) so that they show over a dialog.
    # Laid out for the compact canvas, so it grows to the largest UI size on the smallest window.
    return {"name": "Hud", "components": [{"type": "Canvas", "sortOrder": 4, "matchWidthOrHeight": 0,
                                           **COMPACT_LAYOUT}],
            "children": [
                cover(),  # first: over the world, under the rest of the screen
                text("LevelLabel", "LEVEL 1", 30, pos=(0, -26), box=(400, 50), bold=True, anchor=(0.5, 1),
                     pivot=(0.5, 1), color=[1, 1, 1, 0.9], outline=(0.05, 0.06, 0.1, 0.8)),
                button("PauseButton", "II", (-24, -24), (76, 76), [0, 0, 0, 0.45], on_click="pause_game_play",
                       font=34, anchor=(1, 1), pivot=(1, 1)),
                ride_clock(),
                # Against the ghost: a split at each checkpoint and the finish (under the
                # callouts, which name the checkpoint), and the running
                # gap under the pause button (GhostSplits, on the manager's object).
                text("Split", "", 48, pos=(0, -196), box=(260, 64), bold=True, anchor=(0.5, 1), pivot=(0.5, 1),
                     active=False),
                text("GhostGap", "", 24, pos=(-24, -112), box=(200, 34), bold=True, anchor=(1, 1), pivot=(1, 1),
                     align="MiddleRight", active=False),
                countdown(),
                restart_hold(),
                riding_buttons(),
                dialog("Pause", "PAUSED", BLUE, [
                    text("Note", "Arrows or WASD ride  \u00b7  C: last checkpoint", 24, pos=(0, 0), box=(CARD_W - 40, 50), color=TEXT_SOFT)],
                    [("Home", "HOME", GREY, "home"), ("Restart", "RESTART", GREY, "restart_game_play"),
                     ("Resume", "RESUME", GREEN, "resume_game_play")],
                    "Esc, P or Start: resume  \u00b7  R: restart"),
                dialog("LevelComplete", "LEVEL COMPLETE", GREEN, complete_lines(),
                       [("Home", "HOME", GREY, "home", 130, 22), ("Restart", "RESTART", GREY, "restart_game_play", 130, 22),
                        ("Records", "RECORDS", BLUE, None, 130, 22), ("Next", "NEXT", ORANGE, "next_level", 130, 22)],
                       "Arrows choose  \u00b7  Enter: next level  \u00b7  R: restart  \u00b7  Esc: home"),
                # The checkpoint button shows only when one was passed; the manager then names
                # it in the hint.
                dialog("LevelFail", "CRASHED!", RED, score_lines(),
                       [("Home", "HOME", GREY, "home", 150), ("Restart", "RESTART", ORANGE, "restart_game_play", 150),
                        ("Continue", "CONTINUE FROM\nCHECKPOINT", GREEN, "continue_from_checkpoint", 260, 22)],
                       "Enter, A or R: restart"),
            ]}


def focus_layer():
    """The keyboard and pad focus ring over the dialogs (the manager switches it on with them,
    so the arrows ride the bike the rest of the time)."""
    bar = 5
    accent = [0.35, 0.75, 1.0, 1]

    def edge(name, amin, amax, pivot, size):
        return {"name": name, "components": [rect(amin, amax, size, pivot),
                                             {"type": "Panel", "color": accent, "raycastTarget": False}]}
    return {"name": "FocusLayer", "active": False,
            "components": [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                            "matchWidthOrHeight": 0.5, "sortOrder": 500},
                           {"type": "MenuFocus", "ring": "FocusLayer/Ring"}],
            "children": [{"name": "Ring", "active": False, "components": [rect((0, 0), (0, 0), (100, 100), (0, 0))],
                          "children": [
                              edge("Top", (0, 1), (1, 1), (0.5, 0), (0, bar)),
                              edge("Bottom", (0, 0), (1, 0), (0.5, 1), (0, bar)),
                              edge("Left", (0, 0), (0, 1), (1, 0.5), (bar, 2 * bar)),
                              edge("Right", (1, 0), (1, 1), (0, 0.5), (bar, 2 * bar))]}]}


def scene(level_list, with_callouts):
    level_names = [n for n, _ in level_list]
    objects = [
        {"name": "Main Camera", "position": [0, 1.5, -14],
         "components": [{"type": "Camera", "fieldOfView": 50, "farClip": 400}, {"type": "CameraFollow2D"},
                        {"type": "CameraLookAhead"}]},
        # Inactive and bare, each level is a placeholder until the manager activates it.
        {"name": "Levels", "children": [
            {"name": n, "template": f"levels/level_{n[-2:]}.json", "active": False} for n in level_names]},
        {"name": "Spawns", "children": [
            {"name": n, "active": False, "position": p} for n, p in level_list]},
    ]
    objects += [{"name": f"Bike_{i}", "template": f"templates/bike_{i}.json", "active": False}
                for i in range(BIKE_COUNT)]
    objects.append(hud())
    manager = {
        "type": "GameplayManger",
        "bikes": [f"Bike_{i}" for i in range(BIKE_COUNT)],
        "bikeTemplates": [f"templates/bike_{i}.json" for i in range(BIKE_COUNT)],
        "spawn_Point": [f"Spawns/{n}" for n in level_names],
        "level": [f"Levels/{n}" for n in level_names],
        "win": "Hud/LevelComplete/Card/Score",
        "failed": "Hud/LevelFail/Card/Score",
        "countDown": "Hud/CountDown",
        "pause_dailoug": "Hud/Pause",
        "level_fail": "Hud/LevelFail",
        "level_complete": "Hud/LevelComplete",
        "rb": None,
        "touchControls": "Hud/Controls",
        "levelLabel": "Hud/LevelLabel",
        "levelTitles": [f"Hud/{d}/Card/LevelName" for d in ("Pause", "LevelComplete", "LevelFail")],
        "nextButton": "Hud/LevelComplete/Card/Next",
        "continueButton": "Hud/LevelFail/Card/Continue",
        "failHint": "Hud/LevelFail/Card/Hint",
        "completeHint": "Hud/LevelComplete/Card/Hint",
        "focusLayer": "FocusLayer",
        "pausePrimary": "Hud/Pause/Card/Resume",
        "completePrimary": "Hud/LevelComplete/Card/Next",
        "restartPrimary": "Hud/LevelComplete/Card/Restart",
        "failPrimary": "Hud/LevelFail/Card/Restart",
        "pauseNote": "Hud/Pause/Card/Note",
        "restartHold": "Hud/RestartHold",
        "restartHoldFill": "Hud/RestartHold/Track/Fill",
        "cover": "Hud/Cover",
    }
    if with_callouts:
        objects.append({"name": "Callouts", "template": CALLOUTS})
    objects.append(focus_layer())
    objects.append({"name": MANAGER, "components": [manager, {
        "type": "GhostSplits", "splitText": "Hud/Split", "gapText": "Hud/GhostGap"}]})
    # "Mode" picks the flow: the stunt manager and its screen, or the race root.
    stunt_roots = ["Hud", MANAGER] + (["Callouts"] if with_callouts else [])
    objects.insert(0, race_scene.mode_select(stunt_roots))
    objects.append(race_scene.race_root(BIKE_COUNT))
    return {"objects": objects}


def render():
    with_callouts = os.path.isfile(os.path.join(ROOT, "assets", CALLOUTS))
    return json.dumps(scene(levels(), with_callouts), indent=1) + "\n"


def main():
    out = render()
    if "--print" in sys.argv:
        sys.stdout.write(out)
        return
    with open(os.path.join(ROOT, "assets", "scenes", "Level1.json"), "w") as f:
        f.write(out)


if __name__ == "__main__":
    main()
