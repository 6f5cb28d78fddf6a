#!/usr/bin/env python3
"""Writes the garage: assets/templates/garage/garage.json and one static showcase model per bike
(assets/templates/garage/showcase_bike_N.json), all from the riding templates.

The showcase models keep only the looks of assets/templates/bike_N.json (meshes, materials and
their places); the stat bars are worked out from the same templates' tuning by the rule in
src/game/garage/bike_stats.cpp (kept the same here; the garage tests compare both with the
templates). Re-run from the repository root whenever a bike is retuned or restyled:
    python3 tools/garage/make_garage.py
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEMPLATES = os.path.join(ROOT, "assets", "templates")

NAMES = ["Dirt Kid", "Trail Hawk", "Sand Viper", "Frost Bite", "Night Rider"]
WHEEL_R = 0.35

# The front end's one look (docs/ui-style.md): its palette, type scale and widget builders.
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tools", "frontend"))
import generated  # noqa: E402
import style  # noqa: E402
import scenes  # noqa: E402
from style import c, obj, text  # noqa: E402

# --- stats (same rule as src/game/garage/bike_stats.cpp) ---

def band(v, lo, hi):
    f = min(max((v - lo) / (hi - lo), 0.0), 1.0)
    return 0.1 + 0.9 * f


def find(obj, name):
    for c in obj.get("children", []):
        if c["name"] == name:
            return c
    return None


def comp(obj, type_):
    for c in obj.get("components", []):
        if c["type"] == type_:
            return c
    return None


def tuning(bike):
    root = bike["objects"][0]
    mc = comp(root, "Motorcycle_Controller")
    mass = lambda path: comp(walk_path(root, path), "RigidBody")["mass"]
    rider = find(root, "Rider")
    rider_mass = sum(comp(p, "RigidBody")["mass"] for p in rider["children"] if comp(p, "RigidBody"))
    return dict(speed=mc["speed"], spin=mc.get("wheelSpinLimit", 0), air=mc["inAirRotationSpeed"],
                lean=mc["leanSpeed"], frame=mass("Body"), wheel=mass("RearWheel"), fork=mass("RearFork"),
                rider=rider_mass)


def walk_path(root, path):
    o = root
    for part in path.split("/"):
        o = find(o, part)
    return o


def stats(t):
    mass = t["frame"] + 2 * t["wheel"] + 2 * t["fork"] + t["rider"]
    spin = t["spin"] if t["spin"] > 0 else t["speed"]
    return dict(sterngth=band(t["frame"], 50, 70),
                speed=band(spin * WHEEL_R, 22, 32),
                handling=(band(t["air"], 180, 260) + band(t["lean"], 2, 4)) / 2,
                accelaration=band(t["speed"] / (WHEEL_R * mass), 3, 6))


# --- showcase models ---

def looks_only(obj):
    """The object with only its looks, or None when nothing under it is seen."""
    keep = [c for c in obj.get("components", []) if c["type"] in ("MeshRenderer", "Material")]
    for c in keep:
        if c["type"] == "MeshRenderer":
            c["castShadows"] = True
    kids = [k for k in (looks_only(ch) for ch in obj.get("children", [])) if k]
    if not keep and not kids:
        return None
    out = {"name": obj["name"]}
    for f in ("position", "rotation", "scale"):
        if f in obj:
            out[f] = obj[f]
    if keep:
        out["components"] = keep
    if kids:
        out["children"] = kids
    return out


def showcase(bike):
    root = looks_only(bike["objects"][0])
    root["name"] = "Bike"  # material paths inside ("Bike/Looks/Frame") stay as they are
    root.pop("position", None)
    return {"objects": [root]}


# --- UI helpers ---

def rect(amin, amax, size, pivot=None):
    return style.rect(size, amin, amax, pivot)


def call(op):
    # The template's buttons call the relay on the template's root (see GarageButtons).
    return style.call("Garage", op, component="GarageButtons")


def button(name, label, kind, op, amin, position, active=True, label_style="button"):
    b = style.button(name, label, kind, [call(op)], style=label_style)
    a = scenes.anchored(name + "Anchor", amin, position, b)
    if not active:
        a["active"] = False
    return a


def panel(name, size, amin, amax, pivot, color, children, position=(0, 0), active=True):
    return obj(name, [style.rect(size, amin, amax, pivot), {"type": "Panel", "color": c(color)}], children,
               position=position, active=None if active else False)


def stat_row(name, label, y):
    return obj(name, [style.rect((372, 56), (0.5, 1), (0.5, 1), (0.5, 1))], [
        text("Label", label, "caption", "muted", (0, 28), (0, 1), (1, 1), pivot=(0.5, 1), alignment="MiddleLeft"),
        scenes.anchored("Bar", (0, 0), (160, 13), obj("StatBar", template="templates/ui/stat_bar.json")),
    ], position=(0, y))


# --- the garage ---

# The stage the menu and the garage share: the bikes on a turntable standing in the forest,
# with the world's own sky, hills, ground and props. It sits outside the showcase, so it is up
# behind the main menu as well; MenuStage moves its camera and picks the bike (docs/garage.md).
STAGE = "Garage/Stage"
STAGE_WORLD = "forest"
# Props behind the table (name, x, z); the ground is flat at y = 0 there.
STAGE_PROPS = [("pine", -9, 9), ("pine_small", -4.5, 7.5), ("bush", -1.5, 5.2), ("rock", 2.5, 6),
               ("fence", 6.5, 5.5), ("pine", 10, 11), ("pine_small", 5, 14), ("pine", -15, 16),
               ("log", 13.5, 6.5), ("pine", 19, 19), ("rock", -7, 4.6)]
STAGE_POSES = {
    # The menu's buttons stand in the middle: the bike sits to their right, above the lower rows
    # (MenuStage works the distance out from the window's shape).
    "menuHalfWidth": 5.2, "menuScreenX": 0.66, "menuHeight": 1.5, "menuLookY": 0.7,
    # The garage's stats card is on the left and its buttons below: the bike sits right of centre.
    "garagePosition": [-1.75, 1.75, -8.6], "garageTarget": [-1.75, 0.54, 0],
}


def stage_world():
    """The stage's world: the world template with only the background chunks and clouds the
    stage's camera can see (it stands a few metres from x = 0), so the menu loads and merges a
    small part of a level's 2 km of scenery."""
    with open(os.path.join(TEMPLATES, "worlds", STAGE_WORLD + ".json")) as f:
        doc = json.load(f)
    world = doc["objects"][0]

    def reach(z):  # half the width a 16:9 picture spans at depth z, with room for the sway
        return 0.75 * (z + 10) + 15

    def seen(o):
        z = o.get("position", [0, 0, 0])[2]
        for comp in o.get("components", []):
            if comp["type"] == "MeshRenderer" and comp.get("profile"):
                xs = [p[0] for p in comp["profile"]]
                return max(xs) > -reach(z) and min(xs) < reach(z)
        return abs(o.get("position", [0, 0, 0])[0]) < reach(z) + 10

    for layer in find(world, "Background")["children"]:
        layer["children"] = [o for o in layer["children"] if seen(o)]
    return doc


