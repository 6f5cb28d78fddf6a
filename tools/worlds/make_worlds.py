#!/usr/bin/env python3
"""Writes the three worlds, their props and the world preview scenes as JSON.

Outputs (relative to the checkout):
  assets/templates/worlds/{forest,desert,snow}.json   look, ground materials, background layers
  assets/templates/props/<world>/*.json               props, each rooted at its base (y = 0)
  assets/scenes/WorldPreview_<world>.json             a terrain strip with the world and its props

The background is cut into chunks along x so each profile stays small (the outline is
triangulated when it loads) and off-screen chunks are culled. Layers are silhouettes: unlit,
one colour each, softened by the world's fog. Everything is seeded, so a run reproduces the
files exactly. Run from anywhere: python3 tools/worlds/make_worlds.py
(--check: change nothing, list the files that differ from what the script makes, exit 1 if any).
"""
import math
import os
import random
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ASSETS = os.path.join(ROOT, "assets")

# The background covers a 1.5 km track starting near x = -50, plus what the camera sees to
# either side of the ends at each depth.
TRACK_START, TRACK_END = -50.0, 1500.0


def rgb(h, a=1.0):
    return [round(int(h[i:i + 2], 16) / 255.0, 4) for i in (1, 3, 5)] + [a]


def r2(v):
    return round(v, 2)


def material(name, color, **kw):
    c = {"type": "Material", "color": color}
    c.update(kw)
    return {"name": name, "components": [c]}


def renderer(mesh, mats, **kw):
    c = {"type": "MeshRenderer", "mesh": mesh, "materials": mats, "castShadows": False}
    c.update(kw)
    return c


sys.path.insert(0, os.path.join(ROOT, "tools"))
import generated  # noqa: E402

OUT = generated.Output(ASSETS, "tools/worlds/make_worlds.py")
write = OUT.write_json


# --- background silhouettes ---------------------------------------------------------------

def smooth_ridge(rng, x0, x1, step, base, amp, waves):
    """Heights along x from a sum of seeded sine waves: hills, dunes, ridges."""
    phases = [(rng.uniform(0, 2 * math.pi), w, a) for w, a in waves]
    pts = []
    x = x0
    while x <= x1 + 1e-6:
        h = base + amp * sum(a * math.sin(2 * math.pi * x / w + p) for p, w, a in phases)
        pts.append((x, h))
        x += step
    return pts


def tree_line(rng, x0, x1, base, lo, hi):
    """A row of pine silhouettes on a gently rolling base: base-tip-base teeth."""
    pts = [(x0, base)]
    x = x0
    while True:
        w = rng.uniform(2.6, 4.4)
        if x + w > x1:
            break
        tip = base + rng.uniform(lo, hi)
        pts.append((x + w * 0.5, tip))
        pts.append((x + w, base + rng.uniform(0.0, 0.8)))
        x += w
    pts.append((x1, base))
    return pts


def peaks(rng, x0, x1, lo, hi, wmin, wmax, valley):
    """Jagged mountains: alternating summits and saddles with a shoulder on each flank."""
    pts = [(x0, valley)]
    x = x0
    while True:
        w = rng.uniform(wmin, wmax)
        if x + w > x1:
            break
        top = rng.uniform(lo, hi)
        pts.append((x + w * 0.3, valley + (top - valley) * rng.uniform(0.45, 0.7)))
        pts.append((x + w * 0.5, top))
        pts.append((x + w * 0.72, valley + (top - valley) * rng.uniform(0.35, 0.6)))
        pts.append((x + w, valley + rng.uniform(0, 4)))
        x += w
    pts.append((x1, valley))
    return pts


def mesas(rng, x0, x1, lo, hi, base):
    """Flat-topped buttes with steep walls over a low plain."""
    pts = [(x0, base)]
    x = x0
    while True:
        gap = rng.uniform(15, 60)
        w = rng.uniform(25, 90)
        if x + gap + w > x1:
            break
        top = rng.uniform(lo, hi)
        a = x + gap
        pts.append((a, base + rng.uniform(0, 1.5)))
        pts.append((a + w * 0.12, top * 0.92))
        pts.append((a + w * 0.18, top))
        pts.append((a + w * 0.8, top - rng.uniform(0, 2)))
        pts.append((a + w * 0.88, top * 0.9))
        pts.append((a + w, base + rng.uniform(0, 1.5)))
        x = a + w
    pts.append((x1, base))
    return pts


