#!/usr/bin/env python3
"""Writes the obstacle templates of this folder (run from this folder; standard library only).

Every template is one root object at its local origin: the track surface is y = 0, the rider
comes from -x and rides toward +x in the z = 0 plane, and the trigger volume (if any) starts at
x = 0. The tween end values of the obstacle components are local values, so each moving part
sits under a "Rig" parent whose pose turns them into the motion the level needs: the part's
start pose is chosen here and its end pose follows from the component's fixed end value.
"""
import json
import math
import struct
import zlib


# --- rotations, with the engine's convention: Euler degrees applied z, then x, then y ---
def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def axis_angle(axis, deg):
    h = math.radians(deg) / 2
    s = math.sin(h)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))


def euler(d):
    return qmul(qmul(axis_angle((0, 1, 0), d[1]), axis_angle((1, 0, 0), d[0])), axis_angle((0, 0, 1), d[2]))


def conj(q):
    return (-q[0], -q[1], -q[2], q[3])


def to_euler(q):
    x, y, z, w = q
    sinx = max(-1.0, min(1.0, 2 * (w * x - y * z)))
    ex = math.asin(sinx)
    if abs(sinx) > 0.99999:
        ey = math.atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z))
        ez = 0.0
    else:
        ey = math.atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y))
        ez = math.atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z))
    return [round(math.degrees(a) % 360.0, 4) for a in (ex, ey, ez)]


def rig_for(end_local, start_world, end_world):
    """Parent rotation and the part's start rotation so that the tween toward end_local turns the
    part from start_world to end_world (both relative to the parent's parent)."""
    parent = qmul(euler(end_world), conj(euler(end_local)))
    start = qmul(conj(parent), euler(start_world))
    return to_euler(parent), to_euler(start)


# --- objects ---
def material(name, color, **kw):
    c = {"type": "Material", "color": color}
    c.update(kw)
    return {"name": name, "components": [c]}


def part(name, pos=(0, 0, 0), size=None, mats=None, mesh="box", collider=None, rot=None, children=None, **extra):
    o = {"name": name, "position": list(pos)}
    if rot is not None:
        o["rotation"] = list(rot)
    if size is not None:
        o["scale"] = list(size)
    comps = []
    if mats:
        comps.append({"type": "MeshRenderer", "mesh": mesh, "materials": mats})
    if collider == "box":
        comps.append({"type": "BoxCollider"})
    elif collider is not None:
        comps.append(collider)
    comps += extra.pop("components", [])
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    o.update(extra)
    return o


def profile_part(name, pos, points, depth, mats, collider=True, rot=None, children=None, extra=(), **more):
    comps = [{"type": "MeshRenderer", "mesh": "profile", "profile": [[x, y, 0] for x, y in points], "depth": depth,
              "materials": mats}]
    if collider:
        comps.append({"type": "MeshCollider", "profile": [[x, y, 0] for x, y in points], "depth": depth,
                      "convex": True})
    comps += list(extra)
    o = {"name": name, "position": list(pos), "components": comps}
    if rot is not None:
        o["rotation"] = list(rot)
    if children:
        o["children"] = children
    o.update(more)
    return o


def trigger(components, x0=0.0, length=1.0, height=8.0, depth=8.0, name="Trigger", **extra):
    # On the trigger layer, which the rider's body triggers never meet: riding in is no crash.
    o = {"name": name, "layer": "Ignore Raycast", "position": [x0 + length / 2, height / 2 - 0.5, 0],
         "components": [{"type": "BoxCollider", "isTrigger": True, "size": [length, height, depth]}] + components}
    o.update(extra)
    return o


def marker(root, x, mat="Marker"):
    """A striped post on the near side of the track where the trigger starts."""
    return part("TriggerPost", (x, 0.6, -2.2), (0.15, 1.2, 0.15), [f"{root}/Materials/{mat}"])


def save(file_name, root):
    with open(file_name, "w") as f:
        json.dump({"objects": [root]}, f, indent=1)
        f.write("\n")


COMMON = [
    ("Marker", [1.0, 0.78, 0.1, 1]),
    ("Steel", [0.45, 0.48, 0.52, 1]),
    ("Wood", [0.55, 0.36, 0.2, 1]),
    ("Stone", [0.58, 0.56, 0.52, 1]),
    ("Hazard", [1, 1, 1, 1], {"texture": "textures/hazard.png"}),
]


def materials(extra=()):
    out = []
    for m in list(COMMON) + list(extra):
        out.append(material(m[0], m[1], **(m[2] if len(m) > 2 else {})))
    return {"name": "Materials", "children": out}


def root(name, children, extra_mats=(), **kw):
    o = {"name": name, "children": [materials(extra_mats)] + children}
    o.update(kw)
    return o


