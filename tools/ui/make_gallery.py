#!/usr/bin/env python3
"""Writes assets/scenes/Gallery.json, the widget gallery: every widget of the
toolkit in the game's look, laid out on the 1248 x 2688 reference screen.

    python3 tools/ui/make_gallery.py
"""
import json
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "scenes", "Gallery.json")

# The look: warm primary, teal secondary, cream panels, white bold text
# with a dark brown outline.
ORANGE = "#FFA62BFF"
ORANGE_DARK = "#A34E00FF"
TEAL = "#29BDB3FF"
TEAL_DARK = "#0B5E59FF"
GREY = "#B9B4ACFF"
GREY_DARK = "#6B655DFF"
CREAM = "#FFF3DCFF"
CELL = "#FBE3BDFF"
BROWN = "#4A2C17FF"
GREEN = "#5BC94FFF"
WHITE = "#FFFFFFFF"


def rt(amin, amax, pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax),
            "anchoredPosition": list(pos), "sizeDelta": list(size), "pivot": list(pivot)}


def centred(pos, size, pivot=(0.5, 0.5)):
    return rt((0.5, 0.5), (0.5, 0.5), pos, size, pivot)


def stretch(margins=(0, 0, 0, 0)):
    l, b, r, t = margins
    # offsetMin = (l, b), offsetMax = (-r, -t) with a centred pivot.
    return rt((0, 0), (1, 1), ((l - r) / 2, (b - t) / 2), (-(l + r), -(b + t)))


def image(sprite=None, color=WHITE, kind="Simple", raycast=False, **extra):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = "ui/" + sprite + "_sprite"
    if kind != "Simple":
        c["imageType"] = kind
    c.update(extra)
    return c


