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
OUTLINE = [0.05, 0.06, 0.1, 0.85]  # round the HUD's white words, so clouds and snow do not swallow them


def visual(name, mesh, pos, scale, color, rot=None, profile=None, shadow=True):
    r = {"type": "MeshRenderer", "mesh": mesh, "materials": [f"Bike/Looks/{color}"]}
    if not shadow:
        # A detail too small to show in the shadow: one draw fewer in the shadow pass.
        r["castShadows"] = False
    if profile:
        r.update(mesh="profile", profile=[[x, y, 0] for x, y in profile], depth=scale[2])
        scale = [1, 1, 1]
    o = {"name": name, "position": pos, "scale": scale, "components": [r]}
    if rot:
        o["rotation"] = rot
    return o


# --- Looks: what each bike and rider look like. Nothing here is read by the physics (masses,
# colliders, joints and wheel radii are above and in make()); the meshes only sit on the bodies.
# Each bike has its own outline so the five read apart in silhouette, not only by colour:
# outlines are in the body's frame (x forward, y up, the body's centre at 0; the wheel centres
# are at x = +-0.7, y = -0.37). Side panels are profiles extruded across the bike.
LOOKS = [
    # Dirt Kid: a motocross bike. Small high tank, long flat seat, beak fender, number plate,
    # high pipe, thin spoked wheels with fat knobbly tyres.
    dict(accent=[0.95, 0.95, 0.92], tyre=0.22, hub=0.16, hub_look="Metal", helmet="peak",
         tank=[(-0.05, 0.1), (0.42, 0.12), (0.5, 0.3), (0.12, 0.36), (-0.1, 0.3)],
         seat=[(-0.85, 0.3), (-0.1, 0.26), (0.05, 0.34), (-0.1, 0.4), (-0.85, 0.38)],
         tail=[(-1.02, 0.36), (-0.7, 0.22), (-0.6, 0.3), (-0.98, 0.42)],
         engine=([0.0, -0.12, 0], [0.42, 0.3, 0.24]),
         parts=[("FrontFender", "box", [0.86, 0.14, 0], [0.46, 0.05, 0.16], "Frame", [0, 0, -14]),
                ("NumberPlate", "box", [0.5, 0.34, 0], [0.06, 0.26, 0.26], "Accent", [0, 0, 16])],
         pipes=[([-0.45, 0.14, 0.16], 0.09, 0.7, 8)]),
    # Trail Hawk: an enduro. Square headlight, taller tank, long padded seat, hand guards,
    # upswept pipe with a silencer.
    dict(accent=[0.95, 0.75, 0.1], tyre=0.2, hub=0.22, hub_look="Metal", helmet="peak",
         tank=[(-0.1, 0.08), (0.4, 0.08), (0.48, 0.28), (0.3, 0.42), (-0.05, 0.4), (-0.15, 0.26)],
         seat=[(-0.8, 0.26), (-0.15, 0.26), (-0.02, 0.4), (-0.2, 0.46), (-0.8, 0.36)],
         tail=[(-0.98, 0.28), (-0.75, 0.2), (-0.7, 0.3), (-0.95, 0.36)],
         engine=([0.0, -0.12, 0], [0.5, 0.28, 0.26]),
         parts=[("Headlight", "box", [0.56, 0.34, 0], [0.12, 0.2, 0.22], "Accent", [0, 0, 20]),
                ("HandGuard", "box", [0.47, 0.4, 0], [0.16, 0.08, 0.66], "Accent", None),
                ("FrontFender", "box", [0.72, 0.02, 0], [0.4, 0.05, 0.16], "Frame", [0, 0, -20])],
         pipes=[([-0.42, 0.08, 0.16], 0.08, 0.55, 18), ([-0.8, 0.2, 0.16], 0.13, 0.3, 18)]),
    # Sand Viper: a rally raider. Tall tower fairing and screen, a big tank, a raised tail with
    # a rack, twin silencers; broad tyres on gold hubs.
    dict(accent=[0.15, 0.15, 0.18], tyre=0.24, hub=0.32, hub_look="Accent", helmet="peak",
         tank=[(-0.15, 0.04), (0.5, 0.04), (0.6, 0.22), (0.52, 0.42), (0.1, 0.46), (-0.15, 0.3)],
         seat=[(-0.75, 0.3), (-0.15, 0.28), (-0.05, 0.4), (-0.75, 0.42)],
         tail=[(-1.05, 0.4), (-0.75, 0.28), (-0.7, 0.46), (-1.05, 0.5)],
         engine=([0.0, -0.14, 0], [0.55, 0.26, 0.28]),
         parts=[("Tower", "box", [0.62, 0.46, 0], [0.14, 0.36, 0.34], "Frame", [0, 0, 18]),
                ("Screen", "box", [0.6, 0.7, 0], [0.04, 0.22, 0.3], "Glass", [0, 0, 28]),
                ("Rack", "box", [-0.9, 0.56, 0], [0.3, 0.04, 0.3], "Metal", None)],
         pipes=[([-0.62, 0.3, 0.15], 0.1, 0.42, 10), ([-0.62, 0.3, -0.15], 0.1, 0.42, 10)]),
    # Frost Bite: a snow tourer. Boxy fairing with a low screen, panniers over the rear wheel,
    # a low pipe; wide tyres on white hubs.
    dict(accent=[0.95, 0.97, 1.0], tyre=0.26, hub=0.34, hub_look="Accent", helmet="full",
         tank=[(-0.1, 0.06), (0.38, 0.06), (0.44, 0.3), (0.2, 0.38), (-0.1, 0.34)],
         seat=[(-0.7, 0.26), (-0.1, 0.26), (0.0, 0.36), (-0.7, 0.38)],
         tail=[(-0.95, 0.3), (-0.7, 0.24), (-0.7, 0.38), (-0.92, 0.38)],
         engine=([0.0, -0.13, 0], [0.56, 0.3, 0.3]),
         parts=[("Fairing", "box", [0.55, 0.26, 0], [0.26, 0.36, 0.4], "Frame", [0, 0, 12]),
                ("Screen", "box", [0.6, 0.5, 0], [0.04, 0.14, 0.34], "Glass", [0, 0, 30]),
                ("Pannier", "box", [-0.72, 0.12, 0], [0.42, 0.28, 0.5], "Accent", None)],
         pipes=[([-0.35, -0.22, 0.16], 0.09, 0.7, 2)]),
    # Night Rider: a sport bike. A low nose fairing down over the engine, long flat tank, a
    # sharp tail cowl, a stubby pipe under the tail; disc wheels, thin tyres.
    dict(accent=[0.2, 0.95, 0.85], tyre=0.15, hub=0.5, hub_look="Accent", helmet="full",
         tank=[(-0.2, 0.1), (0.5, 0.1), (0.72, 0.22), (0.78, 0.0), (0.6, -0.3), (0.3, -0.3),
               (0.45, -0.05), (0.2, 0.32), (-0.2, 0.28)],
         seat=[(-0.7, 0.26), (-0.2, 0.2), (-0.1, 0.3), (-0.7, 0.32)],
         tail=[(-1.1, 0.48), (-0.7, 0.2), (-0.55, 0.3), (-1.05, 0.52)],
         engine=([0.0, -0.12, 0], [0.5, 0.24, 0.26]),
         parts=[("Screen", "box", [0.6, 0.32, 0], [0.04, 0.14, 0.26], "Glass", [0, 0, 55]),
                ("Stripe", "box", [0.15, 0.2, 0], [0.7, 0.03, 0.33], "Accent", [0, 0, 4])],
         pipes=[([-0.5, -0.12, 0.13], 0.1, 0.32, 12)]),
]