def M(root_name, *names):
    return [f"{root_name}/Materials/{n}" for n in names]


# --- the templates ---
def ceiling_drop():
    r = "CeilingDrop"
    # The slab hangs 8 m up and drops 5 m in 0.5 s: it stops 2.7 m above the track.
    slab = part("Ceiling", (0, 3, 0), None, children=[
        part("Slab", (0, 0, 0), (8, 0.6, 5), M(r, "Hazard"), collider="box"),
        part("Rib", (0, 0.45, 0), (8.2, 0.3, 0.4), M(r, "Steel")),
    ])
    return root(r, [
        trigger([{"type": "celling2"}]),
        marker(r, 0),
        part("Rig", (14, 5, 0), children=[slab]),
        part("PostNear", (9.6, 4.5, -2.9), (0.4, 9, 0.4), M(r, "Steel")),
        part("PostFar", (9.6, 4.5, 2.9), (0.4, 9, 0.4), M(r, "Steel")),
        part("PostNear2", (18.4, 4.5, -2.9), (0.4, 9, 0.4), M(r, "Steel")),
        part("PostFar2", (18.4, 4.5, 2.9), (0.4, 9, 0.4), M(r, "Steel")),
    ])


def ceiling_slide():
    r = "CeilingSlide"
    # The ceiling slides 24 m back along its rail toward the rider and stops over x 8..16,
    # 2.7 m above the track.
    ceiling = part("Ceiling", (0, 0, 0), children=[
        part("Slab", (0, 0, 0), (8, 0.6, 5), M(r, "Hazard"), collider="box"),
        part("Hanger", (0, 1.4, 0), (0.3, 2.2, 0.3), M(r, "Steel")),
    ])
    return root(r, [
        trigger([{"type": "celling_triger"}]),
        marker(r, 0),
        part("Rig", (36, 3.0, 0), children=[ceiling]),
        part("Rail", (24, 4.7, 0), (34, 0.4, 0.6), M(r, "Steel")),
        part("PostNear", (7.5, 2.4, -2.9), (0.4, 4.8, 0.4), M(r, "Steel")),
        part("PostFar", (7.5, 2.4, 2.9), (0.4, 4.8, 0.4), M(r, "Steel")),
        part("Beam", (7.5, 4.7, 0), (0.4, 0.4, 6.2), M(r, "Steel")),
        part("PostNear2", (40.5, 2.4, -2.9), (0.4, 4.8, 0.4), M(r, "Steel")),
        part("PostFar2", (40.5, 2.4, 2.9), (0.4, 4.8, 0.4), M(r, "Steel")),
        part("Beam2", (40.5, 4.7, 0), (0.4, 0.4, 6.2), M(r, "Steel")),
    ])


def tower_rise():
    r = "TowerRise"
    # A table-top tower sunk flush with the track rises 1.9 m: a jump with 5-m ramps.
    pts = [(-7, -1.9), (7, -1.9), (2, 0), (-2, 0)]
    return root(r, [
        trigger([{"type": "towersimple"}]),
        marker(r, 0),
        part("Rig", (12, 0, 0), children=[
            profile_part("Tower", (0, 0, 0), pts, 4, M(r, "Brick", "Stone"), children=[
                part("Flag", (0, 1.2, 1.6), (0.1, 2.4, 0.1), M(r, "Steel")),
                part("Pennant", (0.45, 2.1, 1.6), (0.8, 0.5, 0.05), M(r, "Marker")),
            ]),
        ]),
    ], extra_mats=[("Brick", [0.66, 0.33, 0.24, 1])])


def tower_turn():
    r = "TowerTurn"
    # An 8-m tower stands on its hinge and falls forward in 0.5 s into a 15-degree kicker.
    parent, start = rig_for((0, 0, 0), (0, 0, 85), (0, 0, 15))
    return root(r, [
        trigger([{"type": "towerstunts"}]),
        marker(r, 0),
        part("Rig", (10, 0, 0), rot=parent, children=[
            part("Tower", (0, 0, 0), rot=start, children=[
                part("Deck", (4, -0.25, 0), (8, 0.5, 3.5), M(r, "Wood"), collider="box"),
                part("Stripe", (7.8, 0.02, 0), (0.4, 0.06, 3.5), M(r, "Hazard")),
            ]),
        ]),
        part("Hinge", (10, 0, 0), (0.5, 3.8, 0.5), M(r, "Steel"), "cylinder", rot=(90, 0, 0)),
    ])


