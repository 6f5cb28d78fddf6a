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

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEMPLATES = os.path.join(ROOT, "assets", "templates")
OUT = os.path.join(TEMPLATES, "garage")

NAMES = ["Dirt Kid", "Trail Hawk", "Sand Viper", "Frost Bite", "Night Rider"]
PRICES = [0, 2500, 6000, 12500, 25000]
WHEEL_R = 0.35

# The front end's colours.
BG = [0.09, 0.11, 0.16, 1]
BAR = [0.06, 0.08, 0.12, 0.88]
CARD = [0.12, 0.15, 0.22, 0.92]
GOLD = [1, 0.78, 0.2, 1]
ORANGE = [0.9, 0.45, 0.1, 1]
BLUE = [0.2, 0.45, 0.8, 1]
GREY = [0.35, 0.35, 0.4, 1]
SOFT = [0.8, 0.85, 0.95, 1]
WHITE = [1, 1, 1, 1]
RED = [0.75, 0.18, 0.15, 0.95]
TRACK = [0.22, 0.25, 0.32, 1]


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
    r = {"type": "RectTransform", "anchorMin": amin + [0], "anchorMax": amax + [0], "size": size + [0]}
    if pivot:
        r["pivot"] = pivot + [0]
    return r


def node(name, components, children=None, pos=None, active=True):
    n = {"name": name, "components": components}
    if pos:
        n["position"] = pos + [0]
    if children:
        n["children"] = children
    if not active:
        n["active"] = False
    return n


def text(name, s, size, color=SOFT, r=None, bold=False, align="MiddleCenter", pos=None, active=True):
    comps = [r or rect([0, 0], [1, 1], [0, 0]),
             {"type": "Text", "text": s, "fontSize": size, "color": color, "bold": bold, "alignment": align}]
    return node(name, comps, pos=pos, active=active)


def focus_marker():
    # A button's first child: the keyboard and gamepad focus, a bright bar under the button.
    return node("Focus", [rect([0, 0], [1, 0], [12, 6], pivot=[0.5, 1]),
                          {"type": "Image", "color": GOLD, "raycastTarget": False}], pos=[0, -7], active=False)


def button(name, label, r, color, calls, size=32, pos=None, active=True, focusable=True):
    kids = [focus_marker()] if focusable else []
    kids.append(text("Label", label, size, WHITE, bold=True))
    return node(name, [r, {"type": "Image", "color": color},
                       {"type": "Button", "onClick": calls, "pressedColor": [0.8, 0.8, 0.8, 1]}],
                kids, pos=pos, active=active)


def call(op, target="Garage", component="GarageButtons"):
    return {"target": target, "component": component, "op": op}


def stat_row(name, label, y):
    return node(name, [rect([0, 1], [1, 1], [-48, 58], pivot=[0.5, 1])], [
        text("Label", label, 24, SOFT, r=rect([0, 1], [1, 1], [0, 28], pivot=[0.5, 1]), align="MiddleLeft"),
        node("Track", [rect([0, 0], [1, 0], [0, 18], pivot=[0.5, 0]), {"type": "Image", "color": TRACK,
                                                                       "raycastTarget": False}], pos=[0, 4]),
        node("Fill", [rect([0, 0], [1, 0], [0, 18], pivot=[0.5, 0]),
                      {"type": "Image", "color": GOLD, "fillMethod": "horizontal", "fillAmount": 0,
                       "raycastTarget": False}], pos=[0, 4]),
    ], pos=[0, y])


# --- the garage ---