# Floor and chunk length of each layer. The floors reach below what the camera sees over the
# backdrop even from high on a jump. The chunks are short enough that the renderer's
# front-to-back order (by the nearest point of each bounding sphere) draws the near layer
# before the mid before the far one, so hidden parts fail the depth test instead of being
# painted over: on a software renderer that overdraw was a third of the frame.
LAYER_FLOOR_AND_CHUNK = {"Near": (-20, 60), "Mid": (-40, 120), "Far": (-70, 250)}


def chunked_layer(name, pts, z):
    """Cuts a silhouette into extruded-profile chunks."""
    bottom, chunk = LAYER_FLOOR_AND_CHUNK[name]
    mat = "World/Materials/" + name
    objs = []
    start = 0
    idx = 0
    while start < len(pts) - 1:
        end = start
        while end < len(pts) - 1 and pts[end + 1][0] - pts[start][0] <= chunk:
            end += 1
        end = max(end, start + 1)
        top = pts[start:end + 1]
        x0, x1 = top[0][0], top[-1][0]
        outline = [[r2(x), r2(y), 0] for x, y in top[::-1]] + [[r2(x0), bottom, 0], [r2(x1), bottom, 0]]
        # Counter-clockwise: along the top right to left, then the floor left to right.
        objs.append({
            "name": "%s%02d" % (name, idx),
            "position": [0, 0, z],
            "components": [renderer("profile", [mat], profile=outline, depth=2.0)],
        })
        idx += 1
        start = end
    return {"name": name, "children": objs}


# --- worlds ----------------------------------------------------------------------------------

WORLDS = {
    "forest": {
        "area": 0,
        "sky": ("#6FA8E0", "#E3F1FF"), "fog": "#CFE3EC", "fogDensity": 0.0042,
        "ambient": [0.44, 0.48, 0.52, 1], "sun": ([48, 28, 0], [1.0, 0.96, 0.88, 1], 1.0),
        "surface": ("textures/forest_grass_band.png", "#FFFFFF"),
        "body": ("textures/forest_earth.png", "#FFFFFF"),
        "meadow": "#5F9440",
        # What the rear wheel throws and what a landing puffs up: the earth under the grass.
        "spray": "#8C7350", "dust": "#B8A385",
        "stone": "#8C8A80",
        "layers": [("#3E6B34", 30), ("#4E7F3A", 80), ("#8FB0A0", 200)],
        "cloud": "#FFFFFF", "cloudGap": (60, 130),
    },
    "desert": {
        "area": 1,
        "sky": ("#F0B877", "#FFF0D2"), "fog": "#F3DDB5", "fogDensity": 0.0036,
        "ambient": [0.45, 0.41, 0.37, 1], "sun": ([58, -24, 0], [1.0, 0.93, 0.8, 1], 0.85),
        "surface": ("textures/desert_crust_band.png", "#FFFFFF"),
        "body": ("textures/desert_sand.png", "#CFCFCF"),
        "meadow": "#D8AE68",
        "spray": "#D6B078", "dust": "#E8D3A8",
        "stone": "#C9A27A",
        "layers": [("#D9A566", 30), ("#B3704A", 80), ("#C48A66", 200)],
        "cloud": "#FFF4E6", "cloudGap": (150, 320),
    },
    "snow": {
        "area": 2,
        "sky": ("#9CC3E6", "#F3F8FF"), "fog": "#E2ECF4", "fogDensity": 0.0048,
        "ambient": [0.56, 0.6, 0.68, 1], "sun": ([32, 34, 0], [0.96, 0.97, 1.0, 1], 0.95),
        "surface": ("textures/snow_cap_band.png", "#FFFFFF"),
        "body": ("textures/snow_rock.png", "#C8CDD2"),
        "meadow": "#E8F0F6",
        # A touch of grey keeps the snow spray visible against the white slope and the sky.
        "spray": "#DCE4EC", "dust": "#E6ECF2",
        "stone": "#8A96A2",
        "layers": [("#2F4F46", 30), ("#C9D7E3", 80), ("#9FB3C6", 200)],
        "cloud": "#F7FAFF", "cloudGap": (50, 110),
    },
}


