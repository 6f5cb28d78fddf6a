"""The race part of the gameplay scene: the race manager, its level container (race levels 1-11,
child 0 an empty object so that child n is level n), the three worlds, the race camera and the
race screen. The levels and worlds are inactive instances: each is loaded from its file when a
race starts on it.
tools/stunt/make_level1.py puts race_root() into assets/scenes/Level1.json.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import race_content  # noqa: E402
from hud_widgets import COMPACT_LAYOUT, COUNT_IN_BOX, fill, rect, ride_clock, text  # noqa: E402

ROOT_NAME = "Race"
MANAGER = f"{ROOT_NAME}/RaceManager"
HUD = f"{ROOT_NAME}/Hud"
P = f"{HUD}/Primary"

CARD = [0.08, 0.1, 0.14, 0.96]
DIM = [0, 0, 0, 0.55]
SOFT = [0.78, 0.82, 0.9, 1]
GOLD = [1.0, 0.82, 0.25, 1]
GREEN = [0.18, 0.62, 0.32, 1]
RED = [0.78, 0.22, 0.18, 1]
BLUE = [0.2, 0.42, 0.78, 1]
GREY = [0.3, 0.34, 0.42, 1]
ORANGE = [0.92, 0.5, 0.12, 1]
PLATE = [0, 0, 0, 0.45]


def call(op, arg=None):
    c = {"target": MANAGER, "component": "Gameplay_Script_Handler", "op": op}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, label, pos, size, color, click=(), press=None, release=None, font=26, anchor=(0.5, 0.5),
           pivot=(0.5, 0.5), active=True):
    b = {"type": "Button", "normalColor": [1, 1, 1, 1], "pressedColor": [0.75, 0.75, 0.75, 1]}
    if click:
        b["onClick"] = [call(*c) if isinstance(c, tuple) else call(c) for c in click]
    if press:
        b["onPress"] = [call(press)]
    if release:
        b["onRelease"] = [call(release)]
    o = {"name": name, "position": [*pos, 0], "components": [
        rect(anchor, anchor, size, pivot), {"type": "Image", "color": color}, b],
        "children": [{"name": "Label", "components": [
            fill(), {"type": "Text", "text": label, "fontSize": font, "bold": True}]}]}
    if not active:
        o["active"] = False
    return o


W, H = 640, 460
BW, BH = 176, 68


def row(buttons, y=-H / 2 + 30 + BH / 2):
    """Buttons left to right; the last is the dialog's main action. It comes first among the
    card's children, so the keyboard focus lands on it first."""
    gap = 20
    total = len(buttons) * BW + (len(buttons) - 1) * gap
    x0 = -total / 2 + BW / 2
    placed = [button(n, label, (x0 + i * (BW + gap), y), (BW, BH), color, click=ops)
              for i, (n, label, color, ops) in enumerate(buttons)]
    return placed[::-1]


def dialog(name, title, accent, body, buttons, hint=""):
    card = {"name": "Card", "components": [rect(size=(W, H)), {"type": "Panel", "color": CARD}], "children": [
        {"name": "Band", "components": [rect((0, 1), (1, 1), (0, 96), (0.5, 1)), {"type": "Panel", "color": accent}],
         "children": [{"name": "Title", "components": [
             fill(), {"type": "Text", "text": title, "fontSize": 44, "bold": True}]}]},
        *row(buttons), *body]}
    if hint:
        card["children"].append(text("Hint", hint, 18, pos=(0, -H / 2 - 26), box=(W, 30), color=SOFT))
    return {"name": name, "active": False, "components": [fill(), {"type": "Panel", "color": DIM}], "children": [card]}


def bar(name, label, pos, width, colour, filler="Fill", anchor=(0, 1), pivot=(0, 1), extra=()):
    return {"name": name, "position": [*pos, 0], "components": [
        rect(anchor, anchor, (width, 26), pivot), {"type": "Panel", "color": PLATE, "raycastTarget": False}],
        "children": [
            {"name": filler, "components": [rect((0, 0), (1, 1)), {"type": "Image", "color": colour,
                                                                    "fillMethod": "horizontal",
                                                                    "raycastTarget": False}]},
            text("Label", label, 18, pos=(0, 26), box=(width, 24), bold=True, anchor=(0.5, 0.5)),
            *extra]}


