#!/usr/bin/env python3
"""Writes the race content: the opponent bikes, traffic and hurdle templates, the race levels
and the race part of the gameplay scene (tools/stunt/make_level1.py calls race_root()).

Outputs (relative to the checkout):
  assets/templates/race/opponent_N.json   the garage's bikes, ridden by the opponent controller
  assets/templates/race/traffic_car.json  a car that crosses the track ("TrafficCar")
  assets/templates/race/hurdle.json       a low bar that rises and sinks ("hurdle")
  assets/levels/race/race_NN.json         levels 1-9 (single-player, timed) and 10-11 (tracks)
  assets/textures/race/portrait_N.png     the opponent's portraits

A race level's medal times (LevelMedals on its root) come from the expert opponent's time on it,
assets/levels/race/opponent_times.json, which build/tools/race_opponent_times measures headless:
the stunt levels' rule with that time as the proof (tools/levels/medals.py, docs/time-trials.md).
Run race_opponent_times after a level or the opponent changes, then this script.

Each level is a terrain profile built from a seeded list of sections; the opponent's path is
the profile raised to the bike body's height, with a target speed per stretch that is slower
before kickers and pits. Run from anywhere: python3 tools/race/race_content.py
(--check: change nothing, list the files that differ from what the script makes, exit 1 if any).
"""
import copy
import json
import math
import os
import random
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ASSETS = os.path.join(ROOT, "assets")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import generated  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "tools", "levels"))
import medals  # noqa: E402
BIKE_COUNT = 5
BODY_HEIGHT = 0.72
LANE = 1.2  # the opponent's lane, behind the player's (z)  # the bike body's height above the ground at rest
WORLDS = ["forest", "desert", "snow"]
PROPS = {"forest": ["pine", "pine_small", "rock", "bush", "log", "fence"],
         "desert": ["cactus", "cactus_small", "rock_bleached", "crate", "crate_stack"],
         "snow": ["pine_snowy", "pine_snowy_small", "ice_block", "pole"]}

# Level n (1-based): (seconds allowed, section count, hurdles, traffic, pits, seed).
# Levels 10 and 11 are the two-racer tracks (their allowance counts only when a
# single-player race is played on them).
LEVELS = {
    1: (75, 8, 0, 0, 0, 11), 2: (80, 9, 1, 0, 0, 12), 3: (85, 10, 2, 0, 0, 13),
    4: (85, 10, 2, 1, 0, 14), 5: (90, 11, 3, 1, 1, 15), 6: (95, 12, 3, 2, 1, 16),
    7: (100, 12, 4, 2, 1, 17), 8: (105, 13, 4, 2, 2, 18), 9: (110, 14, 5, 2, 2, 19),
    10: (95, 14, 3, 0, 1, 20), 11: (100, 15, 3, 0, 2, 21),
}
# m/s, the path's speed on open ground: at or above the garage bikes' top wheel speed (26-30
# m/s), so the expert opponent holds the throttle there; easier settings ride a share of it.
CRUISE = 30.0
PIT_SPEED = 26.0  # onto a kicker and over its trench, a little under full speed


def r3(v):
    return round(v, 3)


OUT = generated.Output(ASSETS, "tools/race/race_content.py")


