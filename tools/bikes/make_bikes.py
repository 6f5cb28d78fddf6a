#!/usr/bin/env python3
"""Writes the five garage bikes, assets/templates/bike_0.json .. bike_4.json.

One assembly for all five (body, forks, wheels, a seven-part ragdoll rider held at the
hands, feet and hips); each bike changes only its look and the numbers in BIKES. Run from
the repository root after changing anything here:  python3 tools/bikes/make_bikes.py
"""
import json
import math
import os

# Garage order. Masses in kg; speed is the rear wheel's drive torque (N·m); spin is the wheels'
# top spin (rad/s), which sets the top speed on the flat (spin x 0.35 m: 26 to 30 m/s, so the
# camera's 14 m of look-ahead and 20 m of distance still show a second of track ahead).
# grounded lifts the front from a standstill with gas and lean back; hold is the pitch (degrees)
# where the rider eases off, so a held wheelie balances there instead of looping (the rear
# probe still reaches the ground below about 25 degrees). air turns a full rotation in the air
# in 1.1 to 1.3 s, up to turn (rad/s), the fastest the bike may spin; stop (1/s) ends the spin within a quarter turn once the lean is let go.
BIKES = [
    dict(name="Dirt Kid", color=[0.85, 0.15, 0.12], frame=66, wheel=8, fork=4, speed=170, spin=74,
         turn=6.4, grounded=390, hold=20, air=205, stop=6.0, wheelie=15, adrag=2.0, drag=0.0, lean=2.5),
    dict(name="Trail Hawk", color=[0.1, 0.45, 0.85], frame=64, wheel=8, fork=5, speed=185, spin=77,
         turn=6.8, grounded=395, hold=20, air=215, stop=6.0, wheelie=15, adrag=2.0, drag=0.0, lean=2.5),
    dict(name="Sand Viper", color=[0.95, 0.7, 0.1], frame=62, wheel=9, fork=5, speed=200, spin=80,
         turn=7.2, grounded=400, hold=20, air=225, stop=6.0, wheelie=16, adrag=2.0, drag=0.0, lean=3.0),
    dict(name="Frost Bite", color=[0.75, 0.9, 0.95], frame=60, wheel=9, fork=6, speed=215, spin=83,
         turn=7.6, grounded=405, hold=20, air=235, stop=6.0, wheelie=17, adrag=2.0, drag=0.0, lean=3.0),
    dict(name="Night Rider", color=[0.15, 0.15, 0.18], frame=58, wheel=10, fork=6, speed=226, spin=85.5,
         turn=8.0, grounded=410, hold=20, air=245, stop=6.0, wheelie=18, adrag=2.0, drag=0.0, lean=3.5),
]

WHEEL_R = 0.35
WHEELBASE = 1.4
RIDER_PART = 5.0  # kg, each of seven
PLANE = dict(freezePositionZ=True, freezeRotationX=True, freezeRotationY=True)
SKIN = [0.95, 0.75, 0.6]
SUIT = [0.2, 0.22, 0.3]
TYRE = [0.08, 0.08, 0.08]


def visual(name, mesh, pos, scale, color, rot=None):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshRenderer", "mesh": mesh, "materials": [f"Bike/Looks/{color}"]}]}
    if rot:
        o["rotation"] = rot
    return o


# The fastest any part of the bike being built may turn (rad/s): caps the spin of a held lean in
# the air. Set per bike by make(); the controller sets the wheels' own cap from their top spin.
turn_cap = 7.0


def body(mass, angular_drag=0.05, drag=0.0):
    c = {"type": "RigidBody", "mass": mass, "angularDrag": angular_drag, "drag": drag,
         "maxAngularVelocity": turn_cap}
    c.update(PLANE)
    return c


def hinge(connected, anchor, limits=None):
    j = {"type": "HingeJoint", "connectedBody": connected, "anchor": anchor, "axis": [0, 0, 1]}
    if limits:
        j.update(useLimits=True, minAngle=limits[0], maxAngle=limits[1])
    return j


