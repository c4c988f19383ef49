#!/usr/bin/env python3
"""Draws the joystick's base and knob into assets/ui as PNGs with a Sprite
asset beside each, with the shapes and the greyscale-to-tint rule of
make_ui_sprites.py (an Image's colour tints the white parts).

- joystick_base: a see-through disc with a bright rim and four chevrons
  pointing the ways the character can walk; the knob travels up to 200
  reference pixels from its centre, so the disc is 400 across.
- joystick_knob: a raised disc like the switch knob: soft drop shadow, dark
  rim, a lip under a white face.

    python3 tools/ui/make_joystick_sprites.py      # writes assets/ui/joystick_*
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_sprites import Canvas, clamp, grey, seg_dist, smoothstep, write


def base(name, size):
    c = Canvas(size, size)
    cx = cy = size / 2
    r = size / 2 - 8
    ring = 9.0

    def dist(x, y):
        return math.hypot(x - cx, y - cy)
    # A soft shadow under the disc, so it reads on light sand as on grass.
    c.layer(lambda x, y: ((0, 0, 0), 0.22 * (1 - smoothstep(-6, 6, dist(x, y - 5) - r))))
    # The see-through inside, a little lighter towards the middle.
    c.layer(lambda x, y: (grey(1.0), (0.22 + 0.10 * (1 - dist(x, y) / r)) * clamp(0.5 - (dist(x, y) - r))))
    # The rim.
    c.layer(lambda x, y: (grey(1.0), 0.95 * clamp(0.5 - abs(dist(x, y) - (r - ring / 2)) + ring / 2)))

    # Four rounded chevrons just inside the rim.
    tip, arm, width = r - 34, 26.0, 10.0

    def chevrons(x, y):
        dx, dy = x - cx, y - cy
        d = 1e9
        for ax, ay in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            # Tip on the axis, arms swept back towards the centre.
            tx, ty = ax * tip, ay * tip
            px, py = -ay, ax
            bx, by = tx - ax * arm, ty - ay * arm
            d = min(d, seg_dist(dx, dy, tx, ty, bx + px * arm, by + py * arm),
                    seg_dist(dx, dy, tx, ty, bx - px * arm, by - py * arm))
        return (grey(1.0), 0.85 * clamp(0.5 - (d - width / 2)))
    c.layer(chevrons)
    write(name, c, [0, 0, 0, 0])


def knob(name, size):
    c = Canvas(size, size)
    cx = cy = size / 2
    shadow = 10.0
    r = size / 2 - shadow * 0.9
    outline, lip = 7.0, 9.0

    def dist(x, y, ox=0.0, oy=0.0):
        return math.hypot(x - cx - ox, y - cy - oy)
    c.layer(lambda x, y: ((0, 0, 0), 0.35 * (1 - smoothstep(-shadow / 2, shadow / 2, dist(x, y, 0, shadow * 0.5) - r))))
    c.layer(lambda x, y: (grey(0.42), clamp(0.5 - (dist(x, y) - r))))
    c.layer(lambda x, y: (grey(0.74), clamp(0.5 - (dist(x, y) - (r - outline)))))
    # The face sits above the lip, lit from the top.
    fr = r - outline - lip / 2

    def face(x, y):
        a = clamp(0.5 - (dist(x, y, 0, -lip / 2) - fr))
        return (grey(1.0), a)
    c.layer(face)

    write(name, c, [0, 0, 0, 0])


def main():
    base("joystick_base", 400)
    knob("joystick_knob", 176)


if __name__ == "__main__":
    main()
