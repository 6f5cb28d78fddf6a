#!/usr/bin/env python3
"""Writes the stunt levels, assets/levels/level_NN.json, from the descriptions below.

This script is the one source of truth for the levels: edit a description and re-run it; do not
edit the JSON by hand (a test checks that the committed files match what this script writes).

    python3 tools/levels/make_levels.py            # write every level
    python3 tools/levels/make_levels.py --check    # exit 1 if a committed file differs
    python3 tools/levels/make_levels.py --sketch   # also write assets/scenes/Sketch_NN.json:
                                                   # the bare level with a bike and a camera,
                                                   # ridable with --scene Sketch_NN (not committed)

A level is a list of pieces ridden left to right. Each piece extends the ground profile from the
current point (x, y) and may place objects: checkpoints, obstacles, props. The design rules of
docs/level-format.md are checked by the game's own check_level program (build it first), so a
level that breaks one is not written.
"""
import argparse
import json
import math
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import medals  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIKE = "templates/bike_0.json"
GROUND_BOTTOM = -12.0
GROUND_DEPTH = 8.0

# Ground colours per world: lighter surface band, darker body (also the sketch ground).
LOOK = {
    "forest": dict(surface="#6FA24A", body="#7A5A3A"),
    "desert": dict(surface="#E6C27A", body="#C8914F"),
    "snow": dict(surface="#F4F8FB", body="#7D8A96"),
}

# The design limits per world and the obstacle table live in assets/levels/rules.json, which the
# game and its editor read too; the rules themselves are checked by the game's check_level
# program on every level this script writes.
with open(os.path.join(ROOT, "assets", "levels", "rules.json")) as _f:
    RULES = json.load(_f)
CHECKER = os.path.join(ROOT, "build", "tools", "check_level")
WORLDS = [w["name"] for w in RULES["worlds"]]
SIGHT = RULES["sight"]


def hex_color(h, a=1.0):
    h = h.lstrip("#")
    return [round(int(h[i:i + 2], 16) / 255.0, 4) for i in (0, 2, 4)] + [a]


def r(v):
    """Rounds coordinates so that the files stay short and readable."""
    return round(v + 0.0, 3)


class DesignError(Exception):
    pass