def fixed(connected, anchor):
    return {"type": "ConfigurableJoint", "connectedBody": connected, "anchor": anchor,
            "xMotion": 0, "yMotion": 0, "zMotion": 0,
            "angularXMotion": 0, "angularYMotion": 0, "angularZMotion": 0}


def limb(name, a, b, radius, z, extra, connect_to, sounds, hold=None):
    """A capsule from point a to point b (bike-local x, y) at depth z."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = math.hypot(dx, dy)
    angle = math.degrees(math.atan2(dy, dx))
    half = length / 2
    comps = [body(RIDER_PART, angular_drag=0.5),
             {"type": "CapsuleCollider", "radius": radius, "height": length + 2 * radius * 0.2, "direction": 0}]
    # The hold to the bike comes first: the controller's reference names the first hinge here.
    if hold:
        comps.append(hinge("Bike/Body", [half, 0, 0]))
    comps.append(hinge(connect_to, [-half, 0, 0], (-60, 60)))
    comps += extra
    return {"name": name, "layer": "Ragdoll", "position": [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, z],
            "rotation": [0, 0, angle], "components": comps,
            "children": [{"name": "Trigger", "layer": "Ragdoll", "components": [
                             {"type": "CapsuleCollider", "isTrigger": True, "radius": radius + 0.02,
                              "height": length + 2 * radius * 0.2 + 0.04, "direction": 0},
                             dict({"type": "BodyTrigger", "winText": "Bike/Hud/WinText"}, **sounds)]},
                         visual("Look", "capsule", [0, 0, 0], [length, radius * 2, radius * 2], "Suit",
                                rot=[0, 0, 90])]}


def trigger(size, sounds):
    return {"name": "Trigger", "layer": "Ragdoll",
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": size},
                           dict({"type": "BodyTrigger", "winText": "Bike/Hud/WinText"}, **sounds)]}


def make(i, b):
    global turn_cap
    turn_cap = b["turn"]
    sounds = {"bonesCrackSound": "sounds/bike_bones.wav", "hitSound": "sounds/bike_hit.wav",
              "oohCrowdSound": "sounds/bike_ooh.wav"}
    hips_pos = [-0.25, 1.02, 0]
    torso_pos = [-0.15, 1.32, 0]
    head_pos = [-0.05, 1.66, 0]
    shoulder = (-0.08, 1.5)
    hand = (0.42, 1.12)
    hip = (-0.22, 0.98)
    peg = (-0.05, 0.52)
    looks = {"Frame": b["color"], "Tyre": TYRE, "Skin": SKIN, "Suit": SUIT,
             "Metal": [0.7, 0.7, 0.72], "Seat": [0.1, 0.1, 0.1]}
    root = {
        "name": "Bike", "tag": "Untagged", "layer": "Motorcycle",
        "components": [{
            "type": "Motorcycle_Controller",
            "body": "Bike/Body", "frontFork": "Bike/FrontFork", "rearFork": "Bike/RearFork",
            "frontWheel": "Bike/FrontWheel", "rearWheel": "Bike/RearWheel",
            "leftHand": "Bike/Rider/LeftArm", "rightHand": "Bike/Rider/RightArm",
            "leftFoot": "Bike/Rider/LeftLeg", "rightFoot": "Bike/Rider/RightLeg",
            "hips": "Bike/Rider/Hips",
            "dirt": "Bike/Dirt", "backflipParticle": "Bike/BackflipBurst",
            "frontflipParticle": "Bike/FrontflipBurst",
            "scoreText": "Bike/Hud/ScoreText",
            "transformcamera": "Bike/Body/CameraPoint",
            "speed": b["speed"], "groundedWeightFactor": b["grounded"], "inAirRotationSpeed": b["air"],
            "wheelieStrength": b["wheelie"], "leanSpeed": b["lean"],
            "wheelSpinLimit": b["spin"], "wheelieHoldAngle": b["hold"], "airSpinStop": b["stop"],
            "leanBackwardTargetPosition": [0.12, -0.02, 0], "leanForwardTargetPosition": [-0.18, 0.05, 0],
            "forMobile": False, "is2D": True, "usingAccelerometer": False,
        }],
        "children": [
            {"name": "Looks", "children": [{"name": n, "components": [{"type": "Material", "color": c + [1]}]}
                          for n, c in looks.items()]},
            {"name": "Body", "tag": "Player", "layer": "Motorcycle", "position": [0, 0.72, 0],
             "components": [body(b["frame"], angular_drag=b["adrag"], drag=b["drag"]),
                            {"type": "BoxCollider", "size": [1.15, 0.32, 0.3], "center": [0, 0.02, 0]},
                            {"type": "AudioSource", "clip": "sounds/bike_engine.wav", "loop": True,
                             "playOnAwake": True, "volume": 0.6}],
             "children": [
                 visual("Tank", "box", [0.15, 0.16, 0], [0.55, 0.22, 0.32], "Frame"),
                 visual("Seat", "box", [-0.35, 0.14, 0], [0.55, 0.08, 0.28], "Seat"),
                 visual("Engine", "box", [0.0, -0.12, 0], [0.5, 0.25, 0.26], "Metal"),
                 visual("Fender", "box", [-0.62, 0.02, 0], [0.35, 0.05, 0.2], "Frame", rot=[0, 0, 12]),
                 visual("Bars", "box", [0.45, 0.38, 0], [0.06, 0.06, 0.6], "Metal"),
                 {"name": "CameraPoint", "position": [0, 0.5, 0]},
             ]},
            {"name": "RearFork", "layer": "Motorcycle", "position": [-0.38, 0.5, 0], "rotation": [0, 0, 12],
             "components": [body(b["fork"], angular_drag=0.1),
                            {"type": "BoxCollider", "size": [0.6, 0.08, 0.12]},
                            fixed("Bike/Body", [0.3, 0, 0])],
             "children": [visual("Look", "box", [0, 0, 0], [0.62, 0.07, 0.1], "Metal")]},
            {"name": "FrontFork", "layer": "Motorcycle", "position": [0.6, 0.72, 0], "rotation": [0, 0, 68],
             "components": [body(b["fork"], angular_drag=0.1),
                            {"type": "BoxCollider", "size": [0.7, 0.08, 0.12]},
                            fixed("Bike/Body", [0.35, 0, 0])],
             "children": [visual("Look", "box", [0, 0, 0], [0.72, 0.06, 0.08], "Metal")]},
            wheel("RearWheel", [-WHEELBASE / 2, WHEEL_R, 0], b, "Bike/Body"),
            wheel("FrontWheel", [WHEELBASE / 2, WHEEL_R, 0], b, "Bike/Body"),
            {"name": "Rider", "layer": "Ragdoll", "children": [
                {"name": "Hips", "layer": "Ragdoll", "position": hips_pos,
                 "components": [body(RIDER_PART, angular_drag=0.5),
                                {"type": "BoxCollider", "size": [0.3, 0.2, 0.3]},
                                {"type": "ConfigurableJoint", "connectedBody": "Bike/Body", "anchor": [0, -0.1, 0],
                                 "xMotion": 2, "yMotion": 2, "zMotion": 0,
                                 "angularXMotion": 0, "angularYMotion": 0, "angularZMotion": 1, "angularLimit": 25,
                                 "positionSpring": [3000, 3000, 0], "positionDamper": [150, 150, 0]}],
                 "children": [trigger([0.34, 0.24, 0.34], sounds),
                              visual("Look", "box", [0, 0, 0], [0.3, 0.2, 0.3], "Suit")]},
                {"name": "Torso", "layer": "Ragdoll", "position": torso_pos, "rotation": [0, 0, -12],
                 "components": [body(RIDER_PART, angular_drag=0.5),
                                {"type": "BoxCollider", "size": [0.24, 0.42, 0.32]},
                                hinge("Bike/Rider/Hips", [0, -0.2, 0], (-15, 15))],
                 "children": [trigger([0.28, 0.46, 0.36], sounds),
                              visual("Look", "box", [0, 0, 0], [0.24, 0.42, 0.32], "Frame")]},
                {"name": "Head", "layer": "Ragdoll", "position": head_pos,
                 "components": [body(RIDER_PART, angular_drag=0.5),
                                {"type": "SphereCollider", "radius": 0.13},
                                hinge("Bike/Rider/Torso", [0, -0.13, 0], (-10, 10))],
                 "children": [
                     {"name": "Trigger", "layer": "Ragdoll",
                      "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 0.16},
                                     dict({"type": "BodyTrigger", "winText": "Bike/Hud/WinText"}, **sounds)]},
                     visual("Helmet", "sphere", [0, 0, 0], [0.28, 0.28, 0.28], "Frame")]},
                limb("LeftArm", shoulder, hand, 0.05, -0.12, [], "Bike/Rider/Torso", sounds, hold=True),
                limb("RightArm", shoulder, hand, 0.05, 0.12, [], "Bike/Rider/Torso", sounds, hold=True),
                limb("LeftLeg", hip, peg, 0.07, -0.12, [], "Bike/Rider/Hips", sounds, hold=True),
                limb("RightLeg", hip, peg, 0.07, 0.12, [], "Bike/Rider/Hips", sounds, hold=True),
            ]},
            {"name": "Dirt", "position": [-WHEELBASE / 2, 0.05, 0], "rotation": [0, 0, 60],
             "components": [{"type": "ParticleSystem", "playOnAwake": False, "loop": True, "rate": 40,
                             "lifetime": 0.6, "speed": 2.5, "spread": 30, "size": 0.15, "endSize": 0.5,
                             "color": [0.55, 0.45, 0.3, 0.9], "endColor": [0.55, 0.45, 0.3, 0], "gravity": 0.3}]},
            burst("BackflipBurst", [0.3, 1.0, 0.3]),
            burst("FrontflipBurst", [1.0, 0.6, 0.1]),
            hud(),
        ],
    }
    return {"objects": [root]}


def wheel(name, pos, b, fork):
    return {"name": name, "layer": "Motorcycle", "position": pos,
            "components": [body(b["wheel"], angular_drag=0.05),
                           {"type": "SphereCollider", "radius": WHEEL_R, "friction": 1.2},
                           hinge(fork, [0, 0, 0])],
            "children": [visual("Tyre", "cylinder", [0, 0, 0], [2 * WHEEL_R, 0.16, 2 * WHEEL_R], "Tyre",
                                rot=[90, 0, 0]),
                         visual("Hub", "cylinder", [0, 0, 0], [0.3, 0.18, 0.3], "Metal", rot=[90, 0, 0])]}


def hud():
    return {"name": "Hud", "components": [{"type": "Canvas", "sortOrder": 1}], "children": [
        {"name": "ScoreText", "components": [
            {"type": "RectTransform", "anchorMin": [0, 1, 0], "anchorMax": [0, 1, 0], "pivot": [0, 1, 0],
             "size": [420, 60, 0]},
            {"type": "Text", "text": "SCORE : 0", "fontSize": 36, "bold": True, "alignment": "MiddleLeft",
             "color": [1, 1, 1, 1]}], "position": [30, -20, 0]},
        {"name": "WinText", "active": False, "components": [
            {"type": "RectTransform", "size": [1000, 300, 0]},
            {"type": "Text", "text": "", "fontSize": 44, "bold": True, "alignment": "MiddleCenter",
             "color": [1, 0.9, 0.2, 1]}]},
    ]}


def burst(name, color):
    return {"name": name, "position": [0, 1.2, 0],
            "components": [{"type": "ParticleSystem", "playOnAwake": False, "loop": False, "rate": 0,
                            "lifetime": 1.2, "speed": 3, "spread": 80, "size": 0.8, "endSize": 2.0,
                            "color": color + [1], "endColor": color + [0]}]}


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = os.path.join(root, "assets", "templates")
    os.makedirs(out, exist_ok=True)
    for i, b in enumerate(BIKES):
        with open(os.path.join(out, f"bike_{i}.json"), "w") as f:
            json.dump(make(i, b), f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