def ladder(n, comp, part_name, end_z, length, rig_x):
    r = "LadderSlide" if n == 1 else "LadderSlide2"
    # The ladder waits 12 m behind the track and slides forward in 1 s to lie across the track
    # (a bridge over a gap) from x = rig_x to rig_x + length.
    rungs = [part(f"Rung{i}", (-length / 2 + 0.5 + i * (length - 1) / 7, 0.02, 0), (0.18, 2.2, 0.18),
                  M(r, "Wood"), "cylinder", rot=(90, 0, 0)) for i in range(8)]
    lad = part(part_name.capitalize(), (0, 0, end_z + 12), children=[
        part("Deck", (0, -0.15, 0), (length, 0.3, 2.2), M(r, "Plank"), collider="box"),
        part("RailNear", (0, 0.05, -1.15), (length, 0.25, 0.15), M(r, "Wood")),
        part("RailFar", (0, 0.05, 1.15), (length, 0.25, 0.15), M(r, "Wood")),
    ] + rungs)
    return root(r, [
        trigger([{"type": comp}]),
        marker(r, 0),
        part("Rig", (rig_x + length / 2, 0, -end_z), children=[lad]),
    ], extra_mats=[("Plank", [0.72, 0.55, 0.33, 1])])


def pillar_turn():
    r = "PillarTurn"
    # A 9-m stone pillar stands on its foot at x = 12 (sunk 0.6 m) and falls forward in 1 s to
    # lie along the track: a bridge from x 12 to 21, its top level with the track.
    parent, start = rig_for((17.51, -176.017, 1.737), (0, 0, 0), (0, 0, -90))
    return root(r, [
        trigger([{"type": "pillar"}]),
        marker(r, 0),
        part("Rig", (12, -0.6, 0), rot=parent, children=[
            part("Pillar", (0, 0, 0), rot=start, children=[
                part("Shaft", (0, 4.5, 0), (1.2, 9, 2.4), M(r, "Stone"), collider="box"),
                part("Capital", (0, 8.8, 0), (1.6, 0.5, 2.8), M(r, "Marble")),
                part("Base", (0, 0.3, 0), (1.6, 0.6, 2.8), M(r, "Marble")),
            ]),
        ]),
    ], extra_mats=[("Marble", [0.86, 0.84, 0.78, 1])])


def boat_turn():
    r = "BoatTurn"
    # A boat stands bow up out of the water and turns level in 1 s: its deck (y = 0) bridges
    # x 12..21 over the water.
    parent, start = rig_for((-253, 168, -11.34), (0, 0, 70), (0, 0, 0))
    hull = [(0, -1.2), (8, -1.2), (9.2, 0), (-0.4, 0)]
    return root(r, [
        trigger([{"type": "boatanmation"}]),
        marker(r, 0),
        part("Water", (16, -0.6, 0), (16, 1, 7.6), M(r, "Water"), "plane"),
        part("Rig", (12, 0, 0), rot=parent, children=[
            part("Boat", (0, 0, 0), rot=start, children=[
                profile_part("Hull", (0, 0, 0), hull, 2.6, M(r, "Hull", "Wood")),
                part("Deck", (4.4, 0.02, 0), (9.2, 0.04, 2.4), M(r, "Plank")),
                part("Cabin", (1.6, 0.6, 0.9), (1.6, 1.2, 0.7), M(r, "White")),
            ]),
        ]),
    ], extra_mats=[("Hull", [0.2, 0.35, 0.6, 1]), ("Plank", [0.72, 0.55, 0.33, 1]), ("White", [0.92, 0.92, 0.9, 1]),
                   ("Water", [0.2, 0.5, 0.8, 0.7], {"transparent": True})])


def swing_platform():
    r = "SwingPlatform"
    # A wooden platform hanging on ropes, x 2..12, sinks 1.5 m over 10 s under the rider (the
    # rig is scaled 0.1, the platform scaled back to metres). The track beyond should continue
    # lower or with a gentle ramp.
    ropes = [part(f"Rope{i}", (x, 3.0, z), (0.06, 6, 0.06), M(r, "Rope"), "cylinder")
             for i, (x, z) in enumerate([(-4.6, -1.3), (-4.6, 1.3), (4.6, -1.3), (4.6, 1.3)])]
    plat = part("SwingBoat", (0, 0, 0), (10, 10, 10), children=[
        part("Deck", (0, -0.2, 0), (10, 0.4, 3), M(r, "Plank"), collider="box"),
    ] + ropes)
    return root(r, [
        trigger([{"type": "swing_wood"}]),
        marker(r, 0),
        part("Rig", (7, 0, 0), (0.1, 0.1, 0.1), children=[plat]),
        part("Gantry", (7, 6.2, 0), (11, 0.4, 3.4), M(r, "Wood")),
        part("PostNear", (1.5, 3.1, -1.9), (0.3, 6.2, 0.3), M(r, "Wood")),
        part("PostFar", (12.5, 3.1, 1.9), (0.3, 6.2, 0.3), M(r, "Wood")),
    ], extra_mats=[("Plank", [0.72, 0.55, 0.33, 1]), ("Rope", [0.85, 0.78, 0.6, 1])])