def background(world, w):
    rng = random.Random("bg-" + world)
    (near_c, near_z), (mid_c, mid_z), (far_c, far_z) = w["layers"]
    # What the camera (about 14 m in front of the track, 50 degree view) sees past the ends.
    def span(z):
        half = (z + 14) * math.tan(math.radians(25)) * 16 / 9 + 20
        return TRACK_START - half, TRACK_END + half

    layers = []
    if world == "forest":
        a, b = span(near_z)
        layers.append(chunked_layer("Near", tree_line(rng, a, b, 0.5, 3, 6.5), near_z))
        a, b = span(mid_z)
        layers.append(chunked_layer("Mid", smooth_ridge(rng, a, b, 12, 13, 1.0, [(260, 6), (140, 3), (70, 1.5)]), mid_z))
        a, b = span(far_z)
        layers.append(chunked_layer("Far", smooth_ridge(rng, a, b, 25, 42, 1.0, [(600, 16), (300, 8), (120, 4)]), far_z))
    elif world == "desert":
        a, b = span(near_z)
        layers.append(chunked_layer("Near", smooth_ridge(rng, a, b, 8, 3.5, 1.0, [(120, 2.2), (55, 1.0), (23, 0.4)]), near_z))
        a, b = span(mid_z)
        layers.append(chunked_layer("Mid", mesas(rng, a, b, 9, 22, 2), mid_z))
        a, b = span(far_z)
        layers.append(chunked_layer("Far", mesas(rng, a, b, 30, 60, 6), far_z))
    else:
        a, b = span(near_z)
        layers.append(chunked_layer("Near", tree_line(rng, a, b, 0.5, 3, 7), near_z))
        a, b = span(mid_z)
        layers.append(chunked_layer("Mid", peaks(rng, a, b, 24, 48, 40, 90, 8), mid_z))
        a, b = span(far_z)
        layers.append(chunked_layer("Far", peaks(rng, a, b, 60, 110, 90, 190, 20), far_z))
    return layers


def clouds(world, w):
    """Flat puffs of three or four squashed spheres, unlit, between the mid and far layers."""
    rng = random.Random("clouds-" + world)
    out = []
    x = TRACK_START - 200
    i = 0
    while x < TRACK_END + 200:
        x += rng.uniform(*w["cloudGap"])
        y = rng.uniform(55, 95)
        z = rng.uniform(160, 180)
        size = rng.uniform(16, 32)
        puffs = []
        for k in range(rng.choice((3, 4))):
            dx = (k - 1.2) * size * 0.38 + rng.uniform(-2, 2)
            s = size * rng.uniform(0.45, 0.7)
            puffs.append({"name": "Puff%d" % k, "position": [r2(dx), r2(rng.uniform(-1, 2.5)), 0],
                          "scale": [r2(s), r2(s * 0.42), r2(s * 0.3)],
                          "components": [renderer("sphere", ["World/Materials/Cloud"])]})
        out.append({"name": "Cloud%02d" % i, "position": [r2(x), r2(y), r2(z)], "children": puffs})
        i += 1
    return {"name": "Clouds", "children": out}


def world_template(world, w):
    sun_rot, sun_col, sun_int = w["sun"]
    mats = [
        material("Sky", rgb(w["sky"][0]), horizonColor=rgb(w["sky"][1])),
        material("Surface", rgb(w["surface"][1]), texture=w["surface"][0]),
        material("Body", rgb(w["body"][1]), texture=w["body"][0]),
        material("Meadow", rgb(w["meadow"])),
        material("Stone", rgb(w["stone"]), texture="textures/stone.png"),
    ]
    for (c, _), n in zip(w["layers"], ("Near", "Mid", "Far")):
        mats.append(material(n, rgb(c), unlit=True))
    mats.append(material("Cloud", rgb(w["cloud"]), unlit=True))
    x0, x1 = TRACK_START - 250, TRACK_END + 250
    root = {
        "name": "World",
        # Inside a level the batch takes the level's still props and stones along with the
        # background: a few draws per stretch of track instead of one per part.
        "components": [{"type": "StaticBatch", "includeParent": True}],
        "children": [
            {"name": "Materials", "children": mats},
            {"name": "Look", "components": [{
                "type": "RenderSettings", "skyMaterial": "World/Materials/Sky", "sun": "World/Sun", "fog": True,
                "fogColor": rgb(w["fog"]), "fogDensity": w["fogDensity"], "ambient": w["ambient"]},
                {"type": "GroundDust", "spray": rgb(w["spray"]), "dust": rgb(w["dust"])}]},
            {"name": "Sun", "rotation": sun_rot,
             "components": [{"type": "Light", "color": sun_col, "intensity": sun_int, "shadows": True}]},
            # The ground behind the track, just under its usual height: props behind stand on it.
            {"name": "Backdrop", "position": [(x0 + x1) / 2, -0.75, 26], "scale": [x1 - x0, 0.5, 42],
             "components": [renderer("box", ["World/Materials/Meadow"])]},
            {"name": "Background", "children": background(world, w) + [clouds(world, w)]},
        ],
    }
    return {"objects": [root]}