def offer(name, title, body, yes_ops, seconds):
    # The countdown's label is a direct child of the offer: when it runs out, the timer hides the
    # label's parent, which takes the whole offer off the screen and leaves the fail dialog.
    timer = {"name": "Seconds", "position": [0, -10, 0], "components": [
        rect(size=(200, 90)), {"type": "Text", "text": str(seconds), "fontSize": 72, "bold": True, "color": GOLD},
        {"type": "RewardTimer", "TimerText": f"{HUD}/{name}/Seconds", "TimerVal": seconds}]}
    # The number blinks; the caption under it stays, so the card never looks empty.
    o = dialog(name, title, ORANGE, [text("Body", body, 24, pos=(0, 78), box=(W - 60, 60), color=SOFT),
                                     text("SecondsCaption", "SECONDS TO DECIDE", 20, pos=(0, -72), box=(W - 60, 30),
                                          color=SOFT, bold=True)],
               [("No", "GIVE UP", GREY, ["CrossButton"]), ("Yes", "CONTINUE", GREEN, yes_ops)])
    o["children"].append(timer)
    return o


PLAYER_BLUE = [0.3, 0.75, 1.0, 1]
RIVAL_RED = [0.95, 0.3, 0.25, 1]


def distance_bar():
    """Two lanes on one plate, the player's above the rival's. The markers ride on the tips of the
    fills (the race rules put them at x = -138 + share * 290, y = +11 and -11, from the centre)."""
    def lane(name, colour, top):
        a, b = ((0, 0.5), (1, 1)) if top else ((0, 0), (1, 0.5))
        return {"name": name, "components": [
            rect(a, b), {"type": "Image", "color": colour[:3] + [0.8], "fillMethod": "horizontal", "fillAmount": 0,
                         "raycastTarget": False}]}

    def marker(name, colour, y):
        return {"name": name, "position": [-138, y, 0], "components": [
            rect(size=(20, 20)), {"type": "Image", "color": [1, 1, 1, 1], "raycastTarget": False}],
            "children": [{"name": "Dot", "components": [
                rect(size=(14, 14)), {"type": "Image", "color": colour, "raycastTarget": False}]}]}

    def tag(name, label, colour, y):
        return text(name, label, 18, pos=(-8, y), box=(72, 22), color=colour, bold=True, anchor=(1, 0.5),
                    pivot=(1, 0.5), align="MiddleRight")

    return {"name": "Distance", "position": [40, -24, 0], "components": [
        rect((0.5, 1), (0.5, 1), (290, 44), (0.5, 1)), {"type": "Panel", "color": PLATE, "raycastTarget": False}],
        "children": [
            lane("PlayerFill", PLAYER_BLUE, True),
            lane("EnemyFill", RIVAL_RED, False),
            {"name": "Divider", "components": [rect((0, 0.5), (1, 0.5), (0, 2)),
                                               {"type": "Panel", "color": [1, 1, 1, 0.35], "raycastTarget": False}]},
            {"name": "Finish", "position": [4, 0, 0], "components": [
                rect((1, 0), (1, 1), (8, 8), (0, 0.5)), {"type": "Panel", "color": [1, 1, 1, 0.9],
                                                          "raycastTarget": False}]},
            {"name": "Names", "position": [-4, 0, 0], "components": [
                rect((0, 0), (0, 1), (84, 0), (1, 0.5)), {"type": "Panel", "color": PLATE, "raycastTarget": False}],
             "children": [tag("You", "YOU", PLAYER_BLUE, 11), tag("Rival", "RIVAL", RIVAL_RED, -11)]},
            marker("PlayerIcon", PLAYER_BLUE, 11),
            marker("EnemyIcon", RIVAL_RED, -11)]}


def engine_button():
    """Low in the middle, where the driving controls come up: not over the bikes on the line. The
    hint over it says the keys start the engine too."""
    b = button("EngineButton", "START ENGINE", (0, 60), (300, 90), GREEN, click=["StartEngine"], font=30,
               anchor=(0.5, 0), pivot=(0.5, 0), active=False)
    b["children"].append({"name": "HintPlate", "position": [0, 72, 0], "components": [
        rect(size=(440, 34)), {"type": "Panel", "color": PLATE, "raycastTarget": False}]})
    b["children"].append(text("Hint", "ENTER OR GAS STARTS THE ENGINE", 20, pos=(0, 72), box=(420, 30), color=SOFT,
                              bold=True))
    return b