def beach_rise():
    r = "BeachRise"
    # Entering the trigger raises a dune at x 14..34 by 4.33 m over 5 s (the rig is scaled 0.01);
    # leaving it slides the pier the rider just crossed (x -8..0) 16 m away into the background.
    dune = [(-10, -4.33), (10, -4.33), (6, 0), (2, 0.3), (-2, 0.3), (-6, 0)]
    up_parent = part("RigUp", (24, 0, 0), (0.01, 0.01, 0.01), children=[
        part("BeachUp", (0, 0, 0), (100, 100, 100), children=[
            profile_part("Dune", (0, 0, 0), dune, 5, M(r, "Sand", "SandSide")),
        ]),
    ])
    move_parent = part("RigMove", (-4, 0, 0), rot=(0, 270, 0), children=[
        part("BeachMove", (0, 0, 0), rot=(0, 90, 0), children=[
            part("Pier", (0, -0.2, 0), (8, 0.4, 3), M(r, "Plank"), collider="box"),
            part("PostNear", (-3.6, -1.0, -1.3), (0.25, 2, 0.25), M(r, "Wood")),
            part("PostFar", (3.6, -1.0, 1.3), (0.25, 2, 0.25), M(r, "Wood")),
        ]),
    ])
    return root(r, [
        trigger([{"type": "beach"}], 0, 4),
        marker(r, 0),
        part("Water", (12, -0.7, 0), (48, 1, 7.6), M(r, "Water"), "plane"),
        up_parent,
        move_parent,
    ], extra_mats=[("Sand", [0.93, 0.82, 0.55, 1]), ("SandSide", [0.8, 0.66, 0.42, 1]),
                   ("Plank", [0.72, 0.55, 0.33, 1]), ("Water", [0.2, 0.55, 0.8, 0.7], {"transparent": True})])


def net_drop():
    r = "NetDrop"
    # A rope net hangs 6 m over a gap at x 20..28 and drops in 1.5 s to track level: the rider
    # crosses on it.
    net = part("Net", (0, 6, 0), children=[
        part("Mesh", (0, -0.1, 0), (8, 0.2, 3), M(r, "Net"), collider="box"),
        part("FrameNear", (0, -0.05, -1.6), (8.4, 0.4, 0.2), M(r, "Marker")),
        part("FrameFar", (0, -0.05, 1.6), (8.4, 0.4, 0.2), M(r, "Marker")),
    ])
    return root(r, [
        # The trigger stands 20 m early, so that the net is down before a bike at full gas
        # (28 m/s) reaches it.
        trigger([{"type": "jali", "net": f"{r}/Rig/Net", "value": 0}], x0=-20.5),
        marker(r, -20.5),
        part("Rig", (24, 0, 0), children=[net]),
        part("Gantry", (24, 7.6, 0), (9.5, 0.4, 0.4), M(r, "Steel")),
        part("PostNear", (19.4, 3.8, -2.0), (0.35, 7.6, 0.35), M(r, "Steel")),
        part("PostFar", (28.6, 3.8, 2.0), (0.35, 7.6, 0.35), M(r, "Steel")),
    ], extra_mats=[("Net", [1, 1, 1, 1], {"texture": "templates/obstacles/textures/net.png",
                                          "textureScale": [8, 3, 0], "transparent": True})])


def net_stretch():
    r = "NetStretch"
    # A trampoline net over a gap at x 2..10, its top at the track; when the bike lands on it
    # the net sags (its depth stretches from 0.1 to 0.5 m below the surface) in 0.1 s.
    pts = [(-4, -0.1), (4, -0.1), (4, 0), (-4, 0)]
    return root(r, [
        profile_part("Net", (6, 0, 0), pts, 3, M(r, "Net", "Steel"), extra=[{"type": "jali_collion"}]),
        part("FrameNear", (6, -0.05, -1.6), (8.4, 0.25, 0.2), M(r, "Steel")),
        part("FrameFar", (6, -0.05, 1.6), (8.4, 0.25, 0.2), M(r, "Steel")),
        part("Spring1", (1.8, -0.6, -1.6), (0.3, 1.2, 0.3), M(r, "Marker"), "cylinder"),
        part("Spring2", (10.2, -0.6, -1.6), (0.3, 1.2, 0.3), M(r, "Marker"), "cylinder"),
    ], extra_mats=[("Net", [0.95, 0.3, 0.2, 1], {"texture": "templates/obstacles/textures/net.png",
                                                 "textureScale": [8, 3, 0]})])