# --- props -----------------------------------------------------------------------------------

def prop(name, mats, parts):
    """A prop template: a root at its base with its own materials and its parts."""
    return {"objects": [{
        "name": name,
        "children": [{"name": "Materials", "children": mats}] + parts,
    }]}


def part(name, mesh, mat, position=(0, 0, 0), scale=(1, 1, 1), rotation=None, **kw):
    o = {"name": name, "position": [r2(v) for v in position], "scale": [r2(v) for v in scale],
         "components": [renderer(mesh, [mat], **kw)]}
    if rotation:
        o["rotation"] = rotation
    return o


def pine_profile(height, radius, tiers, trunk=0.18, trunk_h=None):
    """Trunk then stacked cones, each tier overhanging the base of the one above."""
    trunk_h = trunk_h if trunk_h is not None else height * 0.16
    pts = [[0, 0, 0], [trunk, 0, 0], [trunk, r2(trunk_h), 0]]
    crown = height - trunk_h
    for i in range(tiers):
        y0 = trunk_h + crown * i / (tiers + 0.6)
        y1 = trunk_h + crown * (i + 1.6) / (tiers + 0.6) if i < tiers - 1 else height
        r = radius * (1 - 0.22 * i)
        pts.append([r2(r), r2(y0), 0])
        pts.append([r2(r * 0.35) if i < tiers - 1 else 0, r2(y1), 0])
    return pts


def split_pine(pts):
    """Trunk part and crown part of a pine profile (two materials)."""
    trunk = pts[:3] + [[0, pts[2][1], 0]]
    crown = [[0, pts[2][1], 0]] + pts[3:]
    return trunk, crown


def rock_profile(rng, h, r):
    return [[0, 0, 0], [r2(r * 0.85), 0, 0], [r2(r), r2(h * rng.uniform(0.25, 0.4)), 0],
            [r2(r * rng.uniform(0.65, 0.8)), r2(h * rng.uniform(0.75, 0.85)), 0], [r2(r * 0.3), r2(h), 0], [0, r2(h), 0]]


def props_forest():
    out = {}
    wood = material("Wood", [1, 1, 1, 1], texture="textures/wood.png")
    bark = material("Bark", rgb("#5A3F28"))
    for name, h, r, tiers, col in (("pine", 7.5, 1.9, 4, "#2F6B3A"), ("pine_small", 4.2, 1.3, 3, "#3C7A40")):
        trunk, crown = split_pine(pine_profile(h, r, tiers))
        out[name] = prop(name, [bark, material("Needles", rgb(col))], [
            part("Trunk", "lathe", name + "/Materials/Bark", profile=trunk, segments=6),
            part("Crown", "lathe", name + "/Materials/Needles", profile=crown, segments=8)])
    rng = random.Random("forest-rock")
    out["rock"] = prop("rock", [material("Rock", rgb("#8C8A80"), texture="textures/stone.png")], [
        part("Boulder", "lathe", "rock/Materials/Rock", profile=rock_profile(rng, 1.1, 0.9), segments=7,
             scale=(1.3, 1, 0.9))])
    posts = [part("Post%d" % i, "box", "fence/Materials/Wood", position=(-1.8 + 1.2 * i, 0.55, 0), scale=(0.14, 1.1, 0.14))
             for i in range(4)]
    rails = [part("Rail%d" % i, "box", "fence/Materials/Wood", position=(0, y, -0.09), scale=(3.9, 0.12, 0.05))
             for i, y in enumerate((0.45, 0.85))]
    out["fence"] = prop("fence", [wood], posts + rails)
    out["log"] = prop("log", [wood, material("Cut", rgb("#C9A46C"))], [
        part("Log", "cylinder", "log/Materials/Wood", position=(0, 0.35, 0), scale=(0.7, 3.0, 0.7), rotation=[0, 0, 90]),
        part("EndA", "cylinder", "log/Materials/Cut", position=(1.5, 0.35, 0), scale=(0.6, 0.02, 0.6), rotation=[0, 0, 90]),
        part("EndB", "cylinder", "log/Materials/Cut", position=(-1.5, 0.35, 0), scale=(0.6, 0.02, 0.6),
             rotation=[0, 0, 90])])
    out["bush"] = prop("bush", [material("Leaves", rgb("#3F7A36"))], [
        part("A", "sphere", "bush/Materials/Leaves", position=(0, 0.45, 0), scale=(1.4, 0.9, 1.1)),
        part("B", "sphere", "bush/Materials/Leaves", position=(0.6, 0.35, 0.1), scale=(0.9, 0.7, 0.8))])
    return out


