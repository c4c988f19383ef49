#!/usr/bin/env python3
"""Draws the in-game HUD's icons into assets/ui: white shapes on transparent
(the Image's colour tints them) with a soft drop shadow, so that they read on
the HUD's coloured buttons and on RoundEffect's disk.

- hud_bag: a backpack with its handle, flap and pocket (the inventory)
- hud_hammer: a hammer, head up and to the right (the catalogue)

    python3 tools/ui/make_hud_sprites.py           # writes assets/ui/hud_*
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_sprites import Canvas, clamp, grey, sd_round_box, seg_dist, smoothstep, write  # noqa: E402

SIZE = 160
SHADOW_DROP = 6
SHADOW_BLUR = 5
SHADOW_ALPHA = 0.28


def draw(name, sd):
    c = Canvas(SIZE, SIZE)
    c.layer(lambda x, y: ((0, 0, 0), SHADOW_ALPHA * (1 - smoothstep(-SHADOW_BLUR, SHADOW_BLUR, sd(x, y - SHADOW_DROP)))))
    c.layer(lambda x, y: (grey(1.0), clamp(0.5 - sd(x, y))))
    write(name, c, [0, 0, 0, 0])


def bag(x, y):
    s = SIZE / 128.0
    x, y = x / s, y / s
    body = sd_round_box(x, y, 64, 76, 38, 38, 17)
    # The handle: the upper half of a ring above the body.
    ring = abs(math.hypot(x - 64, y - 40) - 15) - 5.5
    handle = ring if y < 44 else 1e9
    # The flap's edge and a pocket, cut out of the body as thin lines.
    flap = abs(sd_round_box(x, y, 64, 48, 38, 22, 17)) - 2.6
    flap = flap if y > 52 else 1e9
    pocket = abs(sd_round_box(x, y, 64, 92, 20, 13, 6)) - 2.6
    buckle = sd_round_box(x, y, 64, 70, 6, 7, 2)
    solid = max(body, -flap, -pocket)
    return min(solid, handle, buckle) * s


def hammer(x, y):
    s = SIZE / 128.0
    x, y = 128 - x / s, y / s  # mirrored: the head up and to the right
    # Work in a frame turned 40 degrees: u along the handle, v across it.
    a = math.radians(40)
    cx, cy = 64, 64
    dx, dy = x - cx, y - cy
    u = dx * math.cos(a) + dy * math.sin(a)
    v = -dx * math.sin(a) + dy * math.cos(a)
    handle = sd_round_box(v, u, 0, 14, 8, 40, 7)
    grip = sd_round_box(v, u, 0, 44, 11, 16, 8)
    # The head: a striking face on one side, a tapering claw on the other.
    face = sd_round_box(v, u, 10, -34, 24, 15, 4)
    claw = sd_round_box(v, u, -20, -37, 16, 8, 7)
    return min(handle, grip, face, claw) * s


def main():
    draw("hud_bag", bag)
    draw("hud_hammer", hammer)


if __name__ == "__main__":
    main()