def stage(n_bikes):
    bikes = [{"name": f"Bike{i}", "template": f"templates/garage/showcase_bike_{i}.json",
              "position": [0, 0.1, 0], "active": i == 0} for i in range(n_bikes)]
    props = [{"name": f"{name}_{i}", "template": f"templates/props/{STAGE_WORLD}/{name}.json", "position": [x, 0, z]}
             for i, (name, x, z) in enumerate(STAGE_PROPS)]
    world = STAGE + "/Scenery/World"
    mover = {"type": "MenuStage", "bikes": [f"{STAGE}/Turntable/Bike{i}" for i in range(n_bikes)],
             "turntable": STAGE + "/Turntable", "view": STAGE + "/Camera", "garageView": "Garage/Showcase"}
    mover.update(STAGE_POSES)
    return {"name": "Stage", "components": [mover], "children": [
        # The world's still scenery merges into a few meshes on the first frame (its StaticBatch
        # takes its parent's subtree): the bikes and the table stay out of it, they move.
        {"name": "Scenery", "children": [
            {"name": "World", "template": "templates/garage/stage_world.json"},
            # Deep enough that the camera stands on it and its front edge never shows.
            {"name": "Ground", "components": [{
                "type": "Terrain", "points": [[-120, 0, 0], [120, 0, 0]], "depth": 100, "bottom": -2,
                "solid": False, "surfaceMaterial": world + "/Materials/Meadow",
                "bodyMaterial": world + "/Materials/Meadow"}]},
            {"name": "Props", "children": props},
        ]},
        {"name": "Looks", "children": [
            {"name": "Table", "components": [{"type": "Material", "color": [0.32, 0.34, 0.4, 1]}]},
            {"name": "Rim", "components": [{"type": "Material", "color": c("accent"), "unlit": True}]},
        ]},
        {"name": "Camera", "position": [-2.64, 1.5, -6.8],
         "components": [{"type": "Camera", "fieldOfView": 40, "nearClip": 0.3, "farClip": 400,
                         "clearToSky": True, "main": True}]},
        {"name": "Rim", "position": [0, 0.02, 0], "scale": [3.3, 0.06, 3.3],
         "components": [{"type": "MeshRenderer", "mesh": "cylinder", "materials": [STAGE + "/Looks/Rim"],
                         "castShadows": False}]},
        {"name": "Turntable", "components": [{"type": "ObjectRotator"}], "children": [
            {"name": "Disc", "position": [0, 0.05, 0], "scale": [3.1, 0.1, 3.1],
             "components": [{"type": "MeshRenderer", "mesh": "cylinder", "materials": [STAGE + "/Looks/Table"],
                             "castShadows": False}]},
        ] + bikes},
    ]}


