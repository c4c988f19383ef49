#!/usr/bin/env python3
"""Writes the inventory screen's templates:

- assets/templates/Inventory.json: the screen. A dimmed backdrop over the
  whole canvas (it also keeps touches off the world), a cream panel with an
  orange title ribbon, the scroll view of the pages (moved by the arrows
  only, so it takes no finger drag), and under it the two round arrows with
  the scrollbar between them as a page indicator; the close button below
  the panel. Everything hangs off the canvas centre, so taller screens only
  widen the margins.
- assets/templates/InventoryPage.json: one page, exactly the scroll view's
  size; its first child is the 3 x 3 grid that lays the cells out.
- assets/templates/InventoryCell.json: one cell. The cell's own image is its
  background; its first child holds everything else: the icon on a sky disc,
  the lock (the icon's dark silhouette with a padlock over it), the name and
  the count on a dark pill.

    python3 tools/ui/make_inventory.py
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gallery import CREAM, ORANGE, TEAL, TEAL_DARK, WHITE, centred, image, obj, rt, stretch, text  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "templates")

TEXT = "#4A3B2FFF"        # dark brown text
ROOF = "#E8755AFF"        # the title ribbon and the page indicator
ROOF_DARK = "#8A3A22FF"
TRACK = "#EFDDBFFF"
SKY = "#CDEFFBFF"
CARD = "#FFFBF0FF"
SILHOUETTE = "#3A3648FF"  # a resource not found yet: its icon in the dark
BACKDROP = "#0E2A3599"
ORANGE_DARK = "#A34E00FF"

PANEL_Y, PANEL_W, PANEL_H = 110, 1170, 1760
VIEW_W, VIEW_H, VIEW_TOP = 1050, 1340, 120
CELL_W, CELL_H, GAP = 320, 420, 30
PAGER_Y = 145   # the arrows' and the indicator's centre, above the panel's bottom
ARROW = 200


def arrow(name, side):
    # side -1: the left edge, 1: the right edge.
    anchor = (0 if side < 0 else 1, 0)
    return obj(name, [
        rt(anchor, anchor, (-side * 175, PAGER_Y), (ARROW, ARROW)),
        image("button", ORANGE, "Sliced", raycast=True),
        {"type": "Button"},
    ], [obj("Icon", [centred((side * 4, 8), (112, 112)),
                     image("arrow_left" if side < 0 else "arrow_right", WHITE, preserveAspect=True)])])


def screen():
    root = "Inventory"
    panel = root + "/Panel"
    return {"template": obj(root, [
        rt((0, 0), (1, 1), (0, 0), (0, 0)),
        {"type": "InventoryResources", "leftArrow": panel + "/LeftArrow", "rightArrow": panel + "/RightArrow",
         "scrollRect": panel + "/Scroll", "_contentGrid": panel + "/Scroll/Content",
         "_prefabGrid": "templates/InventoryPage"},
    ], [
        # Four screens wide and high around the centre: the HUD grows the screen from a
        # third and shrinks it to a quarter, and the dimming still covers the whole view.
        obj("Backdrop", [rt((-1.5, -1.5), (2.5, 2.5), (0, 0), (0, 0)), image(None, BACKDROP, raycast=True)]),
        obj("Panel", [centred((0, PANEL_Y), (PANEL_W, PANEL_H)), image("panel", CREAM, "Sliced", raycast=True)], [
            obj("Scroll", [
                rt((0.5, 1), (0.5, 1), (0, -VIEW_TOP), (VIEW_W, VIEW_H), (0.5, 1)),
                {"type": "RectMask"},
                image(None, "#00000000", raycast=True),
                {"type": "ScrollRect", "content": panel + "/Scroll/Content",
                 "horizontalScrollbar": panel + "/Scrollbar", "horizontal": False, "vertical": False,
                 "movementType": "Clamped", "inertia": False},
            ], [obj("Content", [
                rt((0, 0), (0, 1), (0, 0), (0, 0), (0, 0.5)),
                {"type": "HorizontalLayoutGroup", "padding": [0, 0, 0, 0], "spacing": 0, "fitWidth": True},
            ])]),
            obj("Title", [rt((0.5, 1), (0.5, 1), (0, 0), (640, 160)), image("pill", ROOF, "Sliced")], [
                obj("Label", [stretch((40, 26, 40, 18)),
                              text("Inventory", 84, WHITE, outline=ROOF_DARK, outline_size=8,
                                   shadow="#00000055", shadowOffset=[0, -5], bestFit=True, minSize=30,
                                   wrap=False),
                              {"type": "I18nElement"}]),
            ]),
            obj("Scrollbar", [
                rt((0.5, 0), (0.5, 0), (0, PAGER_Y), (480, 34)),
                image("track", TRACK, "Sliced", borderScale=0.6),
                {"type": "Scrollbar", "handleRect": panel + "/Scrollbar/Handle", "value": 0, "size": 1,
                 "interactable": False, "transition": "None"},
            ], [obj("Handle", [stretch(), image("track", ROOF, "Sliced", borderScale=0.6)])]),
            arrow("LeftArrow", -1),
            arrow("RightArrow", 1),
        ]),
        obj("bInventoryExit", [
            centred((0, PANEL_Y - PANEL_H / 2 - 130), (460, 160)),
            image("button", TEAL, "Sliced", raycast=True),
            {"type": "Button"},
        ], [obj("Label", [rt((0, 0), (1, 1), (0, 8), (-32, -36)),
                          text("Close", 70, WHITE, outline=TEAL_DARK, outline_size=8, shadow="#00000055",
                               shadowOffset=[0, -5], bestFit=True, minSize=30, wrap=False),
                          {"type": "I18nElement"}])]),
    ])}


def page():
    return {"template": obj("InventoryPage", [
        rt((0, 0.5), (0, 0.5), (0, 0), (VIEW_W, VIEW_H), (0, 0.5)),
        {"type": "GridResource", "_resourceItemPrefab": "templates/InventoryCell"},
    ], [obj("Grid", [
        stretch(),
        {"type": "GridLayoutGroup", "cellSize": [CELL_W, CELL_H], "spacing": [GAP, GAP], "columns": 3},
    ])])}


def cell():
    root = "InventoryCell"
    content = root + "/Content"
    icon_at, disc, icon = (0, 70), 220, 196
    return {"template": obj(root, [
        centred((0, 0), (CELL_W, CELL_H)),
        image("cell", CARD, "Sliced"),
        {"type": "ResourceItem", "_icon": content + "/Icon", "_iconLock": content + "/IconLock",
         "_background": root, "_tNameResource": content + "/Name", "_tAmoutResource": content + "/Count/Label"},
    ], [obj("Content", [stretch()], [
        obj("Disc", [centred(icon_at, (disc, disc)), image("circle", SKY)]),
        obj("Icon", [centred(icon_at, (icon, icon)), image(None, WHITE, preserveAspect=True)]),
        obj("IconLock", [centred(icon_at, (icon, icon)), image(None, SILHOUETTE, preserveAspect=True)], [
            obj("Padlock", [centred((0, -6), (118, 118)), image("lock", WHITE, preserveAspect=True)]),
        ]),
        obj("Name", [rt((0, 0), (1, 0), (0, 112), (-28, 60), (0.5, 0)),
                     text("", 48, TEXT, bestFit=True, minSize=24, wrap=False)]),
        obj("Count", [rt((0.5, 0), (0.5, 0), (0, 20), (210, 84), (0.5, 0)), image("pill", TEXT, "Sliced")], [
            obj("Label", [stretch((20, 8, 20, 8)), text("", 58, WHITE, bestFit=True, minSize=24, wrap=False)]),
        ]),
    ])])}


def write(name, doc):
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")


def main():
    write("Inventory", screen())
    write("InventoryPage", page())
    write("InventoryCell", cell())


if __name__ == "__main__":
    main()