def helmet(look):
    """An off-road helmet has a peak and goggles; a road helmet a full visor."""
    if look["helmet"] == "peak":
        return [visual("Peak", "box", [0.12, 0.1, 0], [0.2, 0.03, 0.2], "Accent", rot=[0, 0, -12], shadow=False),
                visual("Goggles", "box", [0.12, 0.0, 0], [0.06, 0.07, 0.22], "Gear", shadow=False)]
    return [visual("Visor", "box", [0.1, 0.01, 0], [0.1, 0.09, 0.22], "Gear", shadow=False)]


def boot(half):
    # Limbs are laid along their own x axis, hip or shoulder at -half and foot or hand at +half.
    return visual("Boot", "box", [half - 0.02, -0.03, 0], [0.14, 0.2, 0.13], "Gear", rot=[0, 0, -20], shadow=False)


def glove(half):
    return visual("Glove", "box", [half, 0, 0], [0.12, 0.11, 0.11], "Gear", shadow=False)


def body_looks(look):
    """The visuals on the bike's body: tank, seat, tail, engine, exhausts and the bike's own parts."""
    out = [visual("Tank", "profile", [0, 0, 0], [1, 1, 0.32], "Frame", profile=look["tank"]),
           visual("Seat", "profile", [0, 0, 0], [1, 1, 0.28], "Seat", profile=look["seat"]),
           visual("Tail", "profile", [0, 0, 0], [1, 1, 0.22], "Frame", profile=look["tail"]),
           visual("Engine", "box", look["engine"][0], look["engine"][1], "Metal"),
           visual("Bars", "box", [0.45, 0.38, 0], [0.06, 0.06, 0.6], "Metal")]
    for name, mesh, pos, scale, color, rot in look["parts"]:
        out.append(visual(name, mesh, pos, scale, color, rot=rot, shadow=False))
    for i, (pos, d, length, tilt) in enumerate(look["pipes"]):
        # A cylinder lies along y: turned to lie along x, tilted up at its back end.
        out.append(visual(f"Exhaust{i}", "cylinder", pos, [d, length, d], "Chrome", rot=[0, 0, 90 - tilt],
                          shadow=False))
    return out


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


