#!/usr/bin/env python3
"""Draws the interaction button's icon (an axe) into assets/ui, in the style
of make_ui_sprites.py: a white face with a grey rim, so the button's colour
shows around it and an Image's colour may tint it.

    python3 tools/ui/make_harvest_sprites.py      # writes assets/ui/icon_harvest*
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_sprites import Canvas, clamp, grey, seg_dist, write  # noqa: E402


def polygon_sd(x, y, poly):
    n = len(poly)
    d = min(seg_dist(x, y, *poly[i], *poly[(i + 1) % n]) for i in range(n))
    inside = False
    j = n - 1
    for i in range(n):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return -d if inside else d


def axe(name, size):
    c = Canvas(size, size)
    s = size / 128.0
    # The handle, from the grip (bottom left) to the head (top right).
    a, b = (40 * s, 118 * s), (84 * s, 40 * s)
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    nx, ny = uy, -ux  # to the upper left of the handle

    def along(t, out=0.0):
        return (a[0] + dx * t + nx * out * s, a[1] + dy * t + ny * out * s)
    # The blade: narrow where it meets the handle, flaring to a wide edge.
    blade = [along(0.74, 3), along(0.98, 3), along(1.18, 30), along(1.04, 37), along(0.86, 39), along(0.68, 37),
             along(0.54, 30)]

    def shape(x, y):
        handle = seg_dist(x, y, *a, *b) - 7 * s
        head = polygon_sd(x, y, blade) - 3 * s
        return min(handle, head)
    rim = 6 * s
    c.layer(lambda x, y: (grey(0.42), clamp(0.5 - (shape(x, y) - rim))))
    c.layer(lambda x, y: (grey(1.0), clamp(0.5 - shape(x, y))))
    # The edge of the blade catches the light.
    edge = (along(1.06, 32), along(0.64, 32))
    c.layer(lambda x, y: (grey(0.86), clamp(0.5 - (seg_dist(x, y, *edge[0], *edge[1]) - 3 * s)) *
                          clamp(0.5 - polygon_sd(x, y, blade))))
    write(name, c, [0, 0, 0, 0])


if __name__ == "__main__":
    axe("icon_harvest", 128)
