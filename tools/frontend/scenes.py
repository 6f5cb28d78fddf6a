"""The front-end scenes: the consent scene (build index 0), the main menu and the splash."""
from style import c, call, card, fill_rect, obj, rect, text, button, TYPE

# One button per shipped stunt level.
LEVEL_COUNT = 12
STEP = 300  # strip units per level; the controller moves the strip by this much per unlock
# Level 1 sits one step left of the middle, so the next (locked) level shows beside the last
# unlocked one and a third peeks in on the right.
SCROLL_INIT_X = -300
# The single-player race levels, in two rows (5 and 4) on their own screen.
RACE_LEVEL_COUNT = 9
RACE_STEP = 148
CARD_W = 224  # three mode cards side by side fit the compact canvas (a long title takes two lines)
CARD_H = 336
CARD_GAP = 14
MODE_TITLE_X = 60  # clear of BACK on a 4:3 window

# The loading bar fills at 0.05 per second from its start value: 0.985 holds the player
# 0.3 s on the loading screen, which is the load itself plus a short beat.
LOADING_START = 0.985

# The loading screen covers the menu this long when it opens: nothing loads then, so only a
# short beat while the first picture settles.
OPENING_COVER = 0.05

M = "Menu"  # the object with the menu controller


def m(op, arg=None):
    return [call(M, op, arg)]


def sound_manager():
    clips = {k: "sounds/%s.wav" % v for k, v in [
        ("mmSound", "menu_music"), ("gpSound", "stunt_music"), ("gpSound_2", "race_music"),
        ("buttonClick", "button_click"), ("levelFail", "level_fail"), ("levelComplete", "level_complete"),
        ("dingSound", "ding"), ("engineSound", "engine"), ("slidingsound", "sliding"),
        ("countdown", "countdown"), ("deathsound", "death"), ("rainSound", "rain"),
        ("cashCollectSound", "cash_collect"), ("characterSound", "character_select"),
        ("startEngine", "start_engine"), ("startRace", "start_race")]}
    comp = {"type": "SoundManager_Script"}
    comp.update(clips)
    return obj("SoundManager", [comp], [
        obj("Music", [{"type": "AudioSource", "loop": True}]),
        obj("Spare", [{"type": "AudioSource"}]),
        obj("Effects", [{"type": "AudioSource"}]),
        obj("Result", [{"type": "AudioSource"}]),
        obj("Ambience", [{"type": "AudioSource", "loop": True}]),
    ])


def ads_plugin():
    return obj("AdsPlugin", [{"type": "AdsPlugin", "loadingOverlay": "AdsPlugin/LoadingAd"},
                             {"type": "Canvas", "sortOrder": 9999}], [
        obj("LoadingAd", [fill_rect(), {"type": "Panel", "color": [0, 0, 0, 0.75]}], [
            text("Label", "Loading ad...", "heading", "text")], active=False)])


def focus_layer():
    bar = 5

    def edge(name, amin, amax, pivot, size):
        return obj(name, [rect(size, amin, amax, pivot), {"type": "Panel", "color": c("accent"),
                                                           "raycastTarget": False}])
    return obj("FocusLayer", [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                               "matchWidthOrHeight": 0.5, "sortOrder": 500},
                              {"type": "MenuFocus", "ring": "FocusLayer/Ring"}], [
        obj("Ring", [rect((100, 100), (0, 0), (0, 0), (0, 0))], [
            edge("Top", (0, 1), (1, 1), (0.5, 0), (0, bar)),
            edge("Bottom", (0, 0), (1, 0), (0.5, 1), (0, bar)),
            edge("Left", (0, 0), (0, 1), (1, 0.5), (bar, 2 * bar)),
            edge("Right", (1, 0), (1, 1), (0, 0.5), (bar, 2 * bar)),
        ], active=False)])


def canvas(name, children, sort=0, compact=False):
    cv = {"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720, "matchWidthOrHeight": 0.5,
          "sortOrder": sort}
    if compact:
        cv.update(minLayoutWidth=COMPACT_LAYOUT[0], minLayoutHeight=COMPACT_LAYOUT[1])
    return obj(name, [cv], children)


def screen(name, title, children, active=False, extra=None):
    """A full-canvas screen: background, title band, then its own content. A BACK button goes
    last, so the first widget the keyboard focus lands on is the screen's main action."""
    kids = [text("Title", title, "title", "text", (900, 80), (0.5, 1), (0.5, 1), (0, -60))]
    backs = [k for k in children if k.get("name") == "BackAnchor"]
    kids += [k for k in children if k.get("name") != "BackAnchor"] + backs
    return obj(name, extra, kids, active=active, template="templates/ui/screen.json")


# BACK in the title band: narrow and near the edge, so a title fits beside it on the compact canvas.
BACK_SIZE = (150, 56)
BACK_MARGIN = 16


def back_button(op):
    return anchored("BackAnchor", (0, 1), (BACK_MARGIN + BACK_SIZE[0] / 2, -60),
                    plain_button("Back", "BACK", m(op), (0, 0), BACK_SIZE))


def anchored(name, amin, position, child):
    """A zero-size anchor point holding one widget (template instances keep their template's
    anchors, so edge-placed buttons hang off an anchor object)."""
    return obj(name, [rect((0, 0), amin, amin)], [child], position=position)


