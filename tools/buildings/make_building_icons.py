#!/usr/bin/env python3
"""Draws the catalogue icons of the building types into
assets/constructions/icons as PNGs with a Sprite asset beside each, in the
same flat faceted style as the resource icons (whose drawing helpers this
reuses): front elevations lit from the top left, a soft shadow underneath.

    python3 tools/buildings/make_building_icons.py
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources"))
from make_resource_icons import Icon, hexrgb, shade  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "constructions", "icons")

WALL = hexrgb("#F6E7CC")
ROOF = hexrgb("#C8553D")
TRUNK = hexrgb("#9A6B45")
ROCK = hexrgb("#B4B7BC")
WATER = hexrgb("#4FA3D9")
LEAF = hexrgb("#379A4C")
GLASS = hexrgb("#8FD3F4")
LAMP = hexrgb("#FFC93C")


def rect(ic, x0, y0, x1, y1, rgb):
    ic.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], rgb)


def box(ic, x0, y0, x1, y1, rgb):
    """A block with a lit left half and a shaded right half."""
    mid = (x0 + x1) / 2
    rect(ic, x0, y0, mid, y1, shade(rgb, 1.05))
    rect(ic, mid, y0, x1, y1, shade(rgb, 0.85))


def roof(ic, x0, x1, base, top, rgb):
    mid = (x0 + x1) / 2
    ic.poly([(x0, base), (mid, top), (mid, base)], shade(rgb, 1.1))
    ic.poly([(mid, top), (x1, base), (mid, base)], shade(rgb, 0.8))


def fence(ic):
    ic.shadow(64, 104, 52, 8)
    for x in (18, 58, 98):
        box(ic, x, 40, x + 12, 104, TRUNK)
    rect(ic, 10, 54, 118, 64, shade(TRUNK, 1.15))
    rect(ic, 10, 80, 118, 90, shade(TRUNK, 0.95))


def lamp_post(ic):
    ic.shadow(64, 112, 26, 6)
    box(ic, 44, 100, 84, 112, ROCK)
    box(ic, 58, 40, 70, 100, TRUNK)
    ic.poly(ic.ngon(64, 32, 16, 16, 8), LAMP)
    roof(ic, 44, 84, 24, 8, ROOF)


def hut(ic):
    ic.shadow(64, 110, 50, 8)
    box(ic, 26, 58, 102, 110, WALL)
    roof(ic, 12, 116, 62, 18, ROOF)
    box(ic, 54, 78, 74, 110, TRUNK)


def well(ic):
    ic.shadow(64, 112, 48, 8)
    box(ic, 30, 22, 36, 84, TRUNK)
    box(ic, 92, 22, 98, 84, TRUNK)
    roof(ic, 18, 110, 30, 8, ROOF)
    box(ic, 22, 72, 106, 112, ROCK)
    rect(ic, 28, 70, 100, 78, WATER)


def market_stall(ic):
    ic.shadow(64, 112, 54, 8)
    box(ic, 20, 40, 26, 112, TRUNK)
    box(ic, 102, 40, 108, 112, TRUNK)
    ic.poly([(10, 44), (118, 44), (108, 26), (20, 26)], ROOF)
    for i in range(5):
        x = 14 + i * 21
        ic.poly([(x, 44), (x + 21, 44), (x + 10.5, 54)], shade(ROOF, 0.85 if i % 2 else 1.1))
    box(ic, 16, 76, 112, 112, TRUNK)
    for i, c in enumerate((LEAF, LAMP, hexrgb("#D2384F"))):
        ic.poly(ic.ngon(36 + i * 28, 70, 11, 9, 7), c)


def house(ic):
    ic.shadow(64, 112, 54, 8)
    box(ic, 96, 14, 108, 48, ROCK)
    box(ic, 16, 56, 112, 112, WALL)
    roof(ic, 6, 122, 60, 14, ROOF)
    box(ic, 54, 80, 74, 112, TRUNK)
    rect(ic, 26, 72, 44, 90, GLASS)
    rect(ic, 84, 72, 102, 90, GLASS)


def windmill(ic):
    ic.shadow(64, 114, 34, 7)
    ic.poly([(42, 114), (86, 114), (80, 44), (48, 44)], shade(WALL, 1.0))
    ic.poly([(64, 114), (86, 114), (80, 44), (64, 44)], shade(WALL, 0.85))
    roof(ic, 42, 86, 46, 24, ROOF)
    for k in range(4):
        a = math.radians(45 + 90 * k)
        dx, dy = math.cos(a), math.sin(a)
        px, py = -dy * 7, dx * 7
        ic.poly([(64 + px, 40 + py), (64 + dx * 50 + px, 40 + dy * 50 + py),
                 (64 + dx * 50 - px, 40 + dy * 50 - py), (64 - px, 40 - py)], shade(WALL, 1.1 if k % 2 else 0.95))
    ic.poly(ic.ngon(64, 40, 7, 7, 6), TRUNK)


def tower(ic):
    ic.shadow(64, 114, 36, 7)
    box(ic, 36, 40, 92, 114, ROCK)
    box(ic, 30, 34, 98, 46, shade(ROCK, 0.95))
    roof(ic, 30, 98, 36, 4, ROOF)
    box(ic, 56, 88, 72, 114, TRUNK)
    rect(ic, 60, 58, 68, 72, hexrgb("#3A3F47"))


ICONS = {
    "Fence": fence, "LampPost": lamp_post, "Hut": hut, "Well": well,
    "MarketStall": market_stall, "House": house, "Windmill": windmill, "Tower": tower,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, draw in ICONS.items():
        ic = Icon()
        draw(ic)
        ic.save(os.path.join(OUT, name + ".png"))
        with open(os.path.join(OUT, name + "_sprite.json"), "w") as f:
            json.dump({"type": "Sprite", "texture": "constructions/icons/" + name, "border": [0, 0, 0, 0]}, f)
            f.write("\n")
        print("wrote", name)


if __name__ == "__main__":
    main()