def showcase_hud(n_bikes):
    top = panel("Panel", (0, 112), (0, 1), (1, 1), (0.5, 1), "band", [
        obj("Line", [style.rect((0, 4), (0, 0), (1, 0), (0.5, 1)), {"type": "Panel", "color": c("accentDim"),
                                                                     "raycastTarget": False}]),
        button("Back", "BACK", "small", "BackButton", (0, 0.5), (134, 0)),
        text("Title", "GARAGE", "title", "text", (600, 80), (0.5, 0.5), (0.5, 0.5)),
        obj("XP", template="templates/ui/xp_chip.json", position=(-24, -28)),
    ])
    stats_card = panel("Stats", (420, 404), (0, 0.5), (0, 0.5), (0, 0.5), "surface", [
        obj("Stripe", [style.rect((0, 6), (0, 1), (1, 1), (0.5, 1)), {"type": "Panel", "color": c("accent"),
                                                                       "raycastTarget": False}]),
        text("Name", NAMES[0], "heading", "text", (372, 60), (0.5, 1), (0.5, 1), (0, -24), pivot=(0.5, 1),
             alignment="MiddleLeft"),
        stat_row("Strength", "STRENGTH", -100),
        stat_row("Speed", "SPEED", -172),
        stat_row("Handling", "HANDLING", -244),
        stat_row("Acceleration", "ACCELERATION", -316),
    ], position=(100, -6))
    video = button("Video", "+500 XP VIDEO", "small", "showRewardedAd", (0, 0), (210, 104))
    arrows = [video,
        button("Left", "<", "square", "OnBackButton", (0, 0.5), (600, 0), active=False, label_style="title"),
        button("Right", ">", "square", "OnNextButton", (1, 0.5), (-76, 0), label_style="title"),
    ]
    select = button("Select", "RIDE THIS BIKE", "primary", "SelectButton", (0.5, 0), (200, 120))
    locked = panel("Locked", (660, 112), (0.5, 0), (0.5, 0), (0.5, 0), "surface", [
        text("Caption", "LOCKED", "caption", "danger", (260, 32), (0, 0.5), (0, 0.5), (24, 22), pivot=(0, 0.5),
             bold=True, alignment="MiddleLeft"),
        text("Price", "2,500", "heading", "gold", (160, 48), (0, 0.5), (0, 0.5), (24, -14), pivot=(0, 0.5),
             alignment="MiddleLeft"),
        text("PriceCaption", "XP", "caption", "muted", (50, 48), (0, 0.5), (0, 0.5), (188, -14), pivot=(0, 0.5),
             alignment="MiddleLeft"),
        button("Buy", "BUY", "primary", "BuyButtonClicked", (1, 0.5), (-206, 0)),
    ], position=(200, 80), active=False)
    notice = panel("NotEnough", (640, 72), (0.5, 1), (0.5, 1), (0.5, 1), "danger", [
        text("Label", "Not enough XP: ride levels or watch a video", "body", "text", bold=True),
    ], position=(0, -132), active=False)
    hint = text("Hint", "arrows: move  \u00b7  Enter: press  \u00b7  Esc: back  \u00b7  drag the bike to turn it",
                "caption", "muted", (1080, 40), (0.5, 0), (0.5, 0), (0, 28))
    # The hint lies on the stage's ground: a strip of its own keeps it readable.
    strip = obj("HintStrip", [style.rect((0, 56), (0, 0), (1, 0), (0.5, 0)),
                              {"type": "Panel", "color": [0.06, 0.07, 0.10, 0.66], "raycastTarget": False}])
    return obj("Hud", [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                        "matchWidthOrHeight": 0.5, "sortOrder": 2}],
               [strip, top, stats_card] + arrows + [select, locked, notice, hint])