class Track:
    """The ground profile and the objects of one level, built piece by piece."""

    def __init__(self, world):
        self.world = WORLDS.index(world)
        self.points = [(-40.0, 0.0), (0.0, 0.0)]
        self.objects = []          # (kind, name, x, y, extra)
        self.checkpoints = []      # x
        self.flats = []            # (x0, x1) of level ground
        self.kinds = set()
        self.cues = []             # (sign, x, y): a sign before an obstacle that wants a slow ride or the brake
        self.finish_x = None

    @property
    def x(self):
        return self.points[-1][0]

    @property
    def y(self):
        return self.points[-1][1]

    def _to(self, x, y):
        if x <= self.x:
            raise DesignError(f"profile goes back at x={x}")
        self.points.append((x, y))

    # --- ground pieces -------------------------------------------------------------------
    def flat(self, length):
        x0 = self.x
        self._to(self.x + length, self.y)
        self.flats.append((x0, self.x))
        return self

    def slope(self, length, rise, steps=6):
        """A climb (rise > 0) or descent with eased ends, so the wheels meet no sharp kink."""
        x0, y0 = self.x, self.y
        for i in range(1, steps + 1):
            u = i / steps
            s = u * u * (3 - 2 * u)  # smoothstep: level at both ends, 1.5 x the mean slope mid-way
            self._to(x0 + length * u, y0 + rise * s)
        return self

    def kicker(self, height, angle):
        """A ramp curving up to a take-off lip of the given angle (degrees)."""
        length = 2 * height / math.tan(math.radians(angle))
        x0, y0 = self.x, self.y
        for i in range(1, 6):
            u = i / 5
            self._to(x0 + length * u, y0 + height * u * u)
        return self

    def gap(self, width, land_drop=0.0, depth=4.0):
        """A pit: the ground falls away and comes back width metres on, land_drop lower."""
        x0, y0 = self.x, self.y
        floor = y0 - land_drop - depth
        self._to(x0 + 0.3, floor)
        self._to(x0 + width - 0.3, floor)
        self._to(x0 + width, y0 - land_drop)
        return self

    def table(self, top):
        """The flat top of a table-top jump."""
        return self.flat(top)

    def landing(self, drop, length):
        """A landing slope from the current height down by drop over length, eased out."""
        x0, y0 = self.x, self.y
        for i in range(1, 6):
            u = i / 5
            s = 2 * u - u * u  # steepest at the top, level at the bottom
            self._to(x0 + length * u, y0 - drop * s)
        return self

    def jump(self, height, angle, top=0.0, gap=0.0, land=None, land_drop=0.0):
        """Kicker, then a table top or a pit, then a landing slope back down to the run-out."""
        base = self.y
        self.kicker(height, angle)
        if gap > 0:
            self.gap(gap, land_drop)
        if top > 0:
            self.table(top)
        drop = self.y - base
        if drop > 0.05:
            self.landing(drop, land if land else max(8.0, drop * 4.0))
        return self

    def bumps(self, count, height, width):
        x0, y0 = self.x, self.y
        for b in range(count):
            for i in range(1, 7):
                u = i / 6
                self._to(x0 + width * (b + u), y0 + height * math.sin(math.pi * u) ** 2)
        self.points[-1] = (self.points[-1][0], y0)
        return self

    def step_down(self, height):
        """A vertical drop face (snow only): ride off it and land on the flat below."""
        self._to(self.x + 0.2, self.y - height)
        return self

    # --- objects -------------------------------------------------------------------------
    def checkpoint(self):
        """A checkpoint here; the rules want level ground after it (rules.json's checkpointRunup)."""
        self.checkpoints.append(self.x)
        return self

    def obstacle(self, kind, sight=SIGHT):
        """An obstacle from the templates: a flat sight run before it (1.5 s at top speed), then
        the ground it needs under it (level, or a pit its bridge spans), then level ground on."""
        ob = OBSTACLES[kind]
        self.flat(sight)
        x0, y0 = self.x, self.y
        if "cue" in ob:
            self.cues.append((ob["cue"], x0 - min(CUE_LEAD, sight - 2.0), y0))
            self.kinds.add(ob["cue"])
        self.kinds.add(kind)
        self.objects.append((kind, x0, y0))
        if "gap" in ob:
            a, b = ob["gap"]
            if a > 0:
                self.flat(a)
            elif a < 0:
                # the bridge starts before the template's origin (a pier before its trigger)
                self.objects[-1] = (kind, x0 - a, y0)
                x0 -= a
            self.gap(b - a, ob.get("land_drop", 0.0), depth=2.5)
            self.flat(max(0.0, ob["length"] - (self.x - x0)))
        else:
            self.flat(ob["length"])
        return self

    def scenery(self, kind, back=0.0):
        """A scenery piece beside the track, back metres before the current point."""
        self.kinds.add(kind)
        self.objects.append((kind, self.x - back, ground_at(self, self.x - back)))
        return self

    def finish(self, runout=40.0):
        self.finish_x = self.x + 10.0
        self.flat(runout)
        # a wall at the end of the run-out keeps a fast bike on the ground
        self._to(self.x + 0.2, self.y + 6.0)
        self._to(self.x + 3.0, self.y)
        return self

    # --- checks --------------------------------------------------------------------------
    def check(self, name):
        """What the file needs to be written at all; the design rules are check_level's."""
        if self.finish_x is None:
            raise DesignError(f"{name}: no finish")


def checkpoint_object(i, x, y, root):
    base = f"{root}/Checkpoint{i}"
    return {
        "name": f"Checkpoint{i}", "tag": "Checkpoint", "position": [r(x), r(y), 0],
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [1.0, 4.0, 3.0], "center": [0, 2.0, 0]},
            {"type": "Checkpoint", "bike": BIKE, "tagToCheck": "Player",
             "objectToChange": f"{base}/Passed", "ToChangeobject": f"{base}/Waiting"},
        ],
        "children": [
            box("Pole", [0, 1.5, 1.2], [0.12, 3.0, 0.12], f"{root}/Materials/Pole"),
            dict(box("Waiting", [0, 3.1, 1.2], [0.8, 0.5, 0.05], f"{root}/Materials/FlagRed"), active=True),
            dict(box("Passed", [0, 3.1, 1.2], [0.8, 0.5, 0.05], f"{root}/Materials/FlagGreen"), active=False),
        ],
    }