def child(o, name):
    return next(k for k in o["children"] if k["name"] == name)


def hint(s):
    # As wide as the compact canvas: a long hint wraps rather than leaving a small window.
    return text("Hint", s, "caption", "muted", (COMPACT_LAYOUT[0] - 30, 40), (0.5, 0), (0.5, 0), (0, 28))


def dialog(name, title, body, buttons, card_template="templates/ui/card.json", body_style="body", extra_kids=None):
    card_kids = [text("Title", title, "heading", "text", (660, 60), (0.5, 1), (0.5, 1), (0, -56))]
    if body:
        card_kids.append(text("Body", body, body_style, "muted", (680, 160), (0.5, 0.5), (0.5, 0.5), (0, 40)))
    card_kids += extra_kids or []
    card_kids += buttons
    # The shared card (720 x 460) fits the compact layout, so the dialog grows fully.
    return obj(name, [fill_rect(), compact_canvas()], [
        obj("Scrim", template="templates/ui/scrim.json"),
        obj("Card", template=card_template, children=card_kids),
    ], active=False)


RECORD_ROWS = 5


def records_call(op, arg=None):
    return [call(M, op, arg, component="RecordsCard")]


def plain_button(name, label, on_click, position, size, color="raised", label_style="caption"):
    """A button of its own size (the templates come in fixed sizes)."""
    return obj(name, [rect(size), {"type": "Image", "color": c(color)},
                      {"type": "Button", "normalColor": [1, 1, 1, 1], "pressedColor": [0.78, 0.78, 0.78, 1],
                       "onClick": on_click}],
               [text("Label", label, label_style, "text", bold=True)], position=position)


def records_dialog():
    """A level's five best runs; each row with RACE (the run as the ghost) and WATCH (the theatre)."""
    kids = []
    for i in range(RECORD_ROWS):
        y = 104 - i * 50
        kids.append(text("Row%d" % (i + 1), "", "caption", "text", (470, 44), (0.5, 0.5), (0.5, 0.5), (-112, y),
                         alignment="MiddleLeft"))
        kids.append(plain_button("Race%d" % (i + 1), "RACE", records_call("race", i), (178, y), (104, 40)))
        kids.append(plain_button("Watch%d" % (i + 1), "WATCH", records_call("watch", i), (292, y), (104, 40)))
    buttons = [
        plain_button("Prev", "<", records_call("step", -1), (-300, -170), (96, 64), label_style="heading"),
        button("Close", "CLOSE", "small", records_call("close"), (-70, -170)),
        # The level's proof ride as the ghost: the time the medals are set from.
        plain_button("Target", "RACE TARGET", records_call("raceTarget"), (150, -170), (170, 64)),
        plain_button("Next", ">", records_call("step", 1), (300, -170), (96, 64), label_style="heading"),
    ]
    return dialog("RecordsDialog", "RECORDS", None, buttons, extra_kids=kids)


MY_LEVEL_ROWS = 5


def my_levels_call(op, arg=None):
    return [call(M, op, arg, component="MyLevelsCard")]


def my_levels_dialog():
    """The player's proven levels, five a page: PLAY and EXPORT on each row, IMPORT below; the
    card fills in the rows, the empty state (how to make a level) and the status line."""
    kids = []
    for i in range(MY_LEVEL_ROWS):
        y = 118 - i * 44
        kids.append(text("Row%d" % (i + 1), "", "caption", "text", (470, 44), (0.5, 0.5), (0.5, 0.5), (-112, y),
                         alignment="MiddleLeft"))
        kids.append(plain_button("Play%d" % (i + 1), "PLAY", my_levels_call("play", i), (178, y), (104, 40)))
        kids.append(plain_button("Export%d" % (i + 1), "EXPORT", my_levels_call("exportRow", i), (292, y), (104, 40)))
    kids.append(text("Empty", "", "body", "muted", (640, 200), (0.5, 0.5), (0.5, 0.5), (0, 30)))
    kids.append(text("Status", "", "caption", "accent", (680, 64), (0.5, 0.5), (0.5, 0.5), (0, -114)))
    buttons = [
        plain_button("Prev", "<", my_levels_call("step", -1), (-280, -180), (96, 64), label_style="heading"),
        button("Import", "IMPORT", "small", my_levels_call("importLevels"), (-115, -180)),
        button("Close", "CLOSE", "small", my_levels_call("close"), (115, -180)),
        plain_button("Next", ">", my_levels_call("step", 1), (280, -180), (96, 64), label_style="heading"),
    ]
    return dialog("MyLevelsDialog", "MY LEVELS", None, buttons, extra_kids=kids)


