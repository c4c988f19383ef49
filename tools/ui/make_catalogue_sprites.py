#!/usr/bin/env python3
"""Draws the construction catalogue's tab icons into assets/ui: a house
(buildings), a flower (decorations), a gear (utilities) and three dots
(other). White shapes on transparent, so the tab's colour tints them.

    python3 tools/ui/make_catalogue_sprites.py     # writes assets/ui/tab_*
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_sprites import Canvas, clamp, grey, sd_round_box, seg_dist, write  # noqa: E402

SIZE = 128


def sd_polygon(x, y, poly):
    """Signed distance to a simple polygon (negative inside)."""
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


def shape(name, sd):
    """Fills the shape whose signed distance is sd(x, y) (rows top-down)."""
    c = Canvas(SIZE, SIZE)
    c.layer(lambda x, y: (grey(1.0), clamp(0.5 - sd(x, y))))
    write(name, c, [0, 0, 0, 0])


def house(x, y):
    s = SIZE / 128.0
    roof = [(64 * s, 12 * s), (118 * s, 60 * s), (10 * s, 60 * s)]
    body = sd_round_box(x, y, 64 * s, 86 * s, 40 * s, 30 * s, 6 * s)
    door = sd_round_box(x, y, 64 * s, 98 * s, 12 * s, 19 * s, 5 * s)
    solid = min(sd_polygon(x, y, roof) - 3 * s, body)
    return max(solid, -door)


def flower(x, y):
    s = SIZE / 128.0
    cx, cy = 64 * s, 60 * s
    petals = min(math.hypot(x - (cx + 30 * s * math.cos(a)), y - (cy + 30 * s * math.sin(a))) - 20 * s
                 for a in [-math.pi / 2 + i * 2 * math.pi / 5 for i in range(5)])
    heart = math.hypot(x - cx, y - cy) - 14 * s
    ring = math.hypot(x - cx, y - cy) - 19 * s
    stem = seg_dist(x, y, cx, cy + 30 * s, cx, 122 * s) - 5 * s
    # The heart stands out from the petals by a thin gap.
    return min(max(petals, -ring), heart, stem)


def gear(x, y):
    s = SIZE / 128.0
    cx = cy = 64 * s
    r = math.hypot(x - cx, y - cy)
    a = math.atan2(y - cy, x - cx)
    teeth = 8
    # Distance to the nearest tooth's centre line, as an arc length.
    k = (a * teeth / (2 * math.pi)) % 1.0
    arc = abs(k - 0.5) / teeth * 2 * math.pi * r
    tooth = max(r - 58 * s, arc - 11 * s)
    wheel = r - 44 * s
    hole = 17 * s - r
    return max(min(wheel, tooth), hole)


def dots(x, y):
    s = SIZE / 128.0
    return min(math.hypot(x - cx * s, y - 64 * s) - 15 * s for cx in (22, 64, 106))


def main():
    shape("tab_buildings", house)
    shape("tab_decorations", flower)
    shape("tab_utilities", gear)
    shape("tab_other", dots)


if __name__ == "__main__":
    main()
