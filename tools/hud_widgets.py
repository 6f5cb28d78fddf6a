"""The gameplay scene's screen widgets as scene JSON, shared by the stunt and the race screens."""


# The smallest canvas (units) the riding screens are laid out for: the largest UI size still fits
# on the smallest window (16:9 at 150 % shows 853 x 480 of a width-matched canvas).
COMPACT_LAYOUT = {"minLayoutWidth": 730, "minLayoutHeight": 472}

# The count-in's plate hangs from the top under the run clock and stays above the touch pads.
COUNT_IN_BOX = (220, 140)


def rect(anchor_min=(0.5, 0.5), anchor_max=None, size=(0, 0), pivot=(0.5, 0.5)):
    anchor_max = anchor_max or anchor_min
    return {"type": "RectTransform", "anchorMin": [*anchor_min, 0], "anchorMax": [*anchor_max, 0],
            "pivot": [*pivot, 0], "size": [*size, 0]}


def fill():
    return rect((0, 0), (1, 1))


def text(name, value, size, pos=(0, 0), box=(400, 60), color=(1, 1, 1, 1), bold=False, align="MiddleCenter",
         anchor=(0.5, 0.5), pivot=(0.5, 0.5), active=True, outline=None):
    """outline: (r, g, b, a) of a ring round the glyphs, for words standing on the sky."""
    t = {"type": "Text", "text": value, "fontSize": size, "color": list(color), "bold": bold, "alignment": align}
    if outline:
        t.update(outlineColor=list(outline), outlineWidth=3)
    o = {"name": name, "position": [*pos, 0], "components": [rect(anchor, anchor, box, pivot), t]}
    if not active:
        o["active"] = False
    return o


def ride_clock(pos, box, size):
    """The ride's time (mm:ss.cc, filled in by RideClockLabel), on a dark plate so that it reads
    over any sky; anchored to the top centre."""
    o = text("RideClock", "00:00.00", size, pos=pos, box=box, bold=True, anchor=(0.5, 1), pivot=(0.5, 1))
    o["components"].insert(1, {"type": "Panel", "color": [0, 0, 0, 0.45], "raycastTarget": False})
    o["components"].append({"type": "RideClockLabel"})
    return o