def probe_volumes(track):
    """The level's probe volumes on the trigger layer, which the rider's body never meets: one
    over the finish line (Finish_triger logs who crosses it) and one over the last metres before
    it and the run-out (TurnCameras tells when the player is in it)."""
    y = ground_at(track, track.finish_x)

    def volume(name, x, length, component):
        return {"name": name, "layer": "Ignore Raycast", "position": [r(x + length / 2), r(y + 3.5), 0],
                "components": [{"type": "BoxCollider", "isTrigger": True, "size": [length, 8.0, 8.0]},
                               {"type": component}]}

    return [volume("FinishZone", track.finish_x - 0.5, 1.0, "Finish_triger"),
            volume("CameraZone", track.finish_x - 10.0, 35.0, "TurnCameras")]


def box(name, pos, scale, material):
    return {"name": name, "position": pos, "scale": scale,
            "components": [{"type": "MeshRenderer", "mesh": "box", "materials": [material]}]}


def material(name, color, unlit=False):
    return {"name": name, "components": [{"type": "Material", "color": color, "unlit": unlit}]}


def materials(world, own_ground=False):
    look = LOOK[world]
    ground = [material("Surface", hex_color(look["surface"])), material("Body", hex_color(look["body"]))]
    return {"name": "Materials", "children": (ground if own_ground else []) + [
        material("Pole", [0.92, 0.92, 0.92, 1]),
        material("FlagRed", [0.9, 0.15, 0.1, 1], True),
        material("FlagGreen", [0.1, 0.85, 0.2, 1], True),
    ]}


def terrain_object(track, root, mats=None):
    mats = mats or f"{root}/World/Materials"
    return {"name": "Ground", "tag": "Ground", "components": [{
        "type": "Terrain",
        "points": [[r(x), r(y), 0] for x, y in track.points],
        "bottom": floor_of(track), "depth": GROUND_DEPTH, "surfaceDepth": 0.5,
        "surfaceMaterial": f"{mats}/Surface", "bodyMaterial": f"{mats}/Body",
    }]}


def floor_of(track):
    """The ground body reaches this far below the lowest point of the profile."""
    return r(min(GROUND_BOTTOM, min(y for _, y in track.points) - 6.0))


# Each obstacle kind from rules.json: its template under templates/obstacles/, the length of
# ground it takes from its origin (the start of its trigger), the pit its bridge spans (from, to:
# metres after the origin), and the parts the level's animation_controller must name.
OBSTACLES = {
    kind: dict(template=o["template"], length=o["length"], **({"gap": tuple(o["gap"])} if "gap" in o else {}),
               **({"cue": o["cue"]} if "cue" in o else {}),
               land_drop=o.get("landDrop", 0.0), registry=o.get("registry", {}))
    for kind, o in RULES["obstacles"].items()
}
SCENERY = {name: name for name in RULES["scenery"]}


def template_of(kind):
    name = OBSTACLES[kind]["template"] if kind in OBSTACLES else SCENERY[kind]
    return f"templates/obstacles/{name}.json"


def build_level(number, desc):
    root = f"Level_{number:02d}"
    track = Track(desc["world"])
    desc["course"](track)
    track.check(root)
    children = [
        {"name": "Spawn", "position": [5.0, 0.02, 0]},
        materials(desc["world"]),
        terrain_object(track, root),
    ]
    children += [checkpoint_object(i + 1, x, ground_at(track, x), root) for i, x in enumerate(track.checkpoints)]
    children.append({"name": "Finish", "template": "templates/obstacles/finish_line.json", "tag": "ss",
                     "position": [r(track.finish_x), r(ground_at(track, track.finish_x)), 0]})
    children += probe_volumes(track)
    seen, registry = {}, {}
    for kind, x, y in track.objects:
        seen[kind] = seen.get(kind, 0) + 1
        name = f"{kind}{seen[kind]}"
        children.append({"name": name, "template": template_of(kind), "position": [r(x), r(y), 0]})
        for field, path in OBSTACLES.get(kind, {}).get("registry", {}).items():
            if field in registry:
                raise DesignError(f"{root}: two obstacles need the animation_controller's {field}")
            registry[field] = f"{root}/{name}/{path}"
    for i, (sign, x, y) in enumerate(track.cues):
        children.append({"name": f"Cue{i + 1}", "template": f"templates/obstacles/{sign}.json",
                         "position": [r(x), r(y), 0]})
    children += props(number, desc["world"], track)
    children.append({"name": "World", "template": f"templates/worlds/{desc['world']}.json"})
    level = {"objects": [{
        "name": root, "position": [0, 0, 0],
        "components": [{"type": "StuntCourse", "area": WORLDS.index(desc["world"])}]
        + ([dict({"type": "animation_controller"}, **registry)] if registry else []),
        "children": children,
    }]}
    return level, track


