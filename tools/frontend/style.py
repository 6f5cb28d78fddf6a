"""The front end's palette, type scale and widget builders (docs/ui-style.md)."""

PALETTE = {
    "ink": [0.06, 0.07, 0.10, 1],
    "band": [0.10, 0.12, 0.17, 1],
    "surface": [0.13, 0.15, 0.21, 0.97],
    "raised": [0.19, 0.22, 0.30, 1],
    "accent": [1.00, 0.55, 0.12, 1],
    "accentDim": [0.55, 0.30, 0.07, 1],
    "steel": [0.20, 0.45, 0.85, 1],
    "gold": [1.00, 0.80, 0.25, 1],
    "danger": [0.86, 0.26, 0.22, 1],
    "ok": [0.25, 0.75, 0.45, 1],
    "text": [0.95, 0.96, 0.98, 1],
    "muted": [0.62, 0.67, 0.76, 1],
    "scrim": [0.00, 0.00, 0.00, 0.62],
}

TYPE = {"display": 92, "title": 52, "heading": 36, "button": 30, "body": 26, "caption": 22}

BUTTON_SIZES = {"primary": (380, 80), "secondary": (380, 80), "small": (220, 64), "square": (96, 96)}
BUTTON_COLORS = {"primary": "accent", "secondary": "raised", "small": "raised", "square": "raised"}


def c(name):
    return list(PALETTE[name])


def rect(size=(0, 0), amin=(0.5, 0.5), amax=None, pivot=None):
    amax = amax if amax is not None else amin
    r = {"type": "RectTransform", "anchorMin": [amin[0], amin[1], 0], "anchorMax": [amax[0], amax[1], 0],
         "size": [size[0], size[1], 0]}
    if pivot is not None:
        r["pivot"] = [pivot[0], pivot[1], 0]
    return r


def fill_rect():
    return rect((0, 0), (0, 0), (1, 1))


def obj(name, components=None, children=None, position=None, active=None, template=None):
    o = {"name": name}
    if template:
        o["template"] = template
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = [position[0], position[1], 0]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def text(name, s, style="body", color="text", size=(0, 0), amin=(0, 0), amax=(1, 1), position=None, bold=None,
         alignment=None, pivot=None):
    t = {"type": "Text", "text": s, "fontSize": TYPE[style], "color": c(color)}
    if bold if bold is not None else style in ("display", "title", "heading", "button"):
        t["bold"] = True
    if alignment:
        t["alignment"] = alignment
    return obj(name, [rect(size, amin, amax, pivot), t], position=position)


def call(target, op, arg=None, component="Menus_Script_Handler"):
    e = {"target": target, "component": component, "op": op}
    if arg is not None:
        e["arg"] = arg
    return e


def button(name, label, kind, on_click, position=(0, 0), children_first=None, label_color=None, amin=(0.5, 0.5),
           size=None, style="button", extra=None):
    """An instance of a button template with its own Button and Label. children_first go before
    the label (a marker or lock overlay must be the first child)."""
    btn = {"type": "Button", "normalColor": [1, 1, 1, 1], "pressedColor": [0.78, 0.78, 0.78, 1],
           "disabledColor": [0.78, 0.78, 0.78, 0.5], "onClick": on_click}
    kids = list(children_first or [])
    lc = label_color or ("ink" if kind == "primary" else "text")
    if kind == "small" and style == "button":
        kids.append(text("Label", label, "caption", lc, bold=True))
    else:
        kids.append(text("Label", label, style, lc))
    o = obj(name, [btn] + (extra or []), kids, position=position, template="templates/ui/button_%s.json" % kind)
    return o


def card(size=(720, 460), opaque=False, children=None):
    """A dialog card with the accent stripe along its top; opaque where something busy is behind it."""
    color = c("surface")[:3] + [1.0] if opaque else c("surface")
    stripe = obj("Stripe", [rect((0, 6), (0, 1), (1, 1), (0.5, 1)), {"type": "Panel", "color": c("accent"),
                                                                      "raycastTarget": False}])
    return obj("Card", [rect(size), {"type": "Panel", "color": color}], [stripe] + list(children or []))


def template_files():
    """The shared templates: file name -> document."""
    out = {}
    for kind, (w, h) in BUTTON_SIZES.items():
        out["button_%s.json" % kind] = {"objects": [obj("Button", [rect((w, h)), {"type": "Image", "color": c(
            BUTTON_COLORS[kind])}])]}
    out["screen.json"] = {"objects": [obj("Screen", [fill_rect(), {"type": "Panel", "color": c("ink")}], [
        obj("Band", [rect((0, 120), (0, 1), (1, 1), (0.5, 1)), {"type": "Panel", "color": c("band"),
                                                                 "raycastTarget": False}], [
            obj("Line", [rect((0, 4), (0, 0), (1, 0), (0.5, 1)), {"type": "Panel", "color": c("accentDim"),
                                                                  "raycastTarget": False}])]),
    ])]}
    out["scrim.json"] = {"objects": [obj("Scrim", [fill_rect(), {"type": "Panel", "color": c("scrim")}])]}
    out["card.json"] = {"objects": [card()]}
    out["stat_bar.json"] = {"objects": [obj("StatBar", [rect((320, 18)), {"type": "Image", "color": c("raised"),
                                                                           "raycastTarget": False}], [
        obj("Fill", [fill_rect(), {"type": "Image", "color": c("accent"), "fillMethod": "horizontal",
                                   "fillAmount": 0.5, "raycastTarget": False}])])]}
    out["xp_chip.json"] = {"objects": [obj("XpChip", [rect((260, 56), (1, 1), (1, 1), (1, 1)),
                                                      {"type": "Panel", "color": c("raised"),
                                                       "raycastTarget": False}], [
        text("Caption", "XP", "caption", "muted", (60, 0), (0, 0), (0, 1), (16, 0), pivot=(0, 0.5)),
        text("Value", "0", "heading", "gold", (-76, 0), (0, 0), (1, 1), (30, 0), alignment="MiddleLeft"),
    ], position=(-24, -28))]}
    return out
