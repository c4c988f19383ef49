#!/usr/bin/env python3
"""Writes the construction catalogue's templates: assets/templates/ContructionMenu.json
(the screen: four tabs over four pages of one horizontal scroll view, on a
cream panel across the bottom of the screen) and assets/templates/ConstructionItem.json
(one catalogue button: the building's icon on a sky disc, its name below).

The screen's root covers the lower half of its canvas with its pivot on its
top edge, so the screen's position is the height of that edge: the HUD
raises it to half the screen and lowers it before hiding it. The panel is
drawn from the bottom of that half; its lowest band is left free for the
HUD's exit button (bottom centre, 120 to 280 above the screen's edge).

    python3 tools/ui/make_catalogue.py
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gallery import CREAM, centred, image, obj, rt, stretch, text  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "templates")

TEXT = "#4A3B2FFF"        # dark brown text
TAB_FACE = "#FBE3BDFF"    # a tab, a shade under the panel's cream
SELECT = "#E8755AFF"      # the roofs' orange: the chosen tab
UNSELECT = "#B49A7EFF"    # a muted brown: the others
TRACK = "#EFDDBFFF"
HANDLE = "#C9AE8CFF"      # the scroll position, quiet: most pages fit without scrolling
SKY = "#CDEFFBFF"
CARD = "#FFFDF7FF"

# Tab order is page order is category order.
TABS = [("Buildings", "tab_buildings"), ("Decorations", "tab_decorations"),
        ("Utilities", "tab_utilities"), ("Other", "tab_other")]

PANEL_HEIGHT = 1140  # from 60 below the screen's edge
TAB_W, TAB_H, TAB_GAP = 278, 196, 16


def tab(root, i, label, sprite):
    x = (i - 1.5) * (TAB_W + TAB_GAP)
    path = root + "/Panel/Tabs/Tab" + label
    return obj("Tab" + label, [
        centred((x, 0), (TAB_W, TAB_H)),
        image("cell", TAB_FACE, "Sliced", raycast=True),
        {"type": "Button"},
        {"type": "ButtonTabMenu", "_icon": path + "/Icon", "_line": path + "/Line"},
    ], [
        obj("Icon", [centred((0, 28), (96, 96)), image(sprite, UNSELECT, preserveAspect=True)]),
        obj("Label", [rt((0, 0), (1, 0), (0, 14), (-20, 54), (0.5, 0)),
                      text(label, 44, TEXT, bestFit=True, minSize=24, wrap=False),
                      {"type": "I18nElement"}]),
        obj("Line", [rt((0.12, 0), (0.88, 0), (0, -22), (0, 16), (0.5, 0.5)),
                     image("track", SELECT, "Sliced", borderScale=0.35)]),
    ])


def page(label):
    return obj("Page" + label, [
        rt((0, 0), (0, 1), (0, 0), (400, 0), (0, 0.5)),
        {"type": "HorizontalLayoutGroup", "padding": [12, 12, 0, 0], "spacing": 28, "fitWidth": True},
    ])


def screen():
    root = "ContructionMenu"
    panel = root + "/Panel"
    pages = [panel + "/Scroll/Page" + label for label, _ in TABS]
    return {"template": obj(root, [
        rt((0, 0), (1, 0.5), (0, 0), (0, 0), (0.5, 1)),
        {"type": "ContructionMenu", "_contents": pages, "_prefabButtonItem": "templates/ConstructionItem"},
    ], [
        obj("Panel", [
            rt((0, 0), (1, 0), (0, -60), (-24, PANEL_HEIGHT), (0.5, 0)),
            image("panel", CREAM, "Sliced", raycast=True),
            {"type": "TabMenu", "_colorSelect": SELECT, "_colorUnselect": UNSELECT,
             "_scrollRect": panel + "/Scroll", "_contents": pages},
        ], [
            obj("Tabs", [rt((0, 1), (1, 1), (0, -40), (-64, TAB_H), (0.5, 1))],
                [tab(root, i, label, sprite) for i, (label, sprite) in enumerate(TABS)]),
            obj("Scroll", [
                rt((0, 1), (1, 1), (0, -278), (-64, 440), (0.5, 1)),
                {"type": "RectMask"},
                image(None, "#00000000", raycast=True),
                {"type": "ScrollRect", "content": pages[0], "horizontalScrollbar": panel + "/Scrollbar",
                 "horizontal": True, "vertical": False, "movementType": "Elastic"},
            ], [page(label) for label, _ in TABS]),
            obj("Scrollbar", [
                rt((0, 1), (1, 1), (0, -744), (-240, 22), (0.5, 1)),
                image("track", TRACK, "Sliced", raycast=True, borderScale=0.6),
                {"type": "Scrollbar", "handleRect": panel + "/Scrollbar/Handle", "value": 0, "size": 1,
                 "transition": "None"},
            ], [obj("Handle", [stretch(), image("track", HANDLE, "Sliced", borderScale=0.6)])]),
        ]),
    ])}


def item():
    root = "ConstructionItem"
    return {"template": obj(root, [
        centred((0, 0), (300, 420)),
        image("button", CARD, "Sliced", raycast=True),
        {"type": "Button"},
        {"type": "bConstructionItem", "_icon": root + "/Icon", "_text": root + "/Label"},
    ], [
        obj("Disc", [centred((0, 52), (236, 236)), image("circle", SKY)]),
        obj("Icon", [centred((0, 52), (212, 212)), image(None, "#FFFFFFFF", preserveAspect=True)]),
        obj("Label", [rt((0, 0), (1, 0), (0, 42), (-36, 76), (0.5, 0)),
                      text("", 46, TEXT, bestFit=True, minSize=24, wrap=False)]),
    ])}


def write(name, doc):
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")


def main():
    write("ContructionMenu", screen())
    write("ConstructionItem", item())


if __name__ == "__main__":
    main()