def level_button(i):
    n = i + 1
    lock = obj("Lock", [fill_rect(), {"type": "Panel", "color": [0.03, 0.04, 0.06, 0.78]}], [
        obj("Bar", [rect((0, 44), (0, 0), (1, 0), (0.5, 0)), {"type": "Panel", "color": c("danger"),
                                                              "raycastTarget": False}], [
            text("Text", "LOCKED", "caption", "text", bold=True)])])
    return obj("Level%d" % n, [rect((240, 240)), {"type": "Image", "color": c("raised")},
                               {"type": "Button", "onClick": m("PlayLevel", n)}], [
        lock,
        obj("Stripe", [rect((0, 8), (0, 1), (1, 1), (0.5, 1)), {"type": "Panel", "color": c("accent"),
                                                                "raycastTarget": False}]),
        text("Number", str(n), "display", "text", (240, 120), (0.5, 0.5), (0.5, 0.5), (0, 16)),
        text("Caption", "LEVEL", "caption", "muted", (240, 40), (0.5, 0.5), (0.5, 0.5), (0, -52)),
        # The best medal and time, filled in from the store as the strip opens.
        obj("Best", text("Best", "", "caption", "muted", (232, 34), (0.5, 0.5), (0.5, 0.5), bold=True)["components"]
            + [{"type": "LevelStripBest", "level": n}], position=(0, -94)),
    ], position=(i * STEP, 0))


RACE_TILE = 136  # five tiles across the compact canvas


def race_level_button(i):
    """A race level's button: its first child is the lock, as in the stunt strip."""
    n = i + 1
    t = RACE_TILE
    lock = obj("Lock", [fill_rect(), {"type": "Panel", "color": [0.03, 0.04, 0.06, 0.78]}], [
        obj("Bar", [rect((0, 30), (0, 0), (1, 0), (0.5, 0)), {"type": "Panel", "color": c("danger"),
                                                              "raycastTarget": False}], [
            text("Text", "LOCKED", "caption", "text", bold=True)])])
    row, col = divmod(i, 5)
    per_row = 5 if row == 0 else RACE_LEVEL_COUNT - 5
    x = (col - (per_row - 1) / 2.0) * RACE_STEP
    return obj("RaceLevel%d" % n, [rect((t, t)), {"type": "Image", "color": c("raised")},
                                   {"type": "Button", "onClick": m("PlayRaceLevel", n)}], [
        lock,
        obj("Stripe", [rect((0, 8), (0, 1), (1, 1), (0.5, 1)), {"type": "Panel", "color": c("steel"),
                                                                "raycastTarget": False}]),
        text("Number", str(n), "display", "text", (t, 80), (0.5, 0.5), (0.5, 0.5), (0, 28)),
        text("Caption", "RACE", "caption", "muted", (t, 26), (0.5, 0.5), (0.5, 0.5), (0, -14)),
        # The best medal and time, as on the stunt strip.
        obj("Best", text("Best", "", "caption", "muted", (t - 8, 40), (0.5, 0.5), (0.5, 0.5), bold=True)["components"]
            + [{"type": "LevelStripBest", "level": n, "race": True}], position=(0, -46)),
    ], position=(x, 80 - row * RACE_STEP))


def mode_card(name, title, body, color, op, lock=None, width=440, height=320, label_y=50, body_y=-50):
    kids = [
        obj("Stripe", [rect((0, 10), (0, 1), (1, 1), (0.5, 1)), {"type": "Panel", "color": c(color),
                                                                 "raycastTarget": False}]),
        # Heading size: the longest title (RACE LEVELS) fits the narrow card of three in a row.
        text("Label", title, "heading", "text", (width - 40, 80), (0.5, 0.5), (0.5, 0.5), (0, label_y)),
        text("Body", body, "body", "muted", (width - 40, 100), (0.5, 0.5), (0.5, 0.5), (0, body_y)),
    ]
    if lock:
        kids.append(lock)  # last: it covers the card
    return obj(name, [rect((width, height)), {"type": "Image", "color": c("surface")},
                      {"type": "Button", "onClick": m(op)}], kids)


def marker(color="ok"):
    return obj("Marker", [rect((0, 6), (0, 0), (1, 0), (0.5, 0)), {"type": "Panel", "color": c(color),
                                                                    "raycastTarget": False}], active=False)


def slider_row(name, label, y, ref_op):
    return obj(name, [rect((640, 56))], [
        text("Label", label, "body", "text", (220, 56), (0, 0.5), (0, 0.5), (0, 0), alignment="MiddleLeft",
             pivot=(0, 0.5)),
        obj("Slider", [rect((400, 36), (1, 0.5), (1, 0.5), (1, 0.5)),
                       {"type": "Slider", "value": 1, "minValue": 0, "maxValue": 1, "trackColor": c("raised"),
                        "fillColor": c("accent"), "handleColor": c("text"),
                        "onValueChanged": [{"target": "SoundManager", "component": "SoundManager_Script",
                                            "op": ref_op}]}]),
    ], position=(0, y))


def garage_generator():
    """The garage's own generator (tools/garage): its field table for VehicleSelection."""
    import importlib
    import os
    import sys
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "..", "garage"))
    return importlib.import_module("make_garage")


ACTIONS = ["GAS", "BRAKE", "LEAN BACK", "LEAN FORWARD", "RESPAWN"]


