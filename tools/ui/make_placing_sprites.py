#!/usr/bin/env python3
"""Draws the placement panel's icons into assets/ui as PNGs with a Sprite
asset beside each, white on transparent (an Image's colour tints them), to sit
on the round `circle` button:

- icon_cancel: a cross
- icon_turn: a three-quarter arrow turning clockwise
- icon_validate: a bold checkmark
- icon_trash: a bin with its lid

    python3 tools/ui/make_placing_sprites.py       # writes assets/ui/icon_*
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_sprites import Canvas, clamp, grey, sd_round_box, seg_dist, write

SIZE = 128


def draw(name, sd):
    c = Canvas(SIZE, SIZE)
    c.layer(lambda x, y: (grey(1.0), clamp(0.5 - sd(x, y))))
    write(name, c, [0, 0, 0, 0])


def cancel(x, y):
    a, b, w = 32, 96, 10
    return min(seg_dist(x, y, a, a, b, b), seg_dist(x, y, a, b, b, a)) - w


def validate(x, y):
    pts = [(26, 66), (52, 92), (102, 38)]
    return min(seg_dist(x, y, *pts[0], *pts[1]), seg_dist(x, y, *pts[1], *pts[2])) - 11


def turn(x, y):
    cx, cy, r, w = 64, 66, 34, 9
    # The arc: from the top, clockwise for three quarters (y grows downwards).
    ang = math.atan2(y - cy, x - cx)  # 0 right, pi/2 down
    start, end = -math.pi / 2 + 0.35, math.pi
    if start <= ang <= end:
        arc = abs(math.hypot(x - cx, y - cy) - r) - w
    else:
        ex, ey = cx + r * math.cos(end), cy + r * math.sin(end)
        sx, sy = cx + r * math.cos(start), cy + r * math.sin(start)
        arc = min(math.hypot(x - ex, y - ey), math.hypot(x - sx, y - sy)) - w
    # The head at the start of the arc, pointing along the turn (to the right).
    hx, hy = cx + r * math.cos(start) - 4, cy + r * math.sin(start)
    tip = (hx + 26, hy)
    head = min(seg_dist(x, y, hx, hy - 20, *tip), seg_dist(x, y, hx, hy + 20, *tip)) - w
    return min(arc, head)


def trash(x, y):
    body = sd_round_box(x, y, 64, 78, 28, 34, 6)
    inner = -sd_round_box(x, y, 64, 78, 18, 24, 3)
    bin_ = max(body, inner)
    slats = min(seg_dist(x, y, 54, 62, 54, 94), seg_dist(x, y, 74, 62, 74, 94)) - 4
    lid = sd_round_box(x, y, 64, 36, 38, 6, 3)
    handle = max(sd_round_box(x, y, 64, 28, 14, 9, 4), -sd_round_box(x, y, 64, 31, 7, 5, 2))
    return min(bin_, slats, lid, handle)


def main():
    os.makedirs(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "ui"), exist_ok=True)
    draw("icon_cancel", cancel)
    draw("icon_turn", turn)
    draw("icon_validate", validate)
    draw("icon_trash", trash)


if __name__ == "__main__":
    main()
