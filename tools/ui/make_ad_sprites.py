#!/usr/bin/env python3
"""Draws the stand-in advertisements' art into assets/ui: the picture of the
house advert (a faceted island under a sky, in the game's palette), from which
the cross-promotion video's frames are made, and a close cross (white, tinted
by its Image).

    python3 tools/ui/make_ad_sprites.py            # writes assets/ui/ad_*
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_sprites import Canvas, clamp, grey, seg_dist, write  # noqa: E402


def hexrgb(h):
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


SKY_TOP, SKY_BOTTOM = hexrgb("6CC4F0"), hexrgb("CDEFFB")
DEEP, SHALLOW, SAND = hexrgb("22A9CC"), hexrgb("7FE3D6"), hexrgb("F3DDA2")
GRASS, GRASS2 = hexrgb("8BCB4A"), hexrgb("6DB43F")
LEAVES, LEAVES_DARK, TRUNK = hexrgb("4DB85A"), hexrgb("379A4C"), hexrgb("9A6B45")
ROOF, WALL = hexrgb("E8755A"), hexrgb("F6E7CC")


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def in_tri(x, y, a, b, c):
    def s(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
    d1, d2, d3 = s((x, y), a, b), s((x, y), b, c), s((x, y), c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def poster(name, w, h):
    c = Canvas(w, h)
    horizon = h * 0.42
    cx, cy = w * 0.5, h * 0.64

    def px(x, y):
        if y < horizon:
            return mix(SKY_TOP, SKY_BOTTOM, y / horizon), 1.0
        # the sun's glitter band and the island's rings of sand and grass
        dx, dy = (x - cx) / (w * 0.42), (y - cy) / (h * 0.20)
        r = math.hypot(dx, dy)
        if r < 0.78:
            facet = (int(x / (w * 0.09)) + int(y / (h * 0.05))) % 2
            return (GRASS if facet else GRASS2), 1.0
        if r < 0.92:
            return SAND, 1.0
        if r < 1.08:
            return SHALLOW, 1.0
        return mix(SHALLOW, DEEP, clamp((y - horizon) / (h * 0.3))), 1.0
    c.layer(px)

    # Sun
    sx, sy, sr = w * 0.80, h * 0.14, w * 0.07
    c.layer(lambda x, y: ((1.0, 0.96, 0.82), clamp(sr - math.hypot(x - sx, y - sy))))

    # Trees: faceted cones on trunks
    for tx, ty, s in ((0.30, 0.60, 1.0), (0.40, 0.54, 0.8), (0.68, 0.58, 0.9)):
        bx, by, k = w * tx, h * ty, w * 0.06 * s
        trunk = ((bx - k * 0.15, by), (bx + k * 0.15, by), (bx + k * 0.15, by + k * 0.6))
        left = ((bx - k, by), (bx, by - k * 2.4), (bx, by))
        right = ((bx, by), (bx, by - k * 2.4), (bx + k, by))

        def tree(x, y, trunk=trunk, left=left, right=right, bx=bx, by=by, k=k):
            if in_tri(x, y, *left):
                return LEAVES, 1.0
            if in_tri(x, y, *right):
                return LEAVES_DARK, 1.0
            if abs(x - bx) < k * 0.15 and by <= y <= by + k * 0.6:
                return TRUNK, 1.0
            return (0, 0, 0), 0.0
        c.layer(tree)

    # A hut: cream walls under the orange roof
    hx, hy, k = w * 0.54, h * 0.66, w * 0.07
    roof = ((hx - k * 1.2, hy - k * 0.7), (hx, hy - k * 1.6), (hx + k * 1.2, hy - k * 0.7))

    def hut(x, y):
        if in_tri(x, y, *roof):
            return ROOF, 1.0
        if abs(x - hx) < k and hy - k * 0.7 <= y <= hy + k * 0.3:
            return WALL, 1.0
        return (0, 0, 0), 0.0
    c.layer(hut)
    write(name, c, [0, 0, 0, 0])


def cross(name, size):
    c = Canvas(size, size)
    m, width = size * 0.26, size * 0.09

    def d(x, y):
        return min(seg_dist(x, y, m, m, size - m, size - m), seg_dist(x, y, size - m, m, m, size - m)) - width
    c.layer(lambda x, y: (grey(1.0), clamp(0.5 - d(x, y))))
    write(name, c, [0, 0, 0, 0])


def main():
    poster("ad_poster", 320, 400)
    cross("ad_close", 96)


if __name__ == "__main__":
    main()