def controls_dialog():
    """The riding actions with their key and pad button; a press waits for the new one."""
    R = "Canvas/ControlsDialog/Card/"

    def bind_button(name, op, a, x, y):
        return obj(name, [rect((210, 44)), {"type": "Image", "color": c("raised")},
                          {"type": "Button", "onClick": [call("Canvas/ControlsDialog", op, a,
                                                              component="ControlsRebind")]}],
                   [text("Label", "", "caption", "text", bold=True)], position=(x, y))
    # Laid out for the compact canvas: the whole table fits the largest UI size on 800x600.
    key_x, pad_x = 20, 245
    rows = []
    for a, name in enumerate(ACTIONS):
        y = 112 - a * 50
        rows.append(text("Action%d" % a, name, "caption", "muted", (220, 44), (0.5, 0.5), (0.5, 0.5), (-230, y),
                         alignment="MiddleLeft", bold=True))
        rows.append(bind_button("Key%d" % a, "listenKey", a, key_x, y))
        rows.append(bind_button("Pad%d" % a, "listenPad", a, pad_x, y))
    card = obj("Card", [rect((720, 468)), {"type": "Panel", "color": c("surface")[:3] + [1.0]}], [
        obj("Stripe", [rect((0, 6), (0, 1), (1, 1), (0.5, 1)), {"type": "Panel", "color": c("accent"),
                                                                "raycastTarget": False}]),
        text("Title", "CONTROLS", "heading", "text", (660, 50), (0.5, 1), (0.5, 1), (0, -36)),
        text("KeyHead", "KEYBOARD", "caption", "muted", (210, 30), (0.5, 0.5), (0.5, 0.5), (key_x, 152)),
        text("PadHead", "PAD", "caption", "muted", (210, 30), (0.5, 0.5), (0.5, 0.5), (pad_x, 152)),
    ] + rows + [
        text("Warning", "", "caption", "danger", (700, 30), (0.5, 0.5), (0.5, 0.5), (0, -124)),
        text("Menus", "Menus: arrows, d-pad or stick  ·  Enter or A  ·  Esc or B",
             "caption", "muted", (680, 30), (0.5, 0.5), (0.5, 0.5), (0, -156)),
        plain_button("Defaults", "DEFAULTS", [call("Canvas/ControlsDialog", "restoreDefaults",
                                                   component="ControlsRebind")], (-120, -200), (200, 52)),
        plain_button("Close", "CLOSE", m("controlsDialog", False), (120, -200), (200, 52)),
    ])
    return obj("ControlsDialog", [fill_rect(), compact_canvas(), {
        "type": "ControlsRebind",
        "keyButtons": [R + "Key%d" % a for a in range(len(ACTIONS))],
        "padButtons": [R + "Pad%d" % a for a in range(len(ACTIONS))],
        "warning": R + "Warning"}], [
        obj("Scrim", template="templates/ui/scrim.json"),
        card,
    ], active=False)


def step_button(name, label, op, arg, x, y, size=(64, 56)):
    """A square step button (- or +) for a value that moves in steps."""
    return obj(name, [rect(size), {"type": "Image", "color": c("raised")},
                      {"type": "Button", "onClick": m(op, arg)}],
               [text("Label", label, "heading", "text")], position=(x, y))


# Cards drawn compactly enough for the largest UI size on the smallest window (800x600 at 150 %
# shows 739 x 554 units, 16:9 at 150 % 853 x 480) carry a canvas of their own that says so, so
# they grow fully there while the full screens behind are held to what they fit.
COMPACT_LAYOUT = (730, 472)


def compact_canvas(sort=1):
    return {"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720, "matchWidthOrHeight": 0.5,
            "sortOrder": sort, "minLayoutWidth": COMPACT_LAYOUT[0], "minLayoutHeight": COMPACT_LAYOUT[1]}


def switch(name, label, op, x, y, on_click=None, extra=None):
    """An on/off switch: its label says ON or OFF, its marker bar shows when on."""
    return obj(name, [rect((228, 56)), {"type": "Image", "color": c("raised")},
                      {"type": "Button", "normalColor": [1, 1, 1, 1], "pressedColor": [0.78, 0.78, 0.78, 1],
                       "onClick": on_click or m(op)}] + (extra or []),
               [marker(), text("Label", label, "caption", "text", bold=True)], position=(x, y))


def choice(name, label, op, arg, x, y):
    """One of a set of choices (quality): the marker bar and the label's tick show the chosen one."""
    return obj(name, [rect((160, 52)), {"type": "Image", "color": c("raised")},
                      {"type": "Button", "normalColor": [1, 1, 1, 1], "pressedColor": [0.78, 0.78, 0.78, 1],
                       "onClick": m(op, arg)}],
               [marker(), text("Label", label, "caption", "text", bold=True)], position=(x, y))


def half_label(name, label, x, width=130):
    return text(name, label, "caption", "text", (width, 52), (0.5, 0.5), (0.5, 0.5), (x, 0),
                alignment="MiddleLeft", pivot=(0, 0.5), bold=True)


# A half row's controls end this far short of its right edge, so they never meet the next label.
HALF_GAP = 16