def gate_swing():
    r = "GateSwing"
    # Two leaves close the track at x = 10; the player (only) opens them: both swing 90 degrees
    # away from the rider in 1 s about hinges at z = -3.2 and z = +3.2.
    p1, s1 = rig_for((0, -150, 0), (0, 0, 0), (0, 90, 0))
    p2, s2 = rig_for((0, -235, 0), (0, 0, 0), (0, -90, 0))
    leaf = lambda name, z: part(name, (0, 0, 0), children=[  # noqa: E731
        part("Leaf", (0, 1.6, z), (0.2, 3.0, 3.2), M(r, "Gate"), collider="box"),
        part("Stripe", (-0.12, 1.6, z), (0.05, 0.5, 3.2), M(r, "Hazard")),
    ])
    g1 = leaf("Gate1", 1.6)
    g1["rotation"] = s1
    g2 = leaf("Gate2", -1.6)
    g2["rotation"] = s2
    return root(r, [
        trigger([{"type": "opengate", "gate1": f"{r}/Hinge1/Gate1", "gate2": f"{r}/Hinge2/Gate2"}]),
        marker(r, 0),
        part("Hinge1", (10, 0, -3.2), rot=p1, children=[g1]),
        part("Hinge2", (10, 0, 3.2), rot=p2, children=[g2]),
        part("PostNear", (10, 1.9, -3.45), (0.4, 3.8, 0.4), M(r, "Steel")),
        part("PostFar", (10, 1.9, 3.45), (0.4, 3.8, 0.4), M(r, "Steel")),
    ], extra_mats=[("Gate", [0.75, 0.12, 0.1, 1])])


def barrels_floating():
    r = "BarrelsFloating"
    # Seven barrels float across water from x 1 to 8.7, their tops at the track; each sinks
    # 0.2 m while the bike is on it and floats back when a contact ends.
    barrels = []
    for i in range(7):
        barrels.append(part(f"Barrel{i + 1}", (1.55 + i * 1.1, 0, 0),
                            collider={"type": "CylinderCollider", "radius": 0.55, "height": 2.4, "direction": 2},
                            components=[{"type": "barell_floating"}],
                            children=[part("Look", (0, 0, 0), (1.1, 2.4, 1.1), M(r, "Barrel" if i % 2 else "BarrelAlt"),
                                           "cylinder", rot=(90, 0, 0)),
                                      part("Hoop", (0, 0, 0), (1.14, 0.15, 1.14), M(r, "Steel"), "cylinder",
                                           rot=(90, 0, 0))]))
    return root(r, [
        part("Water", (4.85, -0.45, 0), (10, 1, 7.6), M(r, "Water"), "plane"),
        part("Row", (0, -0.55, 0), children=barrels),
    ], extra_mats=[("Barrel", [0.8, 0.2, 0.1, 1]), ("BarrelAlt", [0.15, 0.45, 0.75, 1]),
                   ("Water", [0.2, 0.5, 0.8, 0.7], {"transparent": True})])


def glass_walls():
    r = "GlassWalls"
    # A three-part house front on the near side of the track (x 0..12) hides the rider; while
    # the player is inside, all three turn see-through, and take their own looks again on leaving.
    walls = [("FrontLeft", 2, "Brick"), ("FrontMid", 6, "Plaster"), ("FrontRight", 10, "Timber")]
    return root(r, [
        trigger([{"type": "object_trans",
                  "container": [f"{r}/{n}" for n, _, _ in walls],
                  "container_trans": f"{r}/Materials/SeeThrough",
                  "MContainer": [f"{r}/Materials/{m}" for _, _, m in walls]}], 0, 12, 5, 4),
        part("Roof", (6, 4.6, 0), (12.6, 0.4, 5.4), M(r, "Roof")),
        part("BackWall", (6, 2.2, 2.6), (12, 4.4, 0.2), M(r, "Plaster")),
    ] + [part(n, (x, 2.2, -2.6), (4, 4.4, 0.2), M(r, m)) for n, x, m in walls],
        extra_mats=[("Brick", [0.66, 0.33, 0.24, 1]), ("Plaster", [0.86, 0.8, 0.66, 1]),
                    ("Timber", [0.5, 0.34, 0.2, 1]), ("Roof", [0.35, 0.2, 0.16, 1]),
                    ("SeeThrough", [0.6, 0.85, 1.0, 0.25], {"transparent": True})])