def text(s, size, color=WHITE, outline=BROWN, outline_size=0, align="MiddleCenter", shadow=None, **extra):
    c = {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align, "raycastTarget": False}
    if outline_size:
        c["outlineColor"] = outline
        c["outlineSize"] = outline_size
    if shadow:
        c["shadowColor"] = shadow
        c["shadowOffset"] = [0, -max(4, size // 14)]
    c.update(extra)
    return c


def obj(name, comps, children=None, active=True):
    o = {"name": name, "components": comps}
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o


def button(name, label, pos, size, color, dark, interactable=True, font=72):
    comps = [centred(pos, size), image("button", color, "Sliced", raycast=True)]
    b = {"type": "Button"}
    if not interactable:
        b["interactable"] = False
    comps.append(b)
    return obj(name, comps, [obj("Label", [stretch((10, 22, 10, 8)),
                                           text(label, font, outline=dark, outline_size=7, shadow="#00000055",
                                                bestFit=True, minSize=30, wrap=False)])])


def toggle(path, name, label, y, on):
    base = path + "/" + name
    return obj(name, [centred((0, y), (1000, 130))], [
        obj("Label", [rt((0, 0), (0.6, 1), (0, 0), (0, 0)),
                      text(label, 68, BROWN, align="MiddleLeft")]),
        obj("Switch", [rt((1, 0.5), (1, 0.5), (0, 0), (200, 96), (1, 0.5)),
                       image("pill", GREEN if on else GREY, "Sliced", raycast=True),
                       {"type": "Toggle", "isOn": on, "background": base + "/Switch",
                        "knob": base + "/Switch/Knob", "knobOffPosition": [-52, 0], "knobOnPosition": [52, 0],
                        "offColor": GREY, "onColor": GREEN, "transition": "Scale", "pressedScale": 0.95}],
            [obj("Knob", [centred((52 if on else -52, 0), (92, 92)), image("knob", WHITE)])]),
    ])


def section(name, y, height, title, children):
    """A cream panel with a heading, top edge at y below the screen top."""
    return obj(name, [rt((0, 1), (1, 1), (0, -y), (-80, height), (0.5, 1)), image("panel", CREAM, "Sliced")], [
        obj("Heading", [rt((0, 1), (1, 1), (0, -24), (-90, 80), (0.5, 1)),
                        text(title, 56, "#8A5A36FF", align="UpperLeft")]),
    ] + children)


def cell(i, name, color, count):
    col, row = i % 3, i // 3
    x = -190 + col * 190
    y = 90 - row * 190
    return obj("Cell%d" % i, [centred((x, y), (172, 172)), image("cell", CELL, "Sliced")], [
        obj("Icon", [centred((0, 18), (92, 92)), image("circle" if i % 2 else "star", color)]),
        obj("Count", [rt((0, 0), (1, 0), (0, 8), (-16, 56), (0.5, 0)),
                      text(str(count) if count else "???", 46, WHITE, BROWN, 5, wrap=False)]),
    ])


def main():
    g = "Gallery"
    resources = [("#B07A45FF", 24), ("#9EA7B0FF", 12), ("#F26CA7FF", 7), ("#5AA9E6FF", 0), ("#D9583BFF", 3),
                 ("#F5C542FF", 0)]
    pages = []
    for p in range(3):
        cells = [cell(i, "r", resources[(i + p) % len(resources)][0], resources[(i + p * 2) % len(resources)][1])
                 for i in range(6)]
        pages.append(obj("Page%d" % p, [rt((0, 0), (0, 1), (600 * p, 0), (600, 0), (0, 0.5))],
                         [obj("Grid", [centred((0, 0), (570, 380))], cells)]))
    scroll_path = g + "/Inventory/Scroll"
    screen = obj(g, [{"type": "Canvas"}], [
        obj("Title", [rt((0, 1), (1, 1), (0, -70), (-80, 170), (0.5, 1)),
                      text("Timberholm", 132, WHITE, BROWN, 11, shadow="#00000066", bestFit=True, wrap=False)]),
        obj("Subtitle", [rt((0, 1), (1, 1), (0, -236), (-80, 80), (0.5, 1)),
                         text("Widget gallery", 60, WHITE, "#2F6F8FFF", 6)]),
        section("Buttons", 300, 510, "Buttons", [
            button("Play", "Play", (-265, 35), (460, 170), ORANGE, ORANGE_DARK),
            button("Settings", "Settings", (265, 35), (460, 170), TEAL, TEAL_DARK),
            button("Locked", "Locked", (-265, -145), (460, 150), GREY, GREY_DARK, interactable=False, font=64),
            obj("Round", [centred((265, -145), (150, 150)), image("button", ORANGE, "Sliced", raycast=True),
                          {"type": "Button"}],
                [obj("Star", [centred((0, 6), (92, 92)), image("star", WHITE)])]),
        ]),
        section("Progress", 840, 330, "Harvest", [
            obj("Ring", [centred((-330, -25), (210, 210)), image("circle", "#00000033")], [
                obj("Fill", [centred((0, 0), (210, 210)),
                             image("circle", ORANGE, "Filled", fillMethod="Radial360", fillOrigin=2,
                                   fillAmount=0.6)]),
                obj("Hole", [centred((0, 0), (146, 146)), image("circle", CREAM)]),
                obj("Percent", [centred((0, 0), (160, 100)), text("60%", 52, BROWN, wrap=False)]),
            ]),
            obj("Bar", [centred((150, 5), (600, 72)), image("track", "#E6CFA8FF", "Sliced")], [
                obj("Fill", [stretch((8, 8, 8, 8)), image("track", ORANGE, "Filled", fillAmount=0.6)]),
            ]),
            obj("BarLabel", [centred((150, -85), (600, 70)), text("Wood 6 / 10", 56, BROWN, wrap=False)]),
        ]),
        section("Settings", 1200, 380, "Settings", [
            toggle(g + "/Settings", "Sound", "Sound", 35, True),
            toggle(g + "/Settings", "Music", "Music", -100, False),
        ]),
        section("Inventory", 1600, 540, "Inventory", [
            obj("Scroll", [centred((0, 0), (600, 380)), {"type": "RectMask"},
                           image(None, "#00000000", raycast=True),
                           {"type": "ScrollRect", "content": scroll_path + "/Content",
                            "horizontalScrollbar": g + "/Inventory/Scrollbar", "movementType": "Elastic"}],
                [obj("Content", [rt((0, 0), (0, 1), (0, 0), (1800, 0), (0, 0.5))], pages)]),
            obj("Left", [centred((-400, -5), (110, 110)), image("button", TEAL, "Sliced", raycast=True),
                         {"type": "Button"}],
                [obj("Arrow", [stretch((0, 14, 0, 0)), text("<", 70, WHITE, TEAL_DARK, 6, wrap=False)])],
                active=False),
            obj("Right", [centred((400, -5), (110, 110)), image("button", TEAL, "Sliced", raycast=True),
                          {"type": "Button"}],
                [obj("Arrow", [stretch((0, 14, 0, 0)), text(">", 70, WHITE, TEAL_DARK, 6, wrap=False)])]),
            obj("Scrollbar", [centred((0, -222), (600, 30)), image("track", "#E6CFA8FF", "Sliced", raycast=True),
                              {"type": "Scrollbar", "handleRect": g + "/Inventory/Scrollbar/Handle",
                               "value": 0, "size": 0.34, "transition": "None"}],
                [obj("Handle", [stretch(), image("track", ORANGE, "Sliced")])]),
        ]),
        obj("Texts", [rt((0, 1), (1, 1), (0, -2170), (-80, 180), (0.5, 1)), image("panel", CREAM, "Sliced")], [
            obj("Body", [rt((0, 0), (1, 0), (0, 88), (-90, 76), (0.5, 0)),
                         text("Body text at 64", 64, BROWN, align="MiddleLeft", wrap=False)]),
            obj("Small", [rt((0, 0), (1, 0), (0, 36), (-90, 60), (0.5, 0)),
                          text("Small print at 48: gather, build, repeat.", 48, "#8A5A36FF", align="MiddleLeft",
                               bestFit=True, wrap=False)]),
        ]),
    ])
    world = obj("Crate", [], [
        obj("Label", [{"type": "Canvas", "renderMode": "WorldSpace"},
                      rt((0.5, 0.5), (0.5, 0.5), (0, 0), (300, 110)), ], [
            obj("Panel", [stretch(), image("panel", CREAM, "Sliced", borderScale=0.5)]),
            obj("Text", [stretch((10, 10, 10, 6)), text("4 / 10", 60, BROWN, wrap=False)]),
        ]),
    ])
    # The crate sits low on the screen, under the panels' last row, with its
    # cost label floating above it.
    world["position"] = [0, -2.95, 5]
    world["children"][0]["position"] = [0, 0.52, 0]
    world["children"][0]["scale"] = [0.003, 0.003, 0.003]
    camera = {"name": "Camera", "position": [0, 0, 0],
              "components": [{"type": "Camera", "clearMode": "Gradient", "backgroundColor": "#BFE8F7FF", "backgroundTopColor": "#4FA8E0FF"}]}
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        json.dump({"objects": [camera, world, screen]}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