def half_slider(name, label, x, ref_op):
    """A labelled volume slider filling half the card's width."""
    return obj(name, [rect((344, 52))], [
        half_label("Label", label, -172),
        obj("Slider", [rect((180, 32), (1, 0.5), (1, 0.5), (1, 0.5)),
                       {"type": "Slider", "value": 1, "minValue": 0, "maxValue": 1, "trackColor": c("raised"),
                        "fillColor": c("accent"), "handleColor": c("text"),
                        "onValueChanged": [{"target": "SoundManager", "component": "SoundManager_Script",
                                            "op": ref_op}]}], position=(-HALF_GAP, 0)),
    ], position=(x, 0))


def half_stepper(name, label, x, op, value):
    """A labelled value with - and + steps filling half the card's width."""
    right = 172 - HALF_GAP
    return obj(name, [rect((344, 52))], [
        half_label("Label", label, -172, 156),
        step_button("Smaller", "-", op, -1, right - 150, 0, (44, 48)),
        text("Value", value, "caption", "text", (84, 48), (0.5, 0.5), (0.5, 0.5), (right - 86, 0), bold=True),
        step_button("Larger", "+", op, 1, right - 22, 0, (44, 48)),
    ], position=(x, 0))


def settings_dialog():
    """Quality, volumes, the UI size, the pad's dead zone and the comfort and accessibility
    switches, in a card that fits the largest UI size on the smallest window."""
    G = "Canvas/SettingsDialog/Card/Switches/GhostGap"
    row = 62  # switch rows, 56 high
    cols = (-236, 0, 236)
    return obj("SettingsDialog", [fill_rect(), compact_canvas()], [
        obj("Scrim", template="templates/ui/scrim.json"),
        card((720, 468), opaque=True, children=[
            text("Title", "SETTINGS", "heading", "text", (660, 50), (0.5, 1), (0.5, 1), (0, -36)),
            obj("Quality", [rect((688, 52))], [
                half_label("Label", "QUALITY", -344),
                choice("Low", "LOW", "changeQuality_Settings", 2, -100, 0),
                choice("Medium", "MEDIUM", "changeQuality_Settings", 3, 72, 0),
                choice("High", "HIGH", "changeQuality_Settings", 4, 244, 0),
            ], position=(0, 144)),
            obj("Sound", [rect((688, 52))], [
                half_slider("Master", "VOLUME", -172, "changeVolume"),
                half_slider("Music", "MUSIC", 172, "changeMusic_Vol"),
            ], position=(0, 86)),
            obj("Steps", [rect((688, 52))], [
                half_stepper("UiScale", "UI SIZE", -172, "stepUiScale", "100 %"),
                half_stepper("DeadZone", "DEAD ZONE", 172, "stepPadDeadZone", "15 %"),
            ], position=(0, 28)),
            # Where a full screen cannot grow as far as this card, it says how large they draw.
            text("ScaleNote", "", "caption", "muted", (688, 28), (0.5, 0.5), (0.5, 0.5), (0, -12)),
            obj("Switches", [rect((688, 3 * row))], [
                switch("Shake", "CAMERA SHAKE", "toggleCameraShake", cols[0], row),
                switch("LookAhead", "LOOK-AHEAD", "toggleLookAhead", cols[1], row),
                switch("ReducedMotion", "REDUCED MOTION", "toggleReducedMotion", cols[2], row),
                switch("Ghost", "GHOST", "toggleGhost", cols[0], 0),
                # The running gap to the ghost on the stunt HUD (GhostGapSwitch keeps its own key).
                switch("GhostGap", "GHOST GAP", None, cols[1], 0,
                       on_click=[call(G, "toggle", component="GhostGapSwitch")],
                       extra=[{"type": "GhostGapSwitch"}]),
                switch("GasToggle", "TAP FOR GAS", "toggleGasLatch", cols[2], 0),
                switch("ColourSafe", "COLOUR-SAFE", "toggleColourSafe", cols[0], -row),
                plain_button("Close", "CLOSE", m("settingsDialoug", False), (cols[2], -row), (228, 56)),
            ], position=(0, -122)),
        ]),
    ], active=False)


def over_stage(home):
    """The home screen over the live 3D stage (the garage's turntable in the forest, drawn behind
    the canvases): no full-screen backdrop, the buttons keep their places, and the words that lie
    straight on the picture get a backing of their own so they read on any sky."""
    home.pop("template")
    home["components"] = [fill_rect()] + home.get("components", [])
    plate = obj("TitlePlate", [rect((640, 176)), {"type": "Panel", "color": [0.06, 0.07, 0.10, 0.62],
                                                  "raycastTarget": False}], position=(0, 150))
    strip = obj("HintStrip", [rect((0, 56), (0, 0), (1, 0), (0.5, 0)), {"type": "Panel",
                                                                       "color": [0.06, 0.07, 0.10, 0.66],
                                                                       "raycastTarget": False}], position=(0, 0))
    # Backings first: they draw under the words and never take the keyboard focus.
    home["children"] = [plate, strip] + home["children"]
    return home