def limb(name, a, b, radius, z, extra, connect_to, sounds, hold=None, end=None):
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
                                rot=[0, 0, 90])] + ([end(half)] if end else [])}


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
    look = LOOKS[i]
    looks = {"Frame": b["color"], "Tyre": TYRE, "Skin": SKIN, "Suit": SUIT,
             "Metal": [0.7, 0.7, 0.72], "Seat": [0.1, 0.1, 0.1], "Accent": look["accent"],
             "Chrome": [0.82, 0.82, 0.86], "Glass": [0.55, 0.7, 0.8], "Gear": [0.12, 0.12, 0.14]}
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
        }, {"type": "RideEffects", "landingDust": "Bike/LandingDust", "crashSparks": "Bike/CrashSparks",
            "crashDust": "Bike/CrashDust"}],
        "children": [
            {"name": "Looks", "children": [{"name": n, "components": [{"type": "Material", "color": c + [1]}]}
                          for n, c in looks.items()]},
            {"name": "Body", "tag": "Player", "layer": "Motorcycle", "position": [0, 0.72, 0],
             "components": [body(b["frame"], angular_drag=b["adrag"], drag=b["drag"]),
                            {"type": "BoxCollider", "size": [1.15, 0.32, 0.3], "center": [0, 0.02, 0]},
                            {"type": "AudioSource", "clip": "sounds/bike_engine.wav", "loop": True,
                             "playOnAwake": True, "volume": 0.6}],
             "children": body_looks(look) + [{"name": "CameraPoint", "position": [0, 0.5, 0]}]},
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
            wheel("RearWheel", [-WHEELBASE / 2, WHEEL_R, 0], b, "Bike/Body", look),
            wheel("FrontWheel", [WHEELBASE / 2, WHEEL_R, 0], b, "Bike/Body", look),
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
                     visual("Helmet", "sphere", [0, 0, 0], [0.28, 0.28, 0.28], "Frame")] + helmet(look)},
                limb("LeftArm", shoulder, hand, 0.05, -0.12, [], "Bike/Rider/Torso", sounds, hold=True, end=glove),
                limb("RightArm", shoulder, hand, 0.05, 0.12, [], "Bike/Rider/Torso", sounds, hold=True, end=glove),
                limb("LeftLeg", hip, peg, 0.07, -0.12, [], "Bike/Rider/Hips", sounds, hold=True, end=boot),
                limb("RightLeg", hip, peg, 0.07, 0.12, [], "Bike/Rider/Hips", sounds, hold=True, end=boot),
            ]},
            {"name": "Dirt", "position": [-WHEELBASE / 2, 0.05, 0], "rotation": [0, 0, 60],
             "components": [{"type": "ParticleSystem", "playOnAwake": False, "loop": True, "rate": 40,
                             "lifetime": 0.6, "speed": 2.5, "spread": 30, "size": 0.15, "endSize": 0.5,
                             "color": [0.55, 0.45, 0.3, 0.9], "endColor": [0.55, 0.45, 0.3, 0], "gravity": 0.3}]},
            *effects(),
            burst("BackflipBurst", [0.3, 1.0, 0.3]),
            burst("FrontflipBurst", [1.0, 0.6, 0.1]),
            hud(),
        ],
    }
    return {"objects": [root]}