def props_desert():
    out = {}
    green = material("Cactus", rgb("#5E8C4A"))
    out["cactus"] = prop("cactus", [green], [
        part("Stem", "capsule", "cactus/Materials/Cactus", position=(0, 1.75, 0), scale=(0.55, 1.75, 0.55)),
        part("ArmL", "capsule", "cactus/Materials/Cactus", position=(-0.55, 2.1, 0), scale=(0.34, 0.55, 0.34)),
        part("ArmLFoot", "capsule", "cactus/Materials/Cactus", position=(-0.35, 1.6, 0), scale=(0.3, 0.3, 0.3),
             rotation=[0, 0, 90]),
        part("ArmR", "capsule", "cactus/Materials/Cactus", position=(0.55, 2.6, 0), scale=(0.3, 0.45, 0.3)),
        part("ArmRFoot", "capsule", "cactus/Materials/Cactus", position=(0.35, 2.2, 0), scale=(0.26, 0.28, 0.26),
             rotation=[0, 0, 90])])
    out["cactus_small"] = prop("cactus_small", [green], [
        part("Stem", "capsule", "cactus_small/Materials/Cactus", position=(0, 0.8, 0), scale=(0.45, 0.8, 0.45))])
    rng = random.Random("desert-rock")
    bleached = material("Bleached", rgb("#E8DCC8"), texture="textures/stone.png")
    out["rock_bleached"] = prop("rock_bleached", [bleached], [
        part("Boulder", "lathe", "rock_bleached/Materials/Bleached", profile=rock_profile(rng, 1.3, 1.1), segments=6,
             scale=(1.4, 1, 1)),
        part("Chip", "lathe", "rock_bleached/Materials/Bleached", profile=rock_profile(rng, 0.5, 0.5), segments=5,
             position=(1.4, 0, 0.3))])
    crate = material("Crate", [1, 1, 1, 1], texture="textures/crate.png")
    out["crate"] = prop("crate", [crate], [part("Box", "box", "crate/Materials/Crate", position=(0, 0.5, 0))])
    out["crate_stack"] = prop("crate_stack", [crate], [
        part("A", "box", "crate_stack/Materials/Crate", position=(-0.55, 0.5, 0)),
        part("B", "box", "crate_stack/Materials/Crate", position=(0.55, 0.5, 0.05)),
        part("C", "box", "crate_stack/Materials/Crate", position=(0, 1.5, 0), rotation=[0, 12, 0])])
    return out