def main_menu():
    home = screen("Home", "", [
        text("Name", "STUNTLINE", "display", "accent", (1000, 110), (0.5, 0.5), (0.5, 0.5), (0, 178)),
        text("Tagline", "flip it, land it, ride the line", "body", "muted", (900, 40), (0.5, 0.5), (0.5, 0.5),
             (0, 112)),
        button("Play", "PLAY", "primary", m("modeButton"), (0, 36)),
        button("Levels", "STUNT LEVELS", "secondary", m("playButton"), (0, -60)),
        # Left of STUNT LEVELS: the stage's bike stands on the right.
        button("Create", "CREATE", "small", m("createButton"), (-400, -60)),
        button("Settings", "SETTINGS", "secondary", m("settingsDialoug", True), (-200, -156)),
        button("Controls", "CONTROLS", "secondary", m("controlsDialog", True), (200, -156)),
        # The small row stays clear of the hint where a 16:9 window holds the canvas to 620 high.
        button("Replays", "REPLAYS", "small", m("replaysButton"), (-360, -236)),
        button("RateUs", "RATE US", "small", m("RateUsDialgueActive"), (-120, -236)),
        button("MoreGames", "MORE GAMES", "small", m("moreAppsButton"), (120, -236)),
        button("Privacy", "PRIVACY", "small", m("privacyButton_Click"), (360, -236)),
        hint("Arrows or d-pad: move  ·  Enter or A: choose  ·  Esc or B: back"),
        obj("XpChip", template="templates/ui/xp_chip.json"),
    ], active=True, extra=[{"type": "ExtraBigBannerLeftEnableAndDisableScript"}])
    over_stage(home)

    # The lock dims the card and says why under its description, so the title still reads.
    race_lock = obj("Lock", [fill_rect(), {"type": "Panel", "color": [0.03, 0.04, 0.06, 0.6]}], [
        text("Text", "LOCKED\nunlock two stunt levels", "caption", "text", (400, 70), (0.5, 0.5), (0.5, 0.5),
             (0, -126), bold=True),
    ])
    mode = screen("Mode", "CHOOSE A MODE", [
        back_button("backButton"),
        mode_card("StuntCard", "STUNT", "%d courses of ramps,\nloops and flips" % LEVEL_COUNT, "accent",
                  "SinglePlayer_Mode", width=CARD_W, height=CARD_H, label_y=74, body_y=-38),
        mode_card("RaceCard", "RACE", "beat a rival rider\nto the flag", "steel", "MultiPlayer_Mode", race_lock,
                  width=CARD_W, height=CARD_H, label_y=74, body_y=-38),
        mode_card("RaceLevelsCard", "RACE LEVELS", "%d timed tracks,\nram your rival" % RACE_LEVEL_COUNT, "gold",
                  "RaceLevels_Mode", width=CARD_W, height=CARD_H, label_y=74, body_y=-38),
        # Over the foot of the cards for its two seconds.
        obj("Notice", [rect((COMPACT_LAYOUT[0] - 30, 72), (0.5, 0), (0.5, 0), (0.5, 0)),
                       {"type": "Panel", "color": c("danger")}], [
            text("Text", "Race mode opens once two stunt levels are unlocked", "body", "text", bold=True)],
            position=(0, 12), active=False),
    ], extra=[compact_canvas(0)])
    # The three mode cards side by side, under the title band.
    for n, name in enumerate(["StuntCard", "RaceCard", "RaceLevelsCard"]):
        child(mode, name)["position"] = [(n - 1) * (CARD_W + CARD_GAP), -44, 0]
    child(mode, "Title")["position"][0] = MODE_TITLE_X
    # The race lock's text fits the narrower card.
    race_lock["children"][0]["components"][0]["size"] = [CARD_W - 16, 70, 0]
    race_lock["children"][0]["position"] = [0, -CARD_H / 2 + 44, 0]

    race_levels = screen("RaceLevels", "RACE LEVELS", [
        back_button("backmyself"),
        obj("Grid", [rect((0, 0))], [race_level_button(i) for i in range(RACE_LEVEL_COUNT)], position=(0, -10)),
        hint("Beat the clock and your rival: each win opens the next track"),
    ], extra=[compact_canvas(0)])

    difficulty = screen("Difficulty", "OPPONENT", [
        back_button("backmyself"),
        button("Easy", "EASY", "secondary", m("Easy_Opponent"), (0, 110)),
        button("Normal", "NORMAL", "primary", m("Normal_Opponent"), (0, 0)),
        button("Expert", "EXPERT", "secondary", m("Expert_Opponent"), (0, -110)),
        hint("How hard your rival rides"),
    ], extra=[compact_canvas(0)])
    world = screen("World", "WORLD", [
        back_button("backmyself"),
        button("Forest", "FOREST", "secondary", m("ForestSelect"), (0, 110), label_color="ok"),
        button("Desert", "DESERT", "secondary", m("DesertSelect"), (0, 0), label_color="gold"),
        button("Snow", "SNOW", "secondary", m("SnowSelect"), (0, -110), label_color="text"),
        hint("Where the race is ridden"),
    ], extra=[compact_canvas(0)])
    levels = screen("Levels", "STUNT LEVELS", [
        back_button("backButton"),
        obj("Strip", [rect((0, 0))], [level_button(i) for i in range(LEVEL_COUNT)], position=(SCROLL_INIT_X, 20)),
        button("Prev", "<", "square", m("scrollStrip", -1), (-360, -220), style="title"),
        button("Next", ">", "square", m("scrollStrip", 1), (360, -220), style="title"),
        button("Rewarded", "+1 LEVEL  ·  WATCH A VIDEO", "secondary", m("showrewarded"), (0, -220),
               label_color="gold", style="caption"),
        hint("Locked levels open as you finish the one before"),
        anchored("RecordsAnchor", (1, 1), (-24 - 110, -60), button("Records", "RECORDS", "small",
                                                                  records_call("open"))),
        anchored("MyLevelsAnchor", (1, 1), (-24 - 110, -136), button("MyLevels", "MY LEVELS", "small",
                                                                    my_levels_call("open"))),
    ])
    # The strip's own y stays 0 (the controller sets its position); its parent carries the offset.
    kids = levels["children"]
    i = next(n for n, k in enumerate(kids) if k["name"] == "Strip")
    strip = kids[i]
    strip["position"] = [SCROLL_INIT_X, 0, 0]
    kids[i] = obj("StripFrame", [rect((0, 0))], [strip], position=(0, 20))

    loading = screen("Loading", "LOADING", [
        obj("Bar", [rect((640, 28)), {"type": "Slider", "value": LOADING_START, "minValue": 0, "maxValue": 1,
                                      "interactable": False, "trackColor": c("raised"), "fillColor": c("accent"),
                                      "handleColor": c("accent")}]),
        hint("Lean back on take-off to flip backwards, forward to flip forwards"),
    ], extra=[
        # A canvas of its own sorted above the garage's (2 and 3): the select hands over to the
        # loading screen, which must cover the garage still beneath it.
        {"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720, "matchWidthOrHeight": 0.5,
         "sortOrder": 10, "minLayoutWidth": COMPACT_LAYOUT[0], "minLayoutHeight": COMPACT_LAYOUT[1]}])

    exit_dialog = dialog("ExitDialog", "LEAVE STUNTLINE?", "Your progress is saved.", [
        button("Yes", "YES", "small", m("yes"), (-130, -150)),
        button("No", "NO", "small", m("no"), (130, -150)),
    ])
    settings = settings_dialog()
    rate = dialog("RateDialog", "ENJOYING STUNTLINE?", "A rating helps other riders find the game.", [
        button("Rate", "RATE", "small", m("rateUSButton"), (-230, -150)),
        button("NotNow", "NOT NOW", "small", m("not_now_rate"), (0, -150)),
        button("DontLike", "NO THANKS", "small", m("dont_like_rate"), (230, -150)),
    ])
    controls = controls_dialog()

    screens = [home, mode, race_levels, difficulty, world, levels, loading, settings, controls, rate, exit_dialog,
               records_dialog(), my_levels_dialog()]
    # No canvas-wide background: every screen brings its own, and the garage's turntable is
    # drawn in 3D behind the canvases.
    cv = canvas("Canvas", screens)

    C = "Canvas/"
    handler = {
        "type": "Menus_Script_Handler",
        "loadingScreenObject": C + "Loading",
        "main_menu_screen": C + "Home",
        "level_selection": C + "Levels",
        "DifficultiScreen": C + "Difficulty",
        "worldScreen": C + "World",
        "modeScreen": C + "Mode",
        "rewardedAdsButton": C + "Levels/Rewarded",
        "levelParent": C + "Levels/StripFrame/Strip",
        "LOADINGSLIDER": C + "Loading/Bar",
        "ScrolViewInitPosX": SCROLL_INIT_X,
        "loadScreenSeconds": OPENING_COVER,
        "vehicleSelection": "Garage/Showcase",
        "garage": "Garage/Showcase/Hud/Panel",
        "exit": C + "ExitDialog",
        "XPText": C + "Home/XpChip/Value",
        "XPText_garage": "Garage/Showcase/Hud/Panel/XP/Value",
        "multiplayerCardLock": C + "Mode/RaceCard/Lock",
        "modeunlockDilague": C + "Mode/Notice",
        "raceLevelScreen": C + "RaceLevels",
        "raceLevelParent": C + "RaceLevels/Grid",
        "settings_Dialoug": C + "SettingsDialog",
        "lowButton": C + "SettingsDialog/Card/Quality/Low",
        "mediumButton": C + "SettingsDialog/Card/Quality/Medium",
        "highButton": C + "SettingsDialog/Card/Quality/High",
        "volumeSilder_ref": C + "SettingsDialog/Card/Sound/Master/Slider",
        "musicSilder_ref": C + "SettingsDialog/Card/Sound/Music/Slider",
        "rateusdialogue": C + "RateDialog",
        "controlsScreen": C + "ControlsDialog",
        "cameraShakeButton": C + "SettingsDialog/Card/Switches/Shake",
        "lookAheadButton": C + "SettingsDialog/Card/Switches/LookAhead",
        "ghostButton": C + "SettingsDialog/Card/Switches/Ghost",
        "colourSafeButton": C + "SettingsDialog/Card/Switches/ColourSafe",
        "reducedMotionButton": C + "SettingsDialog/Card/Switches/ReducedMotion",
        "gasLatchButton": C + "SettingsDialog/Card/Switches/GasToggle",
        "uiScaleText": C + "SettingsDialog/Card/Steps/UiScale/Value",
        "uiScaleNote": C + "SettingsDialog/Card/ScaleNote",
        "deadZoneText": C + "SettingsDialog/Card/Steps/DeadZone/Value",
    }
    # The garage controller shares the menu controller's object and comes after it (its back
    # key acts late in the frame); it starts disabled: the menu enables it.
    garage_fields = garage_generator().selection_fields(len(garage_generator().NAMES))
    garage_fields.update({"type": "VehicleSelection", "enabled": False, "main_menu_screen": C + "Home"})
    records = {"type": "RecordsCard", "dialog": C + "RecordsDialog", "title": C + "RecordsDialog/Card/Title",
               "rows": [C + "RecordsDialog/Card/Row%d" % (i + 1) for i in range(RECORD_ROWS)],
               "raceButtons": [C + "RecordsDialog/Card/Race%d" % (i + 1) for i in range(RECORD_ROWS)],
               "watchButtons": [C + "RecordsDialog/Card/Watch%d" % (i + 1) for i in range(RECORD_ROWS)],
               "levelCount": LEVEL_COUNT}
    D = C + "MyLevelsDialog/Card/"
    my_levels = {"type": "MyLevelsCard", "dialog": C + "MyLevelsDialog", "title": D + "Title", "empty": D + "Empty",
                 "status": D + "Status", "rows": [D + "Row%d" % (i + 1) for i in range(MY_LEVEL_ROWS)],
                 "playButtons": [D + "Play%d" % (i + 1) for i in range(MY_LEVEL_ROWS)],
                 "exportButtons": [D + "Export%d" % (i + 1) for i in range(MY_LEVEL_ROWS)],
                 "prevButton": D + "Prev", "nextButton": D + "Next"}
    return {"objects": [
        sound_manager(),
        ads_plugin(),
        obj(M, [handler, garage_fields, records, my_levels]),
        cv,
        {"name": "Garage", "template": "templates/garage/garage.json"},
        focus_layer(),
    ]}