# The world's props, planted behind the track on level ground away from the obstacles.
PROPS = {
    "forest": ["pine", "pine_small", "rock", "fence", "log", "bush", "pine"],
    "desert": ["cactus", "cactus_small", "rock_bleached", "crate", "crate_stack", "cactus"],
    "snow": ["pine_snowy", "pine_snowy_small", "pole", "ice_block", "pine_snowy"],
}
PROP_SPACING = 32.0
# A cue sign (templates/obstacles/cue_*.json) stands this far before the obstacle it warns of:
# time to slow from full speed to a walk.
CUE_LEAD = 40.0


def props(number, world, track):
    rng = random.Random(number)
    busy = [(x - 5, x + 50) for _, x, _ in track.objects] + [(x - 6, x + 6) for _, x, _ in track.cues]
    out = []
    for x0, x1 in track.flats:
        x = x0 + rng.uniform(4, 12)
        while x < x1 - 4:
            if not any(a <= x <= b for a, b in busy) and abs(x - (track.finish_x or -1e9)) > 8:
                kind = rng.choice(PROPS[world])
                out.append({"name": f"Prop{len(out) + 1}", "template": f"templates/props/{world}/{kind}.json",
                            "position": [r(x), r(ground_at(track, x)), r(rng.uniform(2.4, 3.6))],
                            "rotation": [0, r(rng.uniform(0, 360)), 0]})
            x += PROP_SPACING * rng.uniform(0.7, 1.3)
    return out


def ground_at(track, x):
    for (x0, y0), (x1, y1) in zip(track.points, track.points[1:]):
        if x0 <= x <= x1:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return track.points[-1][1]


def sketch_scene(number, track, desc):
    """The level's ground and checkpoints with a bike and the side camera, built from plain engine
    components: a quick ride of a layout without the level scene."""
    root = "Sketch"
    objs = [
        {"name": root, "children": [materials(desc["world"], own_ground=True)]},
        {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "intensity": 1.0}]},
        {"name": "Main Camera", "position": [0, 1.5, -14],
         "components": [{"type": "Camera", "fieldOfView": 50, "farClip": 400}, {"type": "CameraFollow2D"}]},
        dict(terrain_object(track, root, f"{root}/Materials"), name="Ground"),
    ]
    for i, x in enumerate(track.checkpoints):
        cp = checkpoint_object(i + 1, x, ground_at(track, x), root)
        cp["components"][1]["objectToChange"] = f"Checkpoint{i + 1}/Passed"
        cp["components"][1]["ToChangeobject"] = f"Checkpoint{i + 1}/Waiting"
        objs.append(cp)
    objs.append({"name": "Finish", "tag": "ss", "position": [r(track.finish_x), r(ground_at(track, track.finish_x)), 0],
                 "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.0, 5.0, 3.0],
                                 "center": [0, 2.5, 0]}]})
    objs.append({"name": "Bike", "template": BIKE, "position": [5.0, 0.02, 0]})
    return {"objects": objs}


# ------------------------------------------------------------------------------------------
# The levels, in play order. Forest teaches, desert jumps further, snow combines and drops.
# ------------------------------------------------------------------------------------------