def write_png(rel, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        for x in range(w):
            rows.extend(pixel(x, y))
    OUT.write_png(rel, w, h, rows)


# --- portraits: a helmet on a coloured disc, one colour per rival ---

PORTRAIT_COLOURS = [(220, 70, 60), (60, 140, 220), (240, 180, 40), (90, 190, 110)]


def portrait_paths():
    return [f"textures/race/portrait_{i}.png" for i in range(len(PORTRAIT_COLOURS))]


def portraits():
    for i, (r, g, b) in enumerate(PORTRAIT_COLOURS):
        def pixel(x, y, r=r, g=g, b=b):
            cx, cy = x - 48, y - 48
            d = math.hypot(cx, cy)
            if d > 46:
                return (0, 0, 0, 0)
            if d > 42:
                return (255, 255, 255, 255)
            helmet = math.hypot(cx, cy + 4) < 28 and cy < 14
            visor = helmet and -6 < cy < 6 and cx > -4
            if visor:
                return (30, 34, 44, 255)
            if helmet:
                return (min(255, r + 30), min(255, g + 30), min(255, b + 30), 255)
            return (r // 2, g // 2, b // 2, 255)
        write_png(f"textures/race/portrait_{i}.png", 96, 96, pixel)


# --- templates ---

def opponent_template(n):
    """The garage bike n with the opponent controller in place of the player's."""
    with open(os.path.join(ASSETS, "templates", f"bike_{n}.json")) as f:
        doc = json.load(f)
    root = copy.deepcopy(doc["objects"][0])
    mc = next(c for c in root["components"] if c["type"] == "Motorcycle_Controller")
    root["name"] = "Opponent"

    def rename(v):
        return v.replace("Bike/", "Opponent/", 1) if isinstance(v, str) and v.startswith("Bike/") else v

    def fix(o):
        o["layer"] = "Opponent"
        if o.get("tag") == "Player":
            o["tag"] = "Enemy"
        comps = []
        for c in o.get("components", []):
            if c["type"] in ("BodyTrigger", "AudioSource", "ParticleSystem"):
                continue
            for k, v in list(c.items()):
                c[k] = [rename(x) for x in v] if isinstance(v, list) else rename(v)
            comps.append(c)
        o["components"] = comps
        o["children"] = [fix(ch) for ch in o.get("children", []) if ch["name"] not in ("Hud", "Trigger", "Dirt",
                                                                                         "BackflipBurst", "FrontflipBurst",
                                                                                         "CameraPoint")]
        if not o["children"]:
            del o["children"]
        return o

    fix(root)
    root["components"] = [
        {"type": "OpponentRider", "body": "Opponent/Body", "frontWheel": "Opponent/FrontWheel",
         "rearWheel": "Opponent/RearWheel", "speed": mc["speed"], "groundedWeightFactor": mc["groundedWeightFactor"],
         "inAirRotationSpeed": mc["inAirRotationSpeed"], "wheelSpinLimit": mc.get("wheelSpinLimit", 0)},
        {"type": "DistanceCovered"},
    ]
    body = next(c for c in root["children"] if c["name"] == "Body")
    body["components"].append({"type": "EnemyHit", "enemy_damageRate": 0.34, "health": "Opponent/Body/Health/Level"})
    # The opponent rides its own lane beside the player's, so neither blocks the other; this
    # volume reaches across to the player's lane, and a bike that runs into it rams.
    body.setdefault("children", []).append({"name": "RamZone", "layer": "Opponent", "position": [0, 0, -LANE / 2],
                                            "components": [{"type": "BoxCollider", "isTrigger": True,
                                                            "size": [1.6, 0.9, LANE + 0.6]}]})
    # The opponent's health, a bar over the bike that rides with its body (the template's root
    # stays at the start line); its z-scale is the health (seen end-on it would not shrink, so
    # the bar is turned to lie along the track).
    body["children"].append({"name": "Health", "position": [0, 1.48, 0], "rotation": [0, 90, 0], "layer": "Opponent",
                             "children": [
                                 {"name": "Back", "scale": [0.06, 0.16, 1.3], "components": [
                                     {"type": "MeshRenderer", "mesh": "box", "castShadows": False,
                                      "materials": ["Opponent/Body/Health/Dark"]}]},
                                 # In front of the dark back as the camera sees it (from -z,
                                 # which the bar's turn makes +x).
                                 {"name": "Level", "position": [0.02, 0, 0], "scale": [1, 1, 1], "children": [
                                     {"name": "Bar", "scale": [0.08, 0.12, 1.2], "components": [
                                         {"type": "MeshRenderer", "mesh": "box", "castShadows": False,
                                          "materials": ["Opponent/Body/Health/Red"]}]}]},
                                 {"name": "Dark", "components": [{"type": "Material", "color": [0.1, 0.1, 0.12, 1],
                                                                  "unlit": True}]},
                                 {"name": "Red", "components": [{"type": "Material", "color": [0.9, 0.2, 0.15, 1],
                                                                 "unlit": True}]}]})
    return {"objects": [root]}


def traffic_car():
    mat = lambda n, c: {"name": n, "components": [{"type": "Material", "color": c}]}
    box = lambda n, p, s, m: {"name": n, "position": p, "scale": s,
                              "components": [{"type": "MeshRenderer", "mesh": "box", "materials": [f"TrafficCar/{m}"]}]}
    return {"objects": [{"name": "TrafficCar", "tag": "TrafficCar", "layer": "Obstacle", "components": [
        {"type": "RigidBody", "isKinematic": True, "mass": 900},
        {"type": "BoxCollider", "size": [3.6, 1.2, 1.8], "center": [0, 0.75, 0]},
        {"type": "RaceMover", "travel": [0, 0, -12], "period": 5}], "children": [
        mat("Paint", [0.85, 0.2, 0.16, 1]), mat("Glass", [0.2, 0.26, 0.34, 1]), mat("Tyre", [0.08, 0.08, 0.08, 1]),
        box("Shell", [0, 0.7, 0], [3.6, 0.8, 1.8], "Paint"),
        box("Cabin", [-0.2, 1.3, 0], [1.9, 0.5, 1.6], "Glass"),
        box("WheelF", [1.1, 0.3, 0], [0.6, 0.6, 1.9], "Tyre"),
        box("WheelR", [-1.1, 0.3, 0], [0.6, 0.6, 1.9], "Tyre")]}]}


def hurdle():
    return {"objects": [{"name": "Hurdle", "tag": "hurdle", "layer": "Obstacle", "components": [
        {"type": "RigidBody", "isKinematic": True, "mass": 50},
        {"type": "BoxCollider", "size": [0.3, 0.3, 3.6], "center": [0, 0.15, 0.6]},
        {"type": "RaceMover", "travel": [0, 0.22, 0], "period": 2.4}], "children": [
        {"name": "Paint", "components": [{"type": "Material", "color": [1.0, 0.78, 0.1, 1]}]},
        {"name": "Bar", "position": [0, 0.15, 0.6], "scale": [0.3, 0.3, 3.6],
         "components": [{"type": "MeshRenderer", "mesh": "box", "materials": ["Hurdle/Paint"]}]}]}]}


def ground_materials(world):
    """The world's own ground materials, copied so that the level file can name them (the sky,
    sun and far layers come once for all levels, with the race root)."""
    with open(os.path.join(ASSETS, "templates", "worlds", f"{world}.json")) as f:
        doc = json.load(f)
    mats = next(c for c in doc["objects"][0]["children"] if c["name"] == "Materials")
    return [copy.deepcopy(m) for m in mats["children"] if m["name"] in ("Surface", "Body")]


def finish_banner(path):
    """Two poles and a chequered banner high over both lanes; nothing in it can be hit."""
    out = [{"name": "Materials", "children": [
        {"name": "Pole", "components": [{"type": "Material", "color": [0.85, 0.85, 0.88, 1]}]},
        {"name": "Dark", "components": [{"type": "Material", "color": [0.08, 0.08, 0.1, 1], "unlit": True}]},
        {"name": "Light", "components": [{"type": "Material", "color": [0.97, 0.97, 0.97, 1], "unlit": True}]}]}]
    for i, z in enumerate([-1.4, 3.0]):
        out.append({"name": f"Pole{i}", "position": [0, 2.4, z], "scale": [0.15, 4.8, 0.15], "components": [
            {"type": "MeshRenderer", "mesh": "box", "materials": [f"{path}/Materials/Pole"]}]})
    for j in range(8):
        for k in range(2):
            out.append({"name": f"Check{j}_{k}", "position": [0, 4.2 + 0.35 * k, -1.4 + 4.4 * (j + 0.5) / 8],
                        "scale": [0.06, 0.35, 4.4 / 8], "components": [
                            {"type": "MeshRenderer", "mesh": "box", "castShadows": False,
                             "materials": [f"{path}/Materials/{'Dark' if (j + k) % 2 else 'Light'}"]}]})
    return out


# --- tracks ---

def track(n):
    """The ground points, the path (x, body y, speed) and the marks along a level."""
    _, sections, hurdles, traffic, pits, seed = LEVELS[n]
    rng = random.Random(seed)
    pts = [(-40.0, 0.0), (0.0, 0.0), (40.0, 0.0)]
    speeds = []  # (x0, x1, speed)
    marks = {"hurdle": [], "traffic": [], "pit": []}
    x, y = 40.0, 0.0
    kinds = ["hills"] * sections
    slots = list(range(1, sections))
    rng.shuffle(slots)
    for k in ("pit",) * pits + ("hurdle",) * hurdles + ("traffic",) * traffic:
        if slots:
            kinds[slots.pop()] = k
    for kind in kinds:
        if kind == "hills":
            # Rolling ground: one or two smooth bumps, never steeper than about 14 degrees.
            length = rng.uniform(50, 80)
            amp = rng.uniform(0.8, 2.2) * (1 + 0.3 * (n > 6))
            bumps = rng.choice([1, 2])
            steps = int(length / 2)
            for i in range(1, steps + 1):
                t = i / steps
                pts.append((x + length * t, y + amp * 0.5 * (1 - math.cos(2 * math.pi * bumps * t))))
            speeds.append((x, x + length, CRUISE))
            x += length
        elif kind == "hurdle":
            length = 40.0
            pts.append((x + length, y))
            marks["hurdle"].append(x + 20)
            speeds.append((x, x + length, CRUISE * 0.85))
            x += length
        elif kind == "traffic":
            length = 50.0
            pts.append((x + length, y))
            marks["traffic"].append(x + 28)
            speeds.append((x, x + length, CRUISE))
            x += length
        elif kind == "pit":
            # A kicker and a trench with a fail volume in it: taken at speed it is a short hop.
            run, ramp, gap = 30.0, 7.0, 2.4
            pts.append((x + run, y))
            rise = 0.9
            pts.append((x + run + ramp, y + rise))
            edge = x + run + ramp
            pts.append((edge + 0.01, y - 6))
            pts.append((edge + gap, y - 6))
            pts.append((edge + gap + 0.01, y + rise - 0.3))
            pts.append((edge + gap + 10, y))
            marks["pit"].append((edge, gap, y - 6))
            speeds.append((x, edge + gap + 10, PIT_SPEED))
            x = edge + gap + 10
        y = pts[-1][1]
    finish = x + 30
    pts.append((finish + 60, y))
    speeds.append((x, finish + 60, CRUISE))
    return pts, speeds, marks, finish


def ground_height(pts, x):
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        if x0 <= x <= x1:
            return y0 + (y1 - y0) * ((x - x0) / (x1 - x0) if x1 > x0 else 0)
    return pts[-1][1]


def path_points(pts, speeds, finish, marks):
    out = []
    x = 0.0
    pit_spans = [(e, e + g) for e, g, _ in marks["pit"]]
    while x <= finish + 4:
        v = next((s for a, b, s in speeds if a <= x < b), CRUISE)
        gy = ground_height(pts, x)
        for a, b in pit_spans:
            if a - 0.5 <= x <= b + 0.5:
                # The line flies over the trench level with its lips.
                gy = max(ground_height(pts, a), ground_height(pts, b + 0.02))
        out.append([r3(x), r3(gy + BODY_HEIGHT), r3(v)])
        x += 2.0
    return out


def level(n, portraits_unused=None):
    name = f"RaceLevel_{n:02d}"
    allow = LEVELS[n][0]
    pts, speeds, marks, finish = track(n)
    worlds = []
    for w in WORLDS:
        rng = random.Random(LEVELS[n][5] * 7 + WORLDS.index(w))
        props = []
        px = 0.0
        while px < finish + 40:
            px += rng.uniform(30, 60)
            kind = rng.choice(PROPS[w])
            props.append({"name": f"Prop{len(props) + 1}", "template": f"templates/props/{w}/{kind}.json",
                          "position": [r3(px), r3(ground_height(pts, px)), r3(rng.uniform(2.4, 3.6))]})
        worlds.append({"name": w.capitalize(), "active": False, "children": [
            {"name": "Materials", "children": ground_materials(w)},
            {"name": "Ground", "tag": "Ground", "components": [{
                "type": "Terrain", "points": [[r3(a), r3(b), 0] for a, b in pts], "bottom": -12.0, "depth": 8.0,
                "surfaceDepth": 0.5, "surfaceMaterial": f"{name}/{w.capitalize()}/Materials/Surface",
                "bodyMaterial": f"{name}/{w.capitalize()}/Materials/Body"}]},
            {"name": "Props", "children": props}]})
    children = [
        {"name": "RaceCamera", "active": False, "children": [{"name": "Rig", "children": [{"name": "Lens"}]}]},
        {"name": "Spawn", "position": [4.0, 0.02, 0]},
        {"name": "SpawnOpponent", "position": [7.0, 0.02, LANE]},
        *worlds,
        {"name": "Path", "active": False, "components": [{"type": "RacePath", "points": path_points(pts, speeds, finish, marks)}]},
        {"name": "Opponent", "template": f"templates/race/opponent_{1 + n % (BIKE_COUNT - 1)}.json", "active": False,
         "position": [7.0, 0.02, LANE]},
    ]
    # Progress volumes every tenth of the way; the last one is the finish line itself.
    for i in range(1, 10):
        px = finish * i / 10
        children.append({"name": f"Progress{i}", "position": [r3(px), r3(ground_height(pts, px)), 0], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [1.0, 8.0, 4.0], "center": [0, 3.0, 0.6]},
            {"type": "DistanceCalculate", "percentage_complete": round(i / 10, 2)}]})
    fy = ground_height(pts, finish)
    children.append({"name": "FinishProgress", "position": [r3(finish - 0.5), r3(fy), 0], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [0.5, 8.0, 4.0], "center": [0, 3.0, 0.6]},
        {"type": "DistanceCalculate", "percentage_complete": 1.0}]})
    children.append({"name": "FinishLine", "position": [r3(finish), r3(fy), 0], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [1.0, 8.0, 4.0], "center": [0, 3.0, 0.6]},
        {"type": "FinishLineScript"}], "children": finish_banner(f"{name}/FinishLine")})
    # Falling out: below the whole track, and in each trench.
    children.append({"name": "FailBelow", "position": [r3(finish / 2), -20, 0], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [r3(finish + 200), 4.0, 6.0]}, {"type": "LevelfailTriger"}]})
    for i, (edge, gap, bottom) in enumerate(marks["pit"]):
        children.append({"name": f"Pit{i + 1}", "position": [r3(edge + gap / 2), r3(bottom + 1.0), 0], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [r3(gap - 0.2), 2.0, 4.0], "center": [0, 0, 0.6]}, {"type": "LevelfailTriger"}]})
    for i, hx in enumerate(marks["hurdle"]):
        children.append({"name": f"Hurdle{i + 1}", "template": "templates/race/hurdle.json",
                         "position": [r3(hx), r3(ground_height(pts, hx) - 0.35), 0]})
    for i, tx in enumerate(marks["traffic"]):
        children.append({"name": f"Traffic{i + 1}", "template": "templates/race/traffic_car.json",
                         "position": [r3(tx), r3(ground_height(pts, tx)), 6.0]})
    if n <= 9:
        objective = f"Reach the finish within {allow} seconds and before your rival."
    else:
        objective = "Beat your rival to the finish."
    root = {"name": name, "components": [{
        "type": "LevelViewModel_Handler", "objectiveText": objective,
        "secObjective": ["Ram your rival to wreck the bike.", "Mind the traffic and the hurdles."],
        "rccCam": f"{name}/RaceCamera", "spawnPos": f"{name}/Spawn", "spawnPos_opponent": f"{name}/SpawnOpponent",
        "opponentPlayer": f"{name}/Opponent", "opponentPlayer_health": f"{name}/Opponent/Body/Health",
        "path": f"{name}/Path", "trees": [f"{name}/{w.capitalize()}" for w in WORLDS]}],
        "children": children}
    return {"objects": [root]}, finish


