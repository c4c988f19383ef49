#!/usr/bin/env python3
"""Draws the inventory screen's sprites into assets/ui as PNGs with a Sprite
asset beside each:

- lock: a gold padlock with a dark rim and keyhole, in its own colours (the
  Image stays white), shown over the silhouette of a resource not found yet
- arrow_left, arrow_right: bold rounded chevrons, white on transparent, to
  sit on the round page buttons

    python3 tools/ui/make_inventory_sprites.py     # writes assets/ui/lock, arrow_*
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_sprites import Canvas, clamp, grey, sd_round_box, seg_dist, smoothstep, write  # noqa: E402

SIZE = 128


def rgb(hex_):
    return tuple(int(hex_[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def fill(sd):
    return clamp(0.5 - sd)


def lock():
    c = Canvas(SIZE, SIZE)
    cx = 64
    # Shackle: a thick arch above the body, as the distance to a U-shaped path.
    top, bottom, r, w = 22, 62, 24, 9

    def shackle(x, y):
        if y < top + r:
            return abs(math.hypot(x - cx, y - (top + r)) - r) - w
        return min(abs(x - (cx - r)), abs(x - (cx + r))) - w if y < bottom else \
            min(math.hypot(x - (cx - r), y - bottom), math.hypot(x - (cx + r), y - bottom)) - w

    def body(x, y):
        return sd_round_box(x, y, cx, 84, 44, 34, 12)

    def keyhole(x, y):
        return min(math.hypot(x - cx, y - 78) - 9, sd_round_box(x, y, cx, 92, 4.5, 12, 3))

    rim, gold, light, steel, steel_rim = rgb("6B4A12"), rgb("F7BE3B"), rgb("FFE08A"), rgb("E3E6EA"), rgb("5A5F66")
    # A soft shadow under the whole lock, so it reads on light and dark cells.
    c.layer(lambda x, y: ((0, 0, 0), 0.35 * (1 - smoothstep(-5, 5, min(shackle(x, y - 4), body(x, y - 4)) - 2))))
    c.layer(lambda x, y: (steel_rim, fill(shackle(x, y))))
    c.layer(lambda x, y: (steel, fill(shackle(x, y) + 3.5)))
    c.layer(lambda x, y: (rim, fill(body(x, y))))
    c.layer(lambda x, y: (gold, fill(body(x, y) + 5)))
    # A lighter band across the top of the body.
    c.layer(lambda x, y: (light, 0.8 * fill(max(body(x, y) + 5, y - 66))))
    c.layer(lambda x, y: (rim, fill(keyhole(x, y))))
    write("lock", c, [0, 0, 0, 0])


def chevron(name, pointing_right):
    c = Canvas(SIZE, SIZE)
    s = 1 if pointing_right else -1
    tip = (64 + s * 20, 64)
    a, b = (64 - s * 18, 26), (64 - s * 18, 102)

    def sd(x, y):
        return min(seg_dist(x, y, *a, *tip), seg_dist(x, y, *b, *tip)) - 14
    c.layer(lambda x, y: (grey(1.0), fill(sd(x, y))))
    write(name, c, [0, 0, 0, 0])


def main():
    os.makedirs(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "ui"), exist_ok=True)
    lock()
    chevron("arrow_left", False)
    chevron("arrow_right", True)


if __name__ == "__main__":
    main()