def stage(n_bikes):
    bikes = [{"name": f"Bike{i}", "template": f"templates/garage/showcase_bike_{i}.json",
              "position": [0, 0.1, 0], "active": i == 0} for i in range(n_bikes)]
    return {"name": "Stage", "children": [
        {"name": "Looks", "children": [
            {"name": "Floor", "components": [{"type": "Material", "color": [0.13, 0.15, 0.2, 1]}]},
            {"name": "Table", "components": [{"type": "Material", "color": [0.32, 0.34, 0.4, 1]}]},
            {"name": "Rim", "components": [{"type": "Material", "color": [1, 0.78, 0.2, 1], "unlit": True}]},
            {"name": "Wall", "components": [{"type": "Material", "color": [0.1, 0.12, 0.17, 1]}]},
        ]},
        {"name": "Look", "components": [{"type": "RenderSettings", "sun": "Garage/Showcase/Stage/Sun", "fog": False,
                                         "ambient": [0.38, 0.4, 0.48]}]},
        {"name": "Sun", "rotation": [42, 28, 0],
         "components": [{"type": "Light", "color": [1, 0.96, 0.9], "intensity": 1.1, "shadows": True}]},
        {"name": "Camera", "position": [-1.3, 1.65, -6.7], "rotation": [8, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 40, "nearClip": 0.3, "farClip": 60,
                         "clearToSky": False, "clearColor": BG, "main": True}]},
        {"name": "Floor", "position": [0, -0.02, 0], "scale": [30, 1, 30],
         "components": [{"type": "MeshRenderer", "mesh": "plane", "materials": ["Garage/Showcase/Stage/Looks/Floor"],
                         "castShadows": False}]},
        {"name": "Wall", "position": [0, 4, 8], "rotation": [-90, 0, 0], "scale": [30, 1, 10],
         "components": [{"type": "MeshRenderer", "mesh": "plane", "materials": ["Garage/Showcase/Stage/Looks/Wall"],
                         "castShadows": False}]},
        {"name": "Rim", "position": [0, 0.02, 0], "scale": [3.3, 0.06, 3.3],
         "components": [{"type": "MeshRenderer", "mesh": "cylinder", "materials": ["Garage/Showcase/Stage/Looks/Rim"],
                         "castShadows": False}]},
        {"name": "Turntable", "components": [{"type": "ObjectRotator"}], "children": [
            {"name": "Disc", "position": [0, 0.05, 0], "scale": [3.1, 0.1, 3.1],
             "components": [{"type": "MeshRenderer", "mesh": "cylinder", "materials": ["Garage/Showcase/Stage/Looks/Table"],
                             "castShadows": False}]},
        ] + bikes},
    ]}