def hud(portraits):
    def pad(name, label, anchor, x, press, release):
        return button(name, label, (x, 24), (150, 150), [0, 0, 0, 0.35], press=press, release=release, font=28,
                      anchor=anchor, pivot=(0.5, 0))

    distance = distance_bar()
    primary = {"name": "Primary", "components": [fill()], "children": [
        {"name": "Gp1", "components": [fill()], "children": [
            button("PauseButton", "II", (-24, -24), (76, 76), PLATE, click=["pause_game_play"], font=34,
                   anchor=(1, 1), pivot=(1, 1))]},
        {"name": "Gp2", "components": [fill()], "children": [
            button("CameraButton", "CAM", (-112, -24), (76, 76), PLATE, click=["ChangeCameraButton"], font=22,
                   anchor=(1, 1), pivot=(1, 1))]},
        {"name": "Gp3", "components": [fill()], "children": [
            button("ArrowButton", "ARROWS", (-200, -24), (110, 76), PLATE, click=["ArrowsControlsActive"], font=20,
                   anchor=(1, 1), pivot=(1, 1)),
            button("TiltButton", "TILT", (-200, -24), (110, 76), PLATE, click=["TiltControlsActive"], font=20,
                   anchor=(1, 1), pivot=(1, 1), active=False),
            button("SteeringButton", "BUTTONS", (-200, -24), (110, 76), PLATE, click=["SteeringControlsActive"],
                   font=20, anchor=(1, 1), pivot=(1, 1), active=False)]},
        bar("Health", "HEALTH", (24, -50), 260, [1, 1, 1, 1]),
        distance,
        # The ride's own time, under the time limit and its fill bar.
        ride_clock((0, -118), (170, 42), 28),
        {"name": "TimeBar", "active": False, "position": [0, -24, 0], "components": [
            rect((0.5, 1), (0.5, 1), (190, 56), (0.5, 1)), {"type": "Panel", "color": PLATE, "raycastTarget": False}],
         "children": [
             {"name": "Timer", "components": [fill(), {"type": "Text", "text": "0", "fontSize": 40, "bold": True},
                                              {"type": "TimeScript", "TimerText": f"{P}/TimeBar/Timer", "mm_ss": True}]},
             {"name": "TimerFill", "position": [0, -30, 0], "components": [
                 rect((0, 0), (1, 0), (0, 6), (0.5, 0)),
                 {"type": "Image", "color": GOLD, "fillMethod": "horizontal", "raycastTarget": False}]}]},
        {"name": "Portrait", "position": [24, -112, 0], "components": [
            rect((0, 1), (0, 1), (96, 96), (0, 1)), {"type": "Image", "picture": portraits[0], "raycastTarget": False},
            {"type": "OpponentSelect", "selectedOpponent": portraits, "lastSprite": f"{P}/Portrait"}],
         "children": [text("Caption", "RIVAL", 18, pos=(48, -108), box=(96, 24), bold=True, anchor=(0, 1),
                           pivot=(0.5, 0.5))]},
        # Hung from the top under the run clock (which ends 160 down), clear of it on any canvas.
        {"name": "CountDown", "active": False, "position": [0, -164, 0],
         "components": [rect((0.5, 1), (0.5, 1), COUNT_IN_BOX, (0.5, 1)), {"type": "Panel", "color": [0, 0, 0, 0.5], "raycastTarget": False}],
         "children": [text(f"Step{i}", s, 150, box=COUNT_IN_BOX, color=GOLD, bold=True, active=False)
                      for i, s in enumerate(["3", "2", "1"])]},
        engine_button(),
        {"name": "Controls", "active": False, "components": [fill()], "children": [
            pad("LeanBack", "LEAN\nBACK", (0, 0), 110, "leftmove", "leftdmove"),
            pad("LeanForward", "LEAN\nFWD", (0, 0), 280, "rightmove", "rightdmove"),
            pad("Brake", "BRAKE", (1, 0), -280, "brakec", "braked"),
            pad("Gas", "GAS", (1, 0), -110, "accerate", "deaccerate")]},
    ]}
    result = dialog("Complete", "RACE COMPLETE", GREEN, [
        text("XpCaption", "YOUR XP", 22, pos=(0, 96), box=(W - 40, 34), color=SOFT),
        text("Xp", "   0", 60, pos=(0, 46), box=(W - 40, 76), color=GOLD, bold=True),
        text("RankFirst", "1ST PLACE", 40, pos=(0, -20), box=(W - 40, 56), color=GOLD, bold=True, active=False),
        text("RankSecond", "2ND PLACE", 40, pos=(0, -20), box=(W - 40, 56), color=SOFT, bold=True, active=False),
        button("DoubleXp", "DOUBLE XP", (0, -24), (240, 56), BLUE,
               click=["WatchVideoClicked_DoubleXp"], font=24, active=False),
        # The ride's time against the level's best, the medal its targets give and how far off the
        # next one was (TrialResultCard), between the DOUBLE XP offer and the buttons.
        {"name": "Trial", "position": [0, -93, 0], "components": [
            rect(size=(W - 40, 72)), {"type": "TrialResultCard", "timeLine": f"{HUD}/Complete/Card/Trial/Time",
                                      "medalLine": f"{HUD}/Complete/Card/Trial/Medal",
                                      "nextLine": f"{HUD}/Complete/Card/Trial/Next"}],
         "children": [text("Time", "", 22, pos=(0, 22), box=(W - 40, 28), bold=True),
                      text("Medal", "", 22, pos=(0, 0), box=(W - 40, 26), color=GOLD, bold=True),
                      text("Next", "", 17, pos=(0, -21), box=(W - 40, 22), color=SOFT)]}],
        [("Home", "HOME", GREY, ["home"]), ("Restart", "RESTART", GREY, ["restart_game_play"]),
         ("Next", "NEXT", ORANGE, ["next_button_pressed"])])
    fail = dialog("Fail", "RACE LOST", RED, [
        text("HitReason", "Your bike was wrecked.", 30, pos=(0, 40), box=(W - 40, 50), active=False),
        text("TimeOverReason", "Time is up.", 30, pos=(0, 40), box=(W - 40, 50), active=False),
        text("SecondReason", "Your rival finished first.", 30, pos=(0, 40), box=(W - 40, 50), active=False)],
        [("Home", "HOME", GREY, ["home"]), ("Restart", "RESTART", ORANGE, ["restart_game_play"])])
    # Laid out for the compact canvas, so it grows to the largest UI size on the smallest window.
    return {"name": "Hud", "components": [{"type": "Canvas", "sortOrder": 10, "matchWidthOrHeight": 0,
                                           **COMPACT_LAYOUT}], "children": [
        primary,
        dialog("Objective", "OBJECTIVE", BLUE, [
            text("Text", "", 28, pos=(0, 20), box=(W - 60, 160), color=SOFT)], [("Ok", "OK", GREEN, ["Ok_dailoug_pressed"])]),
        dialog("Pause", "PAUSED", BLUE, [
            text("Note", "Arrows choose  \u00b7  Enter presses  \u00b7  Esc resumes", 24, box=(W - 40, 50), color=SOFT)],
            [("Home", "HOME", GREY, ["home"]), ("Restart", "RESTART", GREY, ["restart_game_play"]),
             ("Resume", "RESUME", GREEN, ["resume_game_play"])]),
        result,
        fail,
        dialog("RateUs", "ENJOYING THE RACE?", BLUE, [
            text("Body", "Rate Stuntline and tell us how it rides.", 26, pos=(0, 30), box=(W - 60, 80), color=SOFT)],
            [("DontLike", "NO", GREY, ["dont_like_rate"]), ("NotNow", "LATER", GREY, ["not_now_rate"]),
             ("Rate", "RATE", ORANGE, ["rateUSButton"])]),
        offer("HitOffer", "WRECKED!", "Ride on with a repaired bike and 30 more seconds?",
              ["WatchVideoClicked_Hit"], 8),
        offer("TimeOffer", "TIME IS UP!", "Take 70 more seconds?",
              ["WatchVideoClicked_Time"], 8),
        {"name": "Loading", "active": False, "components": [fill(), {"type": "Panel", "color": [0.05, 0.06, 0.09, 1]}],
         "children": [text("Text", "LOADING", 48, bold=True, color=SOFT)]},
    ]}