def presentation():
    return obj("CharacterSelect", [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                                    "matchWidthOrHeight": 0.5, "sortOrder": 3}], [
        obj("Screen", template="templates/ui/screen.json", children=[
            text("Title", "RACE MODE", "title", "text", (900, 80), (0.5, 1), (0.5, 1), (0, -60)),
            obj("Card", template="templates/ui/card.json", position=(0, -50), children=[
                text("Bike", NAMES[0].upper(), "heading", "text", (680, 60), (0.5, 0.5), (0.5, 0.5), (0, 130)),
                text("Heading", "GET READY", "display", "gold", (680, 120), (0.5, 0.5), (0.5, 0.5), (0, 30)),
                text("Body", "You and your rival line up. First across the line takes the XP.", "body", "muted",
                     (640, 120), (0.5, 0.5), (0.5, 0.5), (0, -110)),
            ]),
        ]),
    ], active=False)


def garage(n_bikes, stat_values):
    states = [{"name": f"Bike{i}", "components": [dict({"type": "StatesHandler"}, **stat_values[i])]}
              for i in range(n_bikes)]
    root = {"name": "Garage", "components": [{"type": "GarageButtons"}], "children": [
        stage(n_bikes),
        {"name": "Showcase", "active": False, "children": [showcase_hud(n_bikes)]},
        presentation(),
        {"name": "States", "children": states},
    ]}
    return {"objects": [root]}


# The paths the garage controller's fields take inside an instance of garage.json named "Garage".
def selection_fields(n_bikes, prefix="Garage"):
    s = prefix + "/Showcase"
    h = s + "/Hud"
    return {
        "left": h + "/LeftAnchor", "right": h + "/RightAnchor",
        "cars": [f"{prefix}/Stage/Turntable/Bike{i}" for i in range(n_bikes)],
        "truckselection": s, "characterSelectScreen": prefix + "/CharacterSelect", "garage": h + "/Panel",
        "XPText": h + "/Panel/XP/Value", "Lockeddialoge": h + "/Locked", "selectButton": h + "/SelectAnchor",
        "buy_btn": h + "/Locked/BuyAnchor",
        "states": [f"{prefix}/States/Bike{i}" for i in range(n_bikes)],
        "buyText": h + "/Locked/Price", "notEnoughCash": h + "/NotEnough", "busNames": NAMES,
        "currentBus_name": h + "/Stats/Name",
        "presentationName": prefix + "/CharacterSelect/Screen/Card/Bike",
        "Strength": h + "/Stats/Strength/Bar/StatBar/Fill", "Speed": h + "/Stats/Speed/Bar/StatBar/Fill",
        "Handling": h + "/Stats/Handling/Bar/StatBar/Fill",
        "Acceleration": h + "/Stats/Acceleration/Bar/StatBar/Fill",
    }


def preview(n_bikes):
    """assets/scenes/GaragePreview.json: the garage on its own, with a stand-in menu controller."""
    fields = selection_fields(n_bikes)
    fields.update({"type": "VehicleSelection", "enabled": False,
                   "main_menu_screen": "MenuCanvas/Home"})
    home = obj("Home", template="templates/ui/screen.json", active=False, children=[
        text("Title", "STUNTLINE", "display", "text", (900, 120), (0.5, 0.5), (0.5, 0.5), (0, 150)),
        style.button("Open", "GARAGE", "primary", [style.call("Menu", "openGarage", component="GaragePreviewMenu")],
                     position=(0, -20)),
    ])
    loading = obj("Loading", template="templates/ui/screen.json", active=False, children=[
        text("Label", "LOADING...", "title", "text", (900, 80), (0.5, 0.5), (0.5, 0.5))])
    return {"objects": [
        scenes.sound_manager(),
        scenes.ads_plugin(),
        {"name": "Menu", "components": [
            {"type": "GaragePreviewMenu", "loadingScreenObject": "MenuCanvas/Loading",
             "main_menu_screen": "MenuCanvas/Home", "vehicleSelection": "Garage/Showcase",
             "garage": "Garage/Showcase/Hud/Panel", "openOnStart": True},
            fields]},
        {"name": "Garage", "template": "templates/garage/garage.json"},
        scenes.canvas("MenuCanvas", [home, loading], sort=5),
        scenes.focus_layer(),
    ]}


def main():
    out = generated.Output(os.path.join(ROOT, "assets"), "tools/garage/make_garage.py")
    values = []
    for i in range(len(NAMES)):
        with open(os.path.join(TEMPLATES, f"bike_{i}.json")) as f:
            bike = json.load(f)
        values.append({k: round(v, 4) for k, v in stats(tuning(bike)).items()})
        out.write_json(f"templates/garage/showcase_bike_{i}.json", showcase(bike))
    out.write_json("templates/garage/stage_world.json", stage_world())
    out.write_json("templates/garage/garage.json", garage(len(NAMES), values))
    out.write_json("scenes/GaragePreview.json", preview(len(NAMES)))
    out.finish()


if __name__ == "__main__":
    main()