def consent():
    body = ('Stuntline shows ads to stay free. With your consent they may be personalised. '
            'Read our <link="terms">Terms</link> and our <link="privacy">Privacy Policy</link>.')
    def answer(name, label, on_click, x, color, label_color):
        return obj(name, [rect((320, 72)), {"type": "Image", "color": c(color)},
                          {"type": "Button", "normalColor": [1, 1, 1, 1], "pressedColor": [0.78, 0.78, 0.78, 1],
                           "onClick": on_click}],
                   [text("Label", label, "button", label_color)], position=(x, -150))
    # The card fits the compact canvas (both answers side by side in it), so it grows fully; it
    # is opaque so the title behind does not show through the text.
    terms = obj("Terms", [fill_rect(), compact_canvas()], [
        obj("Scrim", template="templates/ui/scrim.json"),
        card((720, 460), opaque=True, children=[
            text("Title", "BEFORE YOU RIDE", "heading", "text", (660, 60), (0.5, 1), (0.5, 1), (0, -56)),
            obj("Body", [rect((640, 170), (0.5, 0.5), (0.5, 0.5)),
                         {"type": "RichText", "text": body, "fontSize": TYPE["body"], "color": c("muted"),
                          "linkColor": c("accent")},
                         {"type": "HrefManager", "hyperlinkName": ["terms", "privacy"],
                          "hyperlinkURL": ["config:termsUrl", "config:privacyUrl"]}], position=(0, 40)),
            answer("Yes", "I AGREE", [call("Consent", "OnClickYes", component="UserConsentManager")], -170,
                   "accent", "ink"),
            answer("No", "NO THANKS", [call("Consent", "OnClickNo", component="UserConsentManager")], 170,
                   "raised", "text"),
        ]),
    ], active=False)
    privacy = anchored("PrivacyAnchor", (1, 0), (-134, 56), button(
        "Privacy", "PRIVACY", "small", [call("Consent", "showTerms", component="UserConsentManager")]))
    privacy["children"][0]["active"] = False
    # The name and the corner button fit the compact canvas.
    cv = canvas("Canvas", compact=True, children=[
        obj("Background", [fill_rect(), {"type": "Panel", "color": c("ink")}], [
            text("Name", "STUNTLINE", "display", "accent", (1000, 120), (0.5, 0.5), (0.5, 0.5), (0, 40)),
        ]),
        privacy,
        terms,
    ])
    return {"objects": [
        obj("Services", [{"type": "RemoteConfig_FB_Script"}, {"type": "FireBaseAnalyticsScript"}]),
        ads_plugin(),
        sound_manager(),
        obj("Consent", [{"type": "UserConsentManager", "TermsPanel": "Canvas/Terms",
                         "PrivacyButton": "Canvas/PrivacyAnchor/Privacy", "Background": "Canvas/Background"}]),
        cv,
        focus_layer(),
    ]}


def splash():
    return {"objects": [
        obj("Splash", [{"type": "SplashVideo"}]),
        canvas("Canvas", [obj("Background", [fill_rect(), {"type": "Panel", "color": c("ink")}], [
            text("Name", "STUNTLINE", "display", "accent", (1000, 120), (0.5, 0.5), (0.5, 0.5))])]),
    ]}


def scene_files():
    return {"Main_Menu.json": main_menu(), "Consent.json": consent(), "Splash.json": splash()}