def wheel(name, pos, b, fork, look):
    # The tyre's outer edge is the collider's radius, whatever the look: the picture matches
    # where the wheel touches. Tyre width and hub size are the look's.
    w = look["tyre"]
    return {"name": name, "layer": "Motorcycle", "position": pos,
            "components": [body(b["wheel"], angular_drag=0.05),
                           {"type": "SphereCollider", "radius": WHEEL_R, "friction": 1.2},
                           hinge(fork, [0, 0, 0])],
            "children": [visual("Tyre", "cylinder", [0, 0, 0], [2 * WHEEL_R, w, 2 * WHEEL_R], "Tyre",
                                rot=[90, 0, 0]),
                         visual("Hub", "cylinder", [0, 0, 0], [look["hub"], w + 0.02, look["hub"]], look["hub_look"],
                                rot=[90, 0, 0])]}


def hud():
    return {"name": "Hud", "components": [{"type": "Canvas", "sortOrder": 1}], "children": [
        {"name": "ScoreText", "components": [
            {"type": "RectTransform", "anchorMin": [0, 1, 0], "anchorMax": [0, 1, 0], "pivot": [0, 1, 0],
             "size": [420, 60, 0]},
            {"type": "Text", "text": "SCORE : 0", "fontSize": 36, "bold": True, "alignment": "MiddleLeft",
             "color": [1, 1, 1, 1], "outlineColor": OUTLINE, "outlineWidth": 3}], "position": [30, -20, 0]},
        {"name": "WinText", "active": False, "components": [
            {"type": "RectTransform", "size": [1000, 300, 0]},
            {"type": "Text", "text": "", "fontSize": 44, "bold": True, "alignment": "MiddleCenter",
             "color": [1, 0.9, 0.2, 1], "outlineColor": OUTLINE, "outlineWidth": 3}]},
    ]}


def effects():
    """Dust where a wheel lands, sparks and dust where the bike goes down: bursts placed and
    emitted by RideEffects. Small counts of short-lived billboards keep the drawing cheap."""
    def fx(name, **kw):
        c = {"type": "ParticleSystem", "playOnAwake": False, "loop": False, "rate": 0}
        c.update(kw)
        return {"name": name, "components": [c]}
    dust = [0.72, 0.64, 0.52]
    return [
        fx("LandingDust", lifetime=0.7, speed=2.2, spread=85, size=0.35, endSize=1.1, gravity=0.15,
           color=dust + [0.8], endColor=dust + [0], maxParticles=60, seed=3),
        fx("CrashSparks", lifetime=0.6, speed=9.0, spread=75, size=0.26, endSize=0.08, gravity=1.2,
           color=[1.0, 0.92, 0.45, 1], endColor=[1.0, 0.35, 0.05, 0], maxParticles=60, seed=5),
        fx("CrashDust", lifetime=1.2, speed=1.8, spread=80, size=0.5, endSize=1.8, gravity=0.05,
           color=dust + [0.75], endColor=dust + [0], maxParticles=40, seed=7),
    ]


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