def props_snow():
    out = {}
    bark = material("Bark", rgb("#4A3A2E"))
    needles = material("Needles", rgb("#2F5A48"))
    snowm = material("Snow", rgb("#F4F8FB"))
    for name, h, r, tiers in (("pine_snowy", 7.0, 1.8, 4), ("pine_snowy_small", 4.0, 1.2, 3)):
        trunk, crown = split_pine(pine_profile(h, r, tiers))
        # Snow lies on each tier: a thinner, slightly larger cone over the upper half of it.
        caps = []
        for i in range(tiers):
            base_r, y0 = crown[1 + 2 * i][:2]
            top_r, y1 = crown[2 + 2 * i][:2]
            ym = y0 + (y1 - y0) * 0.45
            rm = base_r + (top_r - base_r) * 0.45
            caps.append(part("Snow%d" % i, "lathe", name + "/Materials/Snow", segments=8,
                             profile=[[0, r2(ym - 0.05), 0], [r2(rm * 1.04), r2(ym - 0.05), 0], [r2(top_r * 1.04), r2(y1 + 0.04), 0],
                                      [0, r2(y1 + 0.04), 0]]))
        out[name] = prop(name, [bark, needles, snowm], [
            part("Trunk", "lathe", name + "/Materials/Bark", profile=trunk, segments=6),
            part("Crown", "lathe", name + "/Materials/Needles", profile=crown, segments=8)] + caps)
    ice = material("Ice", [1, 1, 1, 1], texture="textures/ice.png")
    out["ice_block"] = prop("ice_block", [ice, snowm], [
        part("Block", "box", "ice_block/Materials/Ice", position=(0, 0.6, 0), scale=(1.4, 1.2, 1.2), rotation=[0, 8, 0]),
        part("Top", "box", "ice_block/Materials/Snow", position=(0, 1.23, 0), scale=(1.42, 0.08, 1.22), rotation=[0, 8, 0])])
    out["pole"] = prop("pole", [material("Stripes", [1, 1, 1, 1], texture="textures/pole_stripes.png"), snowm], [
        part("Pole", "cylinder", "pole/Materials/Stripes", position=(0, 1.5, 0), scale=(0.09, 3.0, 0.09)),
        part("Drift", "sphere", "pole/Materials/Snow", position=(0, 0.0, 0), scale=(0.7, 0.35, 0.7))])
    return out


def side_stones(world, w):
    """A row of low stones for the track's front edge, in the world's stone."""
    rng = random.Random("side-" + world)
    parts = []
    x = -2.6
    i = 0
    while x < 2.6:
        # Low enough to stay under the camera's line to the wheels' contact with the track.
        h = rng.uniform(0.12, 0.24)
        r = rng.uniform(0.25, 0.45)
        parts.append(part("Stone%d" % i, "lathe", "side_stones/Materials/Stone", profile=rock_profile(rng, h, r),
                          segments=rng.choice((5, 6, 7)), position=(x, 0, rng.uniform(-0.15, 0.15)),
                          scale=(rng.uniform(1.0, 1.4), 1, 0.8)))
        x += r * 2.1 + rng.uniform(0.05, 0.4)
        i += 1
    mats = [material("Stone", rgb(w["stone"]), texture="textures/stone.png")]
    if world == "snow":
        mats.append(material("Snow", rgb("#F4F8FB")))
        for k, p in enumerate(list(parts)):
            if k % 2 == 0:
                parts.append(part("Cap%d" % k, "sphere", "side_stones/Materials/Snow",
                                  position=(p["position"][0], 0.17, p["position"][2]), scale=(0.5, 0.1, 0.36)))
    return prop("side_stones", mats, parts)


def side_stones_any():
    """One world-neutral strip of stones that takes the stone of the world being played
    (SideStoneMatChange reads GameConstant::area one frame after it is created). A single
    extruded row of rounded bumps: one draw, for levels that are not tied to one world."""
    rng = random.Random("side-any")
    top = []
    x = -2.6
    while x < 2.6:
        w = rng.uniform(0.5, 0.9)
        h = rng.uniform(0.14, 0.24)
        for k in range(5):
            t = k / 4.0
            top.append((x + w * t, 0.03 + h * math.sin(math.pi * t) ** 0.6))
        x += w + rng.uniform(0.02, 0.12)
    outline = [[r2(px), r2(py), 0] for px, py in top[::-1]] + [[r2(top[0][0]), 0, 0], [r2(top[-1][0]), 0, 0]]
    mats = [material("Default", rgb("#8C8A80"), texture="textures/stone.png")]
    for world, w in WORLDS.items():
        mats.append(material(world.capitalize(), rgb(w["stone"]), texture="textures/stone.png"))
    strip = {"name": "Strip", "components": [
        renderer("profile", ["side_stones/Materials/Default"], profile=outline, depth=0.6),
        {"type": "SideStoneMatChange", "forest": ["side_stones/Materials/Forest"],
         "desert": ["side_stones/Materials/Desert"], "snow": ["side_stones/Materials/Snow"]}]}
    return prop("side_stones", mats, [strip])


# --- preview scenes --------------------------------------------------------------------------