def level_01(t):  # forest: the gas alone rides it; two small table-tops, then a kicker with air for a flip
    t.flat(60).scenery("turning_sign", 30).jump(1.0, 10, top=6).flat(40).jump(1.5, 12, top=8).flat(30)
    t.checkpoint().flat(40).bumps(3, 0.4, 7).flat(30).scenery("side_stones", 20)
    t.checkpoint().flat(40).jump(2.5, 16, top=12, land=18).flat(30).finish()


def level_02(t):  # forest: the first gaps, short and landing lower; a gate that opens
    t.flat(60).jump(1.2, 12, top=4).flat(40).jump(1.5, 14, gap=3, top=3, land=12).flat(30)
    t.checkpoint().flat(10).obstacle("gate", sight=30).flat(20).scenery("windvane", 20)
    t.jump(1.8, 15, gap=4, top=3, land=14).flat(30)
    t.jump(2.2, 16, gap=5, land_drop=0.5, top=4, land=18).flat(30)
    t.checkpoint().flat(40).finish()


def level_03(t):  # forest: under a ceiling that slides in, past a house, over a hill
    t.flat(40).obstacle("ceiling_slide").flat(30).scenery("waterfall", 20)
    t.slope(40, 5).flat(20).slope(40, -5).flat(30)
    t.checkpoint().flat(10).obstacle("glass_walls", sight=30).flat(30)
    t.checkpoint().flat(30).jump(2.5, 18, top=10, land=18).flat(30).finish()


def level_04(t):  # forest finale: a tower that rises, a ceiling that drops, a duct, a brake zone
    t.flat(40).obstacle("tower_rise").flat(20)
    t.jump(1.8, 15, gap=5, top=3, land=14).flat(30)
    t.checkpoint().flat(10).obstacle("ceiling_drop", sight=30).flat(20)
    t.obstacle("air_duct", sight=30).flat(20)
    t.checkpoint().flat(10).obstacle("brake_zone", sight=30).flat(30)
    t.jump(2.6, 20, top=12, land=20).flat(30).finish()


def level_05(t):  # desert: a ladder that slides over a pit, floating barrels, a tower that turns
    t.flat(40).obstacle("ladder").flat(30)
    t.jump(2.2, 16, gap=8, top=3, land=18).flat(30)
    t.checkpoint().flat(10).obstacle("barrels").flat(30)
    t.slope(60, 8).flat(20).slope(60, -8).flat(30)
    t.checkpoint().flat(10).obstacle("tower_turn").flat(30)
    t.jump(2.5, 18, gap=10, land_drop=1.0, top=3, land=20).flat(40).finish()


def level_06(t):  # desert: flip jumps with long landings, a trampoline net, a falling pillar
    t.flat(60).jump(3.0, 22, gap=9, top=2, land=24).flat(30)
    t.obstacle("net_stretch").flat(30)
    t.checkpoint().flat(30).jump(3.4, 28, gap=11, land_drop=1.5, top=2, land=26).flat(30)
    t.jump(3.4, 28, gap=12, land_drop=1.5, top=2, land=26).flat(30)
    t.checkpoint().flat(10).obstacle("pillar").flat(30)
    t.jump(3.2, 24, top=14, land=26).flat(40).finish()


def level_07(t):  # desert: a pier and a rising dune, a boat that turns level, a net that drops
    t.flat(40).obstacle("beach").flat(30)
    t.slope(50, 7).flat(20).jump(1.5, 16, gap=8, land_drop=1.5, top=2, land=14).slope(40, -5.5).flat(30)
    t.checkpoint().flat(10).obstacle("boat").flat(30)
    t.checkpoint().flat(10).obstacle("net_drop").flat(30)
    t.checkpoint().flat(30).jump(3.0, 24, gap=12, land_drop=1.5, top=2, land=24).flat(30)
    t.slope(60, 10).flat(20).slope(60, -10).flat(40).finish()


def level_08(t):  # desert finale: the long ladder, the sinking swing, big gaps
    t.flat(40).obstacle("ladder2").flat(30)
    t.jump(3.6, 28, gap=12, land_drop=1.5, top=2, land=26).flat(30)
    t.checkpoint().flat(10).obstacle("swing").flat(30)
    t.jump(3.6, 28, gap=12, top=2, land=28).flat(30).bumps(5, 0.9, 8).flat(30)
    t.checkpoint().flat(30).jump(3.6, 28, gap=12, land_drop=2.0, top=2, land=26).flat(20)
    t.obstacle("barrels").flat(30)
    t.jump(3.6, 28, gap=12, land_drop=1.5, top=2, land=26).flat(40).finish()