def showcase_hud(n_bikes):
    g = "Garage/Showcase"
    top = node("Panel", [rect([0, 1], [1, 1], [0, 84], pivot=[0.5, 1]), {"type": "Panel", "color": BAR}], [
        button("Back", "BACK", rect([0, 0.5], [0, 0.5], [170, 56], pivot=[0, 0.5]), GREY,
               [call("BackButton"), call("compoentoff")], pos=[24, 0]),
        text("Title", "GARAGE", 44, GOLD, bold=True),
        node("XP", [rect([1, 0.5], [1, 0.5], [230, 56], pivot=[1, 0.5])], [
            text("Caption", "XP", 26, SOFT, r=rect([1, 0], [1, 1], [50, 0], pivot=[1, 0.5]), align="MiddleRight"),
            text("Value", "   0", 34, WHITE, r=rect([0, 0], [1, 1], [-58, 0], pivot=[0, 0.5]), bold=True,
                 align="MiddleRight"),
        ], pos=[-290, 0]),
        button("Video", "+500 XP  VIDEO", rect([1, 0.5], [1, 0.5], [250, 56], pivot=[1, 0.5]), BLUE,
               [call("showRewardedAd")], size=26, pos=[-24, 0]),
    ])
    stats_card = node("Stats", [rect([0, 0.5], [0, 0.5], [420, 400], pivot=[0, 0.5]), {"type": "Panel", "color": CARD}], [
        text("Name", NAMES[0], 44, GOLD, r=rect([0, 1], [1, 1], [-48, 64], pivot=[0.5, 1]), bold=True,
             align="MiddleLeft", pos=[0, -22]),
        stat_row("Strength", "Strength", -104),
        stat_row("Speed", "Speed", -172),
        stat_row("Handling", "Handling", -240),
        stat_row("Acceleration", "Acceleration", -308),
    ], pos=[40, 10])
    arrows = [
        button("Left", "<", rect([0, 0.5], [0, 0.5], [72, 96], pivot=[0, 0.5]), GREY, [call("OnBackButton")],
               size=48, pos=[486, 10], active=False, focusable=False),
        button("Right", ">", rect([1, 0.5], [1, 0.5], [72, 96], pivot=[1, 0.5]), GREY, [call("OnNextButton")],
               size=48, pos=[-40, 10], focusable=False),
    ]
    select = button("Select", "RIDE THIS BIKE", rect([0.5, 0], [0.5, 0], [340, 76], pivot=[0.5, 0]), ORANGE,
                    [call("SelectButton")], size=32, pos=[210, 70])
    locked = node("Locked", [rect([0.5, 0], [0.5, 0], [560, 96], pivot=[0.5, 0]), {"type": "Panel", "color": CARD}], [
        text("Caption", "LOCKED", 26, SOFT, r=rect([0, 0.5], [0, 0.5], [140, 40], pivot=[0, 0.5]), bold=True,
             pos=[22, 16]),
        text("Price", "2,500", 34, GOLD, r=rect([0, 0.5], [0, 0.5], [200, 44], pivot=[0, 0.5]), bold=True,
             align="MiddleLeft", pos=[22, -18]),
        button("Buy", "BUY", rect([1, 0.5], [1, 0.5], [200, 64], pivot=[1, 0.5]), ORANGE,
               [call("BuyButtonClicked")], size=32, pos=[-16, 0]),
    ], pos=[210, 60], active=False)
    notice = node("NotEnough", [rect([0.5, 1], [0.5, 1], [620, 64], pivot=[0.5, 1]), {"type": "Panel", "color": RED}], [
        text("Label", "Not enough XP - ride levels or watch a video", 26, WHITE, bold=True),
    ], pos=[0, -104], active=False)
    hint = text("Hint", "\u2190 \u2192 browse  \u00b7  \u2191 \u2193 choose  \u00b7  Enter: press  \u00b7  Esc: back  \u00b7  drag: turn the bike",
                20, [0.7, 0.75, 0.85, 1], r=rect([0, 0], [1, 0], [0, 34], pivot=[0.5, 0]), pos=[0, 12])
    return node("Hud", [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                         "matchWidthOrHeight": 0.5, "sortOrder": 2}],
                [top, stats_card] + arrows + [select, locked, notice, hint])


def presentation():
    return node("CharacterSelect", [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                                     "matchWidthOrHeight": 0.5, "sortOrder": 3}], [
        node("Background", [rect([0, 0], [1, 1], [0, 0]), {"type": "Panel", "color": BG}]),
        node("Band", [rect([0, 0.5], [1, 0.5], [0, 220]), {"type": "Panel", "color": CARD}], pos=[0, 10]),
        text("Title", "RACE MODE", 84, GOLD, r=rect([0.5, 0.5], [0.5, 0.5], [1000, 110]), bold=True, pos=[0, 40]),
        text("Line", "you against the rival rider, first to the line wins", 30, SOFT,
             r=rect([0.5, 0.5], [0.5, 0.5], [1000, 50]), pos=[0, -40]),
        text("Ready", "GET READY", 36, WHITE, r=rect([0.5, 0], [0.5, 0], [600, 60], pivot=[0.5, 0]), bold=True,
             pos=[0, 90]),
    ], active=False)


def garage(n_bikes, stat_values):
    states = [{"name": f"Bike{i}", "components": [dict({"type": "StatesHandler"}, **stat_values[i])]}
              for i in range(n_bikes)]
    root = {"name": "Garage", "components": [{"type": "GarageButtons"}], "children": [
        {"name": "Showcase", "active": False, "children": [stage(n_bikes), showcase_hud(n_bikes)]},
        presentation(),
        {"name": "States", "children": states},
    ]}
    return {"objects": [root]}