def opponent_times():
    """The expert opponent's time per level, centiseconds (written by race_opponent_times)."""
    path = os.path.join(ASSETS, "levels", "race", "opponent_times.json")
    try:
        with open(path) as f:
            times = json.load(f)
    except (OSError, ValueError) as e:
        sys.exit(f"assets/levels/race/opponent_times.json: {e} (run build/tools/race_opponent_times)")
    for n in LEVELS:
        t = times.get(f"race_{n:02d}")
        if not isinstance(t, int) or not 0 < t < 3600 * 100:
            sys.exit(f"assets/levels/race/opponent_times.json: no time for race_{n:02d} "
                     "(run build/tools/race_opponent_times)")
    return times


def write_all():
    times = opponent_times()
    for n in range(BIKE_COUNT):
        OUT.write_json(f"templates/race/opponent_{n}.json", opponent_template(n))
    OUT.write_json("templates/race/traffic_car.json", traffic_car())
    OUT.write_json("templates/race/hurdle.json", hurdle())
    portraits()
    for n in LEVELS:
        doc, _ = level(n)
        medals.set_medals(doc, medals.medal_times(times[f"race_{n:02d}"]))
        OUT.write_json(f"levels/race/race_{n:02d}.json", doc)


if __name__ == "__main__":
    write_all()
    OUT.finish()