def level_09(t):  # snow: the first drops off a wall, a gate and a ceiling on the way, gaps to finish
    t.flat(50).slope(50, 8).flat(30).step_down(3).flat(30)
    t.obstacle("gate", sight=30).flat(30)
    t.jump(2.8, 22, gap=18, land_drop=1.0, top=2, land=22).flat(30)
    t.checkpoint().flat(30).slope(70, 12).flat(30).step_down(4).flat(30)
    t.jump(3.0, 24, gap=18, land_drop=8.0, top=2, land=24).flat(30)
    t.checkpoint().flat(10).obstacle("ceiling_drop", sight=30).flat(20)
    t.jump(3.5, 25, gap=14, top=2, land=28).flat(20)
    t.jump(3.0, 24, gap=20, land_drop=1.5, top=2, land=24).flat(20)
    t.jump(3.2, 25, gap=22, land_drop=2.0, top=2, land=26).flat(10)
    t.obstacle("tower_rise").flat(20).slope(50, -6.5).flat(15).finish()


def level_10(t):  # snow: long gaps, a ladder, barrels and the duct
    t.flat(40).jump(3.0, 24, gap=19, land_drop=1.5, top=2, land=24).flat(20)
    t.obstacle("ladder").flat(30)
    t.flat(10).slope(70, 12).flat(30).step_down(4).flat(30).slope(60, -8).flat(10)
    t.checkpoint().flat(10).obstacle("barrels", sight=35).flat(30)
    t.jump(3.5, 26, gap=22, land_drop=2.0, top=2, land=28).flat(40)
    t.checkpoint().flat(10).obstacle("air_duct", sight=30).flat(30)
    t.jump(3.0, 24, gap=24, land_drop=1.5, top=2, land=24).flat(30)
    t.flat(40).jump(3.5, 26, gap=25, land_drop=2.5, top=2, land=30).flat(45).finish()


def level_11(t):  # snow: big air, steep faces, the pillar, the boat and the sliding ladder
    t.flat(20).slope(60, 14).flat(10).jump(2.0, 22, gap=16, land_drop=4.0, land=24).flat(5)
    t.slope(60, -10).flat(10).obstacle("pillar").flat(10)
    t.jump(3.8, 28, gap=16, top=2, land=30).flat(10)
    t.obstacle("boat").flat(5)
    t.checkpoint().flat(30).slope(70, 12).flat(30).step_down(6).flat(30).slope(60, -6).flat(30)
    t.flat(10).obstacle("ladder", sight=30).flat(30)
    t.checkpoint().flat(20).jump(3.0, 24, gap=16, land_drop=1.5, top=2, land=24).flat(20)
    t.jump(3.5, 26, gap=22, land_drop=3.0, top=2, land=30).flat(40).finish()


def level_12(t):  # snow finale: all of it, the widest gap last, and only two checkpoints
    t.flat(40).obstacle("swing").flat(30)
    t.jump(3.0, 24, gap=14, land_drop=1.5, top=2, land=24).flat(10)
    t.checkpoint().flat(30).slope(50, 8).flat(20).step_down(5).flat(20)
    t.obstacle("tower_turn").flat(10)
    t.flat(10).jump(3.8, 28, gap=16, top=2, land=30).flat(10)
    t.obstacle("net_stretch").flat(10)
    t.jump(3.5, 26, gap=22, land_drop=2.0, top=2, land=28).flat(10)
    t.checkpoint().flat(10).obstacle("brake_zone").flat(30)
    t.jump(2.5, 24, gap=20, land_drop=2.0, top=2, land=26).flat(30)
    t.flat(10).obstacle("ladder2").flat(40)
    t.jump(4.0, 28, gap=25, land_drop=3.0, top=2, land=34).flat(40).finish()