def dialog_focus():
    """The keyboard and pad focus ring over the race dialogs, on a canvas above the race screen."""
    bar = 5

    def edge(name, amin, amax, pivot, size):
        return {"name": name, "components": [rect(amin, amax, size, pivot),
                                             {"type": "Panel", "color": GOLD, "raycastTarget": False}]}
    return {"name": "Focus", "components": [
        {"type": "Canvas", "sortOrder": 500, "matchWidthOrHeight": 0},
        {"type": "MenuFocus", "ring": f"{ROOT_NAME}/Focus/Ring", "enabled": False}], "children": [
        {"name": "Ring", "active": False, "components": [rect((0, 0), (0, 0), (100, 100), (0, 0))], "children": [
            edge("Top", (0, 1), (1, 1), (0.5, 0), (0, bar)),
            edge("Bottom", (0, 0), (1, 0), (0.5, 1), (0, bar)),
            edge("Left", (0, 0), (0, 1), (1, 0.5), (bar, 2 * bar)),
            edge("Right", (1, 0), (1, 1), (0, 0.5), (bar, 2 * bar))]}]}


def race_root(bike_count):
    portraits = race_content.portrait_paths()
    levels = [{"name": "Level_00"}]
    for n in sorted(race_content.LEVELS):
        levels.append({"name": f"RaceLevel_{n:02d}", "template": f"levels/race/race_{n:02d}.json", "active": False})
    manager = {
        "type": "Gameplay_Script_Handler",
        "objective_dailoug": f"{HUD}/Objective", "objectives": f"{HUD}/Objective/Card/Text",
        "gp_1": f"{P}/Gp1", "gp_2": f"{P}/Gp2", "gp_3": f"{P}/Gp3",
        "engineButton": f"{P}/EngineButton", "loadingScreenObject": f"{HUD}/Loading",
        "pause_dailoug": f"{HUD}/Pause", "level_fail": f"{HUD}/Fail", "level_complete_canvas": f"{HUD}/Complete",
        "primary_Canvas": P, "totalLevels_Parent": f"{ROOT_NAME}/Levels",
        "VehicleNo": [f"Bike_{i}" for i in range(bike_count)],
        "vehicleTemplates": [f"templates/bike_{i}.json" for i in range(bike_count)],
        "hitReason": f"{HUD}/Fail/Card/HitReason", "timeoverReason": f"{HUD}/Fail/Card/TimeOverReason",
        "secondReason": f"{HUD}/Fail/Card/SecondReason", "rate_us_dialoug": f"{HUD}/RateUs",
        "healthFiller": f"{P}/Health/Fill", "player_DistanceFiller": f"{P}/Distance/PlayerFill",
        "enemy_DistanceFiller": f"{P}/Distance/EnemyFill", "rccControls": f"{P}/Controls",
        "steeringButton": f"{P}/Gp3/SteeringButton", "tiltButton": f"{P}/Gp3/TiltButton",
        "arrowButton": f"{P}/Gp3/ArrowButton", "timeBar": f"{P}/TimeBar", "countDown": f"{P}/CountDown",
        "Xptext": f"{HUD}/Complete/Card/Xp",
        "fogcolor_forest": [0.8118, 0.8902, 0.9255, 1], "fogcolor_desert": [0.9529, 0.8667, 0.7098, 1],
        "fogcolor_snow": [0.8863, 0.9255, 0.9569, 1],
        "RewardedVideoDialogue": f"{HUD}/HitOffer", "RewardedVideoDialogue_timeover": f"{HUD}/TimeOffer",
        "timerFiller_sprite": f"{P}/TimeBar/TimerFill",
        "timeAllow": [race_content.LEVELS[n][0] for n in sorted(race_content.LEVELS)],
        "rank_first_image": f"{HUD}/Complete/Card/RankFirst", "rank_second_image": f"{HUD}/Complete/Card/RankSecond",
        "watchVideo_reward_doublexp": f"{HUD}/Complete/Card/DoubleXp",
        "playerDamageRate": 0.25,
        "playerMarker": f"{P}/Distance/PlayerIcon", "enemyMarker": f"{P}/Distance/EnemyIcon",
        "dialogFocus": f"{ROOT_NAME}/Focus",
    }
    # Each world is built only when its race starts: the manager takes the sky and the sun from
    # the world it shows (a reference into it here would build all three at load).
    for w in ("forest", "desert", "snow"):
        manager[f"{w}World"] = f"{ROOT_NAME}/Worlds/{w.capitalize()}"
    return {"name": ROOT_NAME, "active": False, "children": [
        {"name": "Worlds", "children": [
            {"name": w.capitalize(), "template": f"templates/worlds/{w}.json", "active": False}
            for w in ("forest", "desert", "snow")]},
        {"name": "Levels", "active": False, "children": levels},
        hud(portraits),
        dialog_focus(),
        {"name": "RaceManager", "components": [manager]},
    ]}


def mode_select(stunt_roots):
    return {"name": "GameplayMode", "components": [
        {"type": "Gameplay_Mode_Select", "stunt": stunt_roots, "race": ROOT_NAME}]}