PREVIEW_GROUND = [[-80, 0, 0], [20, 0, 0], [32, 2.2, 0], [38, 3.0, 0], [44, 2.6, 0], [60, 0.4, 0], [90, 0, 0],
                  [110, 1.2, 0], [130, 0.6, 0], [160, 0, 0], [200, 0, 0]]

PREVIEW_PROPS = {
    # name, x, z (behind the track > 4, the front edge about -3.8); y comes from the ground
    "forest": [("pine", -22, 9), ("pine_small", -15, 7), ("pine", -6, 14), ("rock", 4, 6.5), ("fence", 12, 5.5),
               ("pine", 24, 11), ("log", 50, 6), ("bush", 56, 5.6), ("pine_small", 64, 8), ("pine", 74, 15),
               ("rock", 84, 5.8), ("fence", 100, 5.5), ("pine", 112, 9), ("side_stones", -10, -3.8),
               ("side_stones", 8, -3.8), ("side_stones", 70, -3.8)],
    "desert": [("cactus", -20, 8), ("rock_bleached", -10, 7), ("cactus_small", -2, 5.6), ("crate_stack", 10, 6),
               ("cactus", 26, 12), ("crate", 52, 5.5), ("rock_bleached", 62, 9), ("cactus", 76, 7),
               ("cactus_small", 90, 6), ("side_stones", -10, -3.8), ("side_stones", 8, -3.8), ("side_stones", 70, -3.8)],
    "snow": [("pine_snowy", -22, 9), ("pine_snowy_small", -14, 7), ("pole", -4, 5.2), ("ice_block", 4, 6),
             ("pine_snowy", 14, 13), ("pole", 40, 5.2), ("ice_block", 54, 7), ("pine_snowy_small", 64, 6.5),
             ("pine_snowy", 78, 10), ("side_stones", -10, -3.8), ("side_stones", 8, -3.8), ("side_stones", 70, -3.8)],
}


def height_at(pts, x):
    if x <= pts[0][0]:
        return pts[0][1]
    for a, b in zip(pts, pts[1:]):
        if a[0] <= x <= b[0]:
            return a[1] + (b[1] - a[1]) * (x - a[0]) / (b[0] - a[0])
    return pts[-1][1]


def preview(world):
    props = []
    for i, (name, x, z) in enumerate(PREVIEW_PROPS[world]):
        # Behind the track props stand on the backdrop; at the front edge on the track itself.
        y = height_at(PREVIEW_GROUND, x) if z < 4 else -0.5
        props.append({"name": "%s_%d" % (name, i), "template": "templates/props/%s/%s.json" % (world, name),
                      "position": [x, r2(y), z]})
    # Laid out as a level is: one root holding the world, the ground and the props.
    return {"objects": [
        {"name": "Preview", "children": [
            {"name": "World", "template": "templates/worlds/%s.json" % world},
            {"name": "Ground", "tag": "Ground", "components": [{
                "type": "Terrain", "points": PREVIEW_GROUND, "surfaceMaterial": "Preview/World/Materials/Surface",
                "bodyMaterial": "Preview/World/Materials/Body"}]},
            {"name": "Props", "children": props},
        ]},
        {"name": "Main Camera", "position": [0.0, 1.5, -14],
         "components": [{"type": "Camera", "fieldOfView": 50, "farClip": 400}, {"type": "CameraFollow2D"}]},
        {"name": "Bike", "template": "templates/bike_0.json", "position": [0.0, 0.02, 0]},
    ]}


def main():
    for world, w in WORLDS.items():
        write("templates/worlds/%s.json" % world, world_template(world, w))
        makers = {"forest": props_forest, "desert": props_desert, "snow": props_snow}
        props = makers[world]()
        props["side_stones"] = side_stones(world, w)
        for name, doc in props.items():
            write("templates/props/%s/%s.json" % (world, name), doc)
        write("scenes/WorldPreview_%s.json" % world, preview(world))
    write("templates/props/side_stones.json", side_stones_any())
    if OUT.check:
        # Files in the generated folders that no longer come out of this script.
        for folder in ["templates/worlds"] + ["templates/props/" + w for w in WORLDS]:
            for name in sorted(os.listdir(os.path.join(ASSETS, folder))):
                if os.path.normpath(os.path.join(ASSETS, folder, name)) not in OUT.written:
                    OUT.stale.append(folder + "/" + name + " (not generated)")
    OUT.finish()


if __name__ == "__main__":
    main()