def air_duct():
    r = "AirDuct"
    # A duct the rider rides through (x 0..10): its near wall and roof turn see-through while the
    # player is inside; on leaving, they come back and the fan on top starts turning.
    clip = json.dumps({"length": 1.0, "tracks": [{"path": "", "keys": [
        {"t": 0, "rotation": [0, 0, 0]}, {"t": 0.34, "rotation": [0, 0, 120]},
        {"t": 0.67, "rotation": [0, 0, 240]}, {"t": 1.0, "rotation": [0, 0, 360]}]}]})
    fan = part("Fan", (5, 6.2, -1.3), components=[{"type": "AnimationPlayer", "enabled": False, "clipData": clip,
                                                    "loop": True}],
               children=[part("Blade1", (0, 0, 0), (3, 0.35, 0.1), M(r, "Marker")),
                         part("Blade2", (0, 0, 0), (0.35, 3, 0.1), M(r, "Marker")),
                         part("HubCap", (0, 0, -0.1), (0.5, 0.5, 0.1), M(r, "Steel"), "sphere")])
    return root(r, [
        trigger([{"type": "Transparent_object",
                  "container": [f"{r}/NearWall", f"{r}/Roof"],
                  "container_trans": f"{r}/Materials/SeeThrough",
                  "MContainer": f"{r}/Materials/Duct",
                  "airduct": f"{r}/Fan"}], 0, 10, 4, 4),
        part("NearWall", (5, 2, -2.4), (10, 4, 0.2), M(r, "Duct")),
        part("RimIn", (0, 2.1, -2.55), (0.4, 4.2, 0.15), M(r, "Hazard")),
        part("RimOut", (10, 2.1, -2.55), (0.4, 4.2, 0.15), M(r, "Hazard")),
        part("Roof", (5, 4.1, 0), (10, 0.2, 5), M(r, "Duct")),
        part("FarWall", (5, 2, 2.4), (10, 4, 0.2), M(r, "Steel")),
        part("FanHousing", (5, 5.0, -1.3), (0.6, 2, 0.6), M(r, "Steel")),
        fan,
    ], extra_mats=[("Duct", [0.55, 0.6, 0.62, 1]), ("SeeThrough", [0.7, 0.9, 1.0, 0.22], {"transparent": True})])