LEVELS = [
    dict(world="forest", course=level_01),
    dict(world="forest", course=level_02),
    dict(world="forest", course=level_03),
    dict(world="forest", course=level_04),
    dict(world="desert", course=level_05),
    dict(world="desert", course=level_06),
    dict(world="desert", course=level_07),
    dict(world="desert", course=level_08),
    dict(world="snow", course=level_09),
    dict(world="snow", course=level_10),
    dict(world="snow", course=level_11),
    dict(world="snow", course=level_12),
]


def render(value, indent=0):
    """JSON laid out for people: short things on one line, ground points one per line."""
    pad, inner = " " * indent, " " * (indent + 2)
    flat = json.dumps(value)
    if len(flat) + indent <= 100 and not (isinstance(value, list) and value and isinstance(value[0], list)):
        return flat
    if isinstance(value, dict):
        items = [f"{inner}{json.dumps(k)}: {render(v, indent + 2)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        per_line = 4 if value and isinstance(value[0], list) else 1
        rows = [", ".join(render(v, indent + 2) for v in value[i:i + per_line]) for i in range(0, len(value), per_line)]
        return "[\n" + ",\n".join(inner + row for row in rows) + "\n" + pad + "]"
    return flat


def check_rules(texts, checker):
    """Runs the game's check_level on the levels about to be written or compared; returns the
    exit status to stop with (0 when every level keeps the rules)."""
    if not os.path.isfile(checker):
        shown = os.path.relpath(checker, ROOT) if os.path.abspath(checker).startswith(ROOT + os.sep) else checker
        print(f"the rules checker {shown} is not built: "
              "cmake --build build --target check_level (or give --checker PATH)", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for name, text in texts:
            paths.append(os.path.join(tmp, name))
            with open(paths[-1], "w") as f:
                f.write(text)
        run = subprocess.run([checker, "--assets", os.path.join(ROOT, "assets")] + paths,
                             capture_output=True, text=True)
        report = (run.stdout + run.stderr).replace(tmp + os.sep, "assets/levels/")
    if run.returncode != 0:
        sys.stderr.write(report)
        return 2
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="compare with the committed files, write nothing")
    ap.add_argument("--sketch", action="store_true", help="also write assets/scenes/Sketch_NN.json")
    ap.add_argument("--checker", default=CHECKER, help="the check_level program (default: build/tools/check_level)")
    args = ap.parse_args()
    out_dir = os.path.join(ROOT, "assets", "levels")
    built = []
    for i, desc in enumerate(LEVELS, start=1):
        try:
            level, track = build_level(i, desc)
        except DesignError as e:
            print(f"level {i:02d}: {e}", file=sys.stderr)
            return 2
        # The times medals.py wrote from the proof ride stay.
        medals.carry_over(level, os.path.join(out_dir, f"level_{i:02d}.json"))
        built.append((i, desc, track, render(level) + "\n"))
    status = check_rules([(f"level_{i:02d}.json", text) for i, _, _, text in built], args.checker)
    if status:
        return status
    stale = []
    for i, desc, track, text in built:
        path = os.path.join(out_dir, f"level_{i:02d}.json")
        if args.check:
            try:
                with open(path) as f:
                    if f.read() != text:
                        stale.append(path)
            except FileNotFoundError:
                stale.append(path)
            continue
        os.makedirs(out_dir, exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        if args.sketch:
            with open(os.path.join(ROOT, "assets", "scenes", f"Sketch_{i:02d}.json"), "w") as f:
                f.write(render(sketch_scene(i, track, desc)) + "\n")
    used = set().union(*(track.kinds for _, _, track, _ in built))
    unused = sorted((set(OBSTACLES) | set(SCENERY)) - used)
    if unused:
        print(f"no level uses: {', '.join(unused)}", file=sys.stderr)
        return 2
    if args.check:
        extra = sorted(set(n for n in os.listdir(out_dir) if n.startswith("level_") and n.endswith(".json"))
                       - {f"level_{i:02d}.json" for i in range(1, len(LEVELS) + 1)}) if os.path.isdir(out_dir) else []
        for p in stale:
            print(f"out of date: {os.path.relpath(p, ROOT)} (run tools/levels/make_levels.py)", file=sys.stderr)
        for n in extra:
            print(f"not written by this script: assets/levels/{n}", file=sys.stderr)
        return 1 if stale or extra else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