# The paths the garage controller's fields take inside an instance of garage.json named "Garage".
def selection_fields(n_bikes, prefix="Garage"):
    s = prefix + "/Showcase"
    h = s + "/Hud"
    return {
        "left": h + "/Left", "right": h + "/Right",
        "cars": [f"{s}/Stage/Turntable/Bike{i}" for i in range(n_bikes)],
        "truckselection": s, "characterSelectScreen": prefix + "/CharacterSelect", "garage": h + "/Panel",
        "XPText": h + "/Panel/XP/Value", "Lockeddialoge": h + "/Locked", "selectButton": h + "/Select",
        "buy_btn": h + "/Locked/Buy", "xps": PRICES,
        "states": [f"{prefix}/States/Bike{i}" for i in range(n_bikes)],
        "buyText": h + "/Locked/Price", "notEnoughCash": h + "/NotEnough", "busNames": NAMES,
        "currentBus_name": h + "/Stats/Name",
        "Strength": h + "/Stats/Strength/Fill", "Speed": h + "/Stats/Speed/Fill",
        "Handling": h + "/Stats/Handling/Fill", "Acceleration": h + "/Stats/Acceleration/Fill",
        "focusOrder": [h + "/Panel/Back", h + "/Panel/Video", h + "/Locked/Buy", h + "/Select"],
    }


def preview(n_bikes):
    """assets/scenes/GaragePreview.json: the garage on its own, with a stand-in menu controller."""
    fields = selection_fields(n_bikes)
    fields.update({"type": "VehicleSelection", "menuController": "GaragePreviewMenu", "enabled": False,
                   "main_menu_screen": "MenuCanvas/Home"})
    home = node("Home", [rect([0, 0], [1, 1], [0, 0]), {"type": "Panel", "color": BG}], [
        text("Title", "STUNTLINE", 96, GOLD, r=rect([0.5, 0.5], [0.5, 0.5], [900, 120]), bold=True, pos=[0, 150]),
        button("Open", "GARAGE", rect([0.5, 0.5], [0.5, 0.5], [360, 80]), ORANGE,
               [call("openGarage", target="Menu", component="GaragePreviewMenu")], size=36, pos=[0, -20], focusable=False),
    ], active=False)
    loading = node("Loading", [rect([0, 0], [1, 1], [0, 0]), {"type": "Panel", "color": BG}], [
        text("Label", "LOADING...", 48, GOLD, bold=True)], active=False)
    return {"objects": [
        {"name": "Menu", "components": [
            {"type": "GaragePreviewMenu", "loadingScreenObject": "MenuCanvas/Loading",
             "main_menu_screen": "MenuCanvas/Home", "vehicleSelection": "Garage/Showcase",
             "garage": "Garage/Showcase/Hud/Panel", "openOnStart": True},
            fields]},
        {"name": "AdsPlugin", "components": [{"type": "AdsPlugin"}]},
        {"name": "Garage", "template": "templates/garage/garage.json"},
        node("MenuCanvas", [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720,
                             "matchWidthOrHeight": 0.5, "sortOrder": 5}], [home, loading]),
    ]}


def main():
    os.makedirs(OUT, exist_ok=True)
    values = []
    for i in range(len(NAMES)):
        with open(os.path.join(TEMPLATES, f"bike_{i}.json")) as f:
            bike = json.load(f)
        values.append({k: round(v, 4) for k, v in stats(tuning(bike)).items()})
        write(os.path.join(OUT, f"showcase_bike_{i}.json"), showcase(bike))
    write(os.path.join(OUT, "garage.json"), garage(len(NAMES), values))
    write(os.path.join(ROOT, "assets", "scenes", "GaragePreview.json"), preview(len(NAMES)))


def write(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