def finish_line():
    r = "FinishLine"
    # The finish arch at x = 0: a trigger tagged "ss" the whole height of the track.
    squares = []
    for i in range(8):
        for j in range(2):
            squares.append(part(f"Check{i}_{j}", (-1.4 + i * 0.4, j * 0.4, 0), (0.4, 0.4, 0.06),
                                M(r, "Black" if (i + j) % 2 else "White")))
    return root(r, [
        {"name": "Line", "tag": "ss", "position": [0, 3.5, 0],
         "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1, 9, 8]}, {"type": "finish_line"}]},
        part("PostNear", (0, 3.2, -3.2), (0.35, 6.4, 0.35), M(r, "White")),
        part("PostFar", (0, 3.2, 3.2), (0.35, 6.4, 0.35), M(r, "White")),
        part("Beam", (0, 6.3, 0), (0.3, 0.3, 6.8), M(r, "White")),
        # A checkered board under the beam, facing the camera, high over the rider.
        part("Banner", (0, 5.35, -0.2), children=squares),
        part("Stripe", (0, 0.01, 0), (0.8, 0.02, 6), M(r, "White")),
    ], extra_mats=[("White", [0.97, 0.97, 0.97, 1], {"unlit": True}), ("Black", [0.08, 0.08, 0.08, 1])], tag="ss")


def brake_zone():
    r = "BrakeZone"
    # A signal at x = 0: entering turns it from green to red and puts the bike's brake on (the
    # rear wheel locks until the player next lets go of the brake).
    return root(r, [
        trigger([{"type": "object_active", "obj1": f"{r}/Signal/Red", "obj2": f"{r}/Signal/Green"}]),
        part("Signal", (0.5, 0, -2.4), children=[
            part("Pole", (0, 1.6, 0), (0.15, 3.2, 0.15), M(r, "Steel")),
            part("Box", (0, 3.4, 0), (0.6, 1.0, 0.4), M(r, "Dark")),
            part("Green", (0, 3.4, -0.22), (0.4, 0.4, 0.05), M(r, "GreenLamp"), "sphere"),
            part("Red", (0, 3.4, -0.22), (0.4, 0.4, 0.05), M(r, "RedLamp"), "sphere", active=False),
        ]),
        part("Stripe", (0.5, 0.01, 0), (1, 0.02, 6), M(r, "Hazard")),
    ], extra_mats=[("Dark", [0.12, 0.12, 0.12, 1]), ("GreenLamp", [0.15, 0.95, 0.3, 1], {"unlit": True}),
                   ("RedLamp", [1, 0.15, 0.1, 1], {"unlit": True})])


def waterfall():
    r = "Waterfall"
    # A waterfall behind the track (z = 8), 12 m high, its water texture scrolling down.
    return root(r, [
        part("Cliff", (0, 6, 9.5), (14, 12, 2), M(r, "Stone")),
        part("Fall", (0, 6, 8.3), (5, 12, 0.2), M(r, "Falling"),
             components=[{"type": "WaterFall_Texture", "speed": 0.8}]),
        part("Pool", (0, 0.02, 6.5), (10, 1, 4), M(r, "Pool"), "plane"),
    ], extra_mats=[("Falling", [0.85, 0.95, 1.0, 1], {"texture": "templates/obstacles/textures/water.png",
                                                      "textureScale": [1, 3, 0]}),
                   ("Pool", [0.25, 0.55, 0.85, 1])])


def side_stones():
    r = "SideStones"
    # A 20-m row of kerb stones on the near edge of the track, in the look of the world played.
    pts = [(0, 0), (20, 0), (20, 0.35), (0, 0.35)]
    return root(r, [
        {"name": "Stones", "position": [0, 0, -2.6],
         "components": [{"type": "MeshRenderer", "mesh": "profile", "profile": [[x, y, 0] for x, y in pts],
                         "depth": 0.6, "materials": M(r, "ForestTop", "ForestSide")},
                        {"type": "SideStoneMatChange",
                         "forest": M(r, "ForestTop", "ForestSide"),
                         "desert": M(r, "DesertTop", "DesertSide"),
                         "snow": M(r, "SnowTop", "SnowSide")}]},
    ], extra_mats=[("ForestTop", [0.45, 0.55, 0.35, 1]), ("ForestSide", [0.42, 0.42, 0.4, 1]),
                   ("DesertTop", [0.9, 0.75, 0.5, 1]), ("DesertSide", [0.78, 0.55, 0.35, 1]),
                   ("SnowTop", [0.96, 0.98, 1.0, 1]), ("SnowSide", [0.55, 0.6, 0.68, 1])])


def turning_sign():
    r = "TurningSign"
    # An arrow sign on a post beside the track, turning about its post at 100 degrees a second.
    return root(r, [
        part("Post", (0, 1.5, 2.6), (0.15, 3, 0.15), M(r, "Steel")),
        part("Sign", (0, 3.3, 2.6), components=[{"type": "Rotate"}], children=[
            part("Board", (0, 0, 0), (1.6, 0.6, 0.08), M(r, "Hazard")),
            part("Tip", (0.95, 0, 0), (0.4, 0.4, 0.08), M(r, "Marker"), rot=(0, 0, 45)),
        ]),
    ])


def windvane():
    r = "Windvane"
    # A weather vane on a tall pole behind the track, turning slowly (0.1 degree a frame).
    return root(r, [
        part("Pole", (0, 3, 4), (0.12, 6, 0.12), M(r, "Steel")),
        part("Vane", (0, 6.2, 4), components=[{"type": "rotatingyaxis"}], children=[
            part("Arrow", (0, 0, 0), (1.8, 0.12, 0.12), M(r, "Marker")),
            part("Tail", (-0.9, 0, 0), (0.05, 0.5, 0.6), M(r, "Marker")),
        ]),
    ])


# --- textures ---
def write_png(name, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows += bytes(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(png)


def net_pixel(x, y):
    # Rope mesh: diagonal cords on a clear ground.
    a = (x + y) % 16 < 3 or (x - y) % 16 < 3
    return (235, 225, 200, 255) if a else (0, 0, 0, 0)


def water_pixel(x, y):
    # Vertical streaks of foam on blue, varying along y so the scroll is visible.
    s = 0.5 + 0.5 * math.sin(x * 0.8 + math.sin(y * 0.2) * 2.0) * math.sin(y * 0.35 + x)
    v = int(120 + 120 * s)
    return (min(255, v // 2 + 60), min(255, v // 2 + 120), 255, 255)


# --- cue signs ------------------------------------------------------------------------------
# A board by the track before an obstacle that wants riding a certain way (make_levels.py places
# one before each such obstacle), its words in blocky letters, and a volume whose first entry
# shows the words as a callout (RiderCue).
# Letters on a 5-row grid, each row a string of cells; "#" is a block.
GLYPHS = {
    "S": ["###", "#..", "###", "..#", "###"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "O": ["###", "#.#", "#.#", "#.#", "###"],
    "W": ["#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "E": ["###", "#..", "##.", "#..", "###"],
    " ": ["..", "..", "..", "..", ".."],
}

# name: (lines on the board, the callout's words, board colour)
SIGNS = {
    "cue_slow": (["SLOW", "10"], "SLOW TO 10 M/S\nLET THE LADDER SLIDE IN", [0.95, 0.45, 0.08, 1]),
    "cue_brake": (["BRAKE"], "BRAKE ZONE\nGAS FREES THE REAR WHEEL", [0.85, 0.12, 0.1, 1]),
}
CELL = 0.22      # metres per letter cell
BOARD_Z = 3.0    # behind the track, so the board never hides the bike
POST_HEIGHT = 2.6


def cue_material(name, color, unlit=False):
    return {"name": name, "components": [{"type": "Material", "color": color, "unlit": unlit}]}


def cue_box(name, pos, scale, mat):
    return {"name": name, "position": [round(v, 3) for v in pos], "scale": [round(v, 3) for v in scale],
            "components": [{"type": "MeshRenderer", "mesh": "box", "materials": [mat]}]}


def letter_blocks(lines, root):
    """Blocks for the lines, centred on (0, 0); each run of cells in a row is one block."""
    rows_total = len(lines) * 6 - 1
    out = []
    for li, line in enumerate(lines):
        width = sum(len(GLYPHS[ch][0]) + 1 for ch in line) - 1
        x0 = -width / 2.0
        for ch in line:
            g = GLYPHS[ch]
            for r, row in enumerate(g):
                c = 0
                while c < len(row):
                    if row[c] != "#":
                        c += 1
                        continue
                    start = c
                    while c < len(row) and row[c] == "#":
                        c += 1
                    cx = (x0 + (start + c) / 2.0) * CELL
                    cy = (rows_total / 2.0 - (li * 6 + r) - 0.5) * CELL
                    out.append(cue_box(f"Block{len(out) + 1}", [cx, cy, -0.06], [(c - start) * CELL, CELL, 0.04],
                                   f"{root}/Materials/Letter"))
            x0 += len(g[0]) + 1
    return out, rows_total


def cue_sign(lines, words, color):
    root = "CueSign"
    blocks, rows = letter_blocks(lines, root)
    width = max(sum(len(GLYPHS[ch][0]) + 1 for ch in line) - 1 for line in lines) * CELL + 0.6
    height = rows * CELL + 0.5
    board_y = POST_HEIGHT + height / 2.0
    return {
        "name": root,
        "children": [
            {"name": "Materials", "children": [
                cue_material("Board", color), cue_material("Letter", [1, 1, 1, 1], True),
                cue_material("Steel", [0.45, 0.48, 0.52, 1])]},
            # the volume over the track at the sign: the first pass shows the words
            {"name": "Trigger", "layer": "Ignore Raycast", "position": [0.5, 3.5, 0],
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.0, 8.0, 8.0]},
                            {"type": "RiderCue", "words": words}]},
            cue_box("Post", [0, POST_HEIGHT / 2.0, BOARD_Z], [0.15, POST_HEIGHT, 0.15], f"{root}/Materials/Steel"),
            cue_box("Board", [0, board_y, BOARD_Z], [width, height, 0.08], f"{root}/Materials/Board"),
            {"name": "Letters", "position": [0, round(board_y, 3), BOARD_Z], "children": blocks},
        ],
    }



TEMPLATES = {
    "ceiling_drop.json": ceiling_drop,
    "ceiling_slide.json": ceiling_slide,
    "tower_rise.json": tower_rise,
    "tower_turn.json": tower_turn,
    "ladder_slide.json": lambda: ladder(1, "ladder", "lader", 21, 8, 10),
    "ladder_slide_2.json": lambda: ladder(2, "lader2", "lader2", 35, 12, 10),
    "pillar_turn.json": pillar_turn,
    "boat_turn.json": boat_turn,
    "swing_platform.json": swing_platform,
    "beach_rise.json": beach_rise,
    "net_drop.json": net_drop,
    "net_stretch.json": net_stretch,
    "gate_swing.json": gate_swing,
    "barrels_floating.json": barrels_floating,
    "glass_walls.json": glass_walls,
    "air_duct.json": air_duct,
    "finish_line.json": finish_line,
    "brake_zone.json": brake_zone,
    "waterfall.json": waterfall,
    "side_stones.json": side_stones,
    "turning_sign.json": turning_sign,
    "windvane.json": windvane,
}
TEMPLATES.update({f"{name}.json": (lambda desc: lambda: cue_sign(*desc))(desc) for name, desc in SIGNS.items()})

if __name__ == "__main__":
    import os
    os.makedirs("textures", exist_ok=True)
    write_png("textures/net.png", 64, 64, net_pixel)
    write_png("textures/water.png", 32, 64, water_pixel)
    for file_name, make in TEMPLATES.items():
        save(file_name, make())
