"""The replay theatre's list screen (scene "Theatre"): the kept runs or the exported files, a page of
rows at a time, each row a button that plays its replay. The rows' words are filled in by the
TheatreList component from the files on disk."""
from style import c, call, obj, rect, text, button

import scenes

ROWS = 7  # TheatreList::kRowsPerPage
# Laid out for the smallest canvas the menus are drawn on (1024 x 620 units, at a large UI size).
ROW_W, ROW_H, ROW_GAP = 960, 40, 6
ROWS_TOP = 132
L = "Theatre"  # the object with the list component


def t(op, arg=None):
    return [call(L, op, arg, component="TheatreList")]


def row(i):
    y = ROWS_TOP - i * (ROW_H + ROW_GAP)
    label = text("Label", "", "caption", "text", (ROW_W - 40, ROW_H), (0.5, 0.5), (0.5, 0.5), alignment="MiddleLeft")
    label["components"][1]["fontSize"] = 20
    return obj("Row%d" % (i + 1), [rect((ROW_W, ROW_H)), {"type": "Image", "color": c("raised")},
                                   {"type": "Button", "normalColor": [1, 1, 1, 1],
                                    "pressedColor": [0.78, 0.78, 0.78, 1],
                                    "disabledColor": [0.78, 0.78, 0.78, 0.5], "onClick": t("openRow", i)}],
               [label], position=(0, y), active=False)


def theatre():
    back = scenes.anchored("BackAnchor", (0, 1), (24 + 110, -60), button("Back", "BACK", "small", t("back")))
    browser = scenes.screen("Browser", "REPLAY THEATRE", [
        back,
        text("Tab", "", "caption", "muted", (ROW_W, 30), (0.5, 0.5), (0.5, 0.5), (0, 170)),
        obj("Rows", [rect((0, 0))], [row(i) for i in range(ROWS)]),
        text("Message", "", "caption", "gold", (ROW_W, 30), (0.5, 0.5), (0.5, 0.5), (0, -184)),
        scenes.plain_button("Prev", "<", t("page", -1), (-440, -232), (64, 64), label_style="title"),
        text("Page", "PAGE 1 / 1", "caption", "text", (180, 40), (0.5, 0.5), (0.5, 0.5), (-330, -232)),
        scenes.plain_button("Next", ">", t("page", 1), (-220, -232), (64, 64), label_style="title"),
        button("Files", "RUNS / FILES", "small", t("toggleFiles"), (60, -232)),
        button("Refresh", "REFRESH", "small", t("refresh"), (300, -232)),
        scenes.hint("Enter or A: watch  ·  pad shoulders: page  ·  Esc or B: back"),
    ], active=True)
    cv = scenes.canvas("Canvas", [browser])
    p = "Canvas/Browser/"
    lister = {"type": "TheatreList", "rows": p + "Rows", "pageText": p + "Page", "messageText": p + "Message",
              "tabText": p + "Tab"}
    return {"objects": [obj(L, [lister]), cv, scenes.focus_layer()]}


def scene_files():
    return {"Theatre.json": theatre()}
