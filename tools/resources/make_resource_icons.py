#!/usr/bin/env python3
"""Draws the resource icons (a log, a plank, a stone, pebbles, iron ore, a
fibre leaf, berries, a fish, meat, a daisy, lavender) into
assets/resources/icons as PNGs with a Sprite asset beside each.

The icons are in the world's own language: flat faceted shapes, one colour
per facet, lit from the top left like the island's sun, with a soft shadow
under each so they sit on the cream panels and cells of the interface.
Polygons are supersampled, so edges are antialiased.

    python3 tools/resources/make_resource_icons.py     # writes assets/resources/icons/*
"""
import json
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "resources", "icons")
SIZE = 128
SS = 3  # samples per pixel along each axis
LIGHT = (-0.6, -0.8)  # towards the light, in image space (y down): top left


def hexrgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def shade(rgb, k):
    return tuple(max(0.0, min(1.0, c * k)) for c in rgb)


class Icon:
    def __init__(self):
        n = SIZE * SS
        self.n = n
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(n * n)]  # straight rgba, samples

    def poly(self, pts, rgb, alpha=1.0):
        """Fills a polygon given in 0..128 icon units."""
        s = [(x * SS, y * SS) for x, y in pts]
        x0 = max(0, int(min(p[0] for p in s)))
        x1 = min(self.n - 1, int(max(p[0] for p in s)) + 1)
        y0 = max(0, int(min(p[1] for p in s)))
        y1 = min(self.n - 1, int(max(p[1] for p in s)) + 1)
        m = len(s)
        for y in range(y0, y1 + 1):
            py = y + 0.5
            xs = []
            for i in range(m):
                ax, ay = s[i]
                bx, by = s[(i + 1) % m]
                if (ay <= py < by) or (by <= py < ay):
                    xs.append(ax + (py - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(max(x0, int(math.ceil(a - 0.5))), min(x1, int(math.floor(b - 0.5))) + 1):
                    self.over(y * self.n + x, rgb, alpha)

    def over(self, i, rgb, a):
        p = self.px[i]
        da = p[3]
        oa = a + da * (1 - a)
        for k in range(3):
            p[k] = (rgb[k] * a + p[k] * da * (1 - a)) / oa if oa > 0 else 0
        p[3] = oa

    def ngon(self, cx, cy, rx, ry, n, rot=0.0):
        return [(cx + rx * math.cos(rot + 2 * math.pi * i / n), cy + ry * math.sin(rot + 2 * math.pi * i / n))
                for i in range(n)]

    def gem(self, pts, rgb, centre=None, rise=0.35):
        """A faceted dome: one triangle from a raised centre to each edge, shaded by
        how much that facet faces the light."""
        cx = sum(p[0] for p in pts) / len(pts) if centre is None else centre[0]
        cy = sum(p[1] for p in pts) / len(pts) if centre is None else centre[1]
        for i in range(len(pts)):
            a, b = pts[i], pts[(i + 1) % len(pts)]
            mx, my = (a[0] + b[0]) / 2 - cx, (a[1] + b[1]) / 2 - cy
            d = math.hypot(mx, my) or 1.0
            facing = (mx * LIGHT[0] + my * LIGHT[1]) / d
            self.poly([(cx, cy), a, b], shade(rgb, 1.0 + rise * facing))

    def shadow(self, cx, cy, rx, ry):
        self.poly(self.ngon(cx, cy, rx, ry, 24), (0.29, 0.23, 0.18), 0.22)

    def save(self, path):
        raw = bytearray()
        n, ss2 = self.n, SS * SS
        for y in range(SIZE):
            raw.append(0)
            for x in range(SIZE):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(SS):
                    for sx in range(SS):
                        p = self.px[(y * SS + sy) * n + x * SS + sx]
                        for k in range(3):
                            acc[k] += p[k] * p[3]
                        acc[3] += p[3]
                a = acc[3] / ss2
                rgb = [acc[k] / acc[3] if acc[3] > 0 else 0 for k in range(3)]
                raw.extend(int(round(c * 255)) for c in rgb)
                raw.append(int(round(a * 255)))

        def chunk(tag, data):
            c = struct.pack(">I", len(data)) + tag + data
            return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


TRUNK = hexrgb("#9A6B45")
WOOD = hexrgb("#E3B77E")
PLANK = hexrgb("#D9A066")
ROCK = hexrgb("#B4B7BC")
PEBBLE = hexrgb("#A9A39A")
RUST = hexrgb("#C8733A")
LEAF = hexrgb("#4DB85A")
LEAF_DARK = hexrgb("#379A4C")
BERRY = hexrgb("#D2384F")
FISH = hexrgb("#4FA3D9")
MEAT = hexrgb("#C9544A")
BONE = hexrgb("#F6E7CC")
PETAL = hexrgb("#FFFFFF")
HEART = hexrgb("#FFC93C")
LAVENDER = hexrgb("#9C7BD6")


def log(ic):
    ic.shadow(64, 100, 46, 9)
    # The bark: a long hexagonal prism lying left to right, three bands of facets.
    ic.poly([(30, 40), (100, 40), (108, 52), (38, 52)], shade(TRUNK, 1.22))
    ic.poly([(38, 52), (108, 52), (108, 76), (38, 76)], TRUNK)
    ic.poly([(38, 76), (108, 76), (100, 88), (30, 88)], shade(TRUNK, 0.78))
    # The cut end, a faceted octagon with a ring.
    end = ic.ngon(32, 64, 20, 24, 8, math.pi / 8)
    ic.gem(end, WOOD, rise=0.18)
    ic.gem(ic.ngon(32, 64, 10, 12, 8, math.pi / 8), shade(WOOD, 0.88), rise=0.12)
    ic.poly(ic.ngon(32, 64, 3, 3.6, 6), shade(TRUNK, 0.9))


def plank(ic):
    ic.shadow(64, 102, 48, 9)
    top = [(16, 70), (86, 30), (112, 44), (42, 84)]
    ic.poly(top, shade(PLANK, 1.12))
    ic.poly([(42, 84), (112, 44), (112, 56), (42, 96)], shade(PLANK, 0.8))
    ic.poly([(16, 70), (42, 84), (42, 96), (16, 82)], shade(PLANK, 0.66))
    # Grain.
    for t in (0.34, 0.62):
        ax, ay = 16 + (42 - 16) * t, 70 + (84 - 70) * t
        ic.poly([(ax + 8, ay - 4.5), (ax + 56, ay - 32), (ax + 56, ay - 30), (ax + 8, ay - 2.5)], shade(PLANK, 0.9))


def stone(ic):
    ic.shadow(64, 100, 44, 10)
    pts = [(22, 86), (18, 62), (34, 36), (62, 26), (92, 34), (110, 60), (104, 88), (64, 96)]
    ic.gem(pts, ROCK, centre=(58, 58))


def pebbles(ic):
    ic.shadow(64, 102, 48, 9)
    ic.gem(ic.ngon(84, 78, 24, 18, 7, 0.3), shade(PEBBLE, 0.95), rise=0.3)
    ic.gem(ic.ngon(40, 82, 22, 16, 7, 0.9), PEBBLE, rise=0.3)
    ic.gem(ic.ngon(62, 56, 20, 16, 6, 0.2), shade(PEBBLE, 1.08), rise=0.3)


def iron_ore(ic):
    stone(ic)
    # Veins of ore: small faceted nuggets set in the rock.
    for cx, cy, r in ((50, 50, 10), (78, 68, 12), (46, 78, 7), (84, 42, 6)):
        ic.gem(ic.ngon(cx, cy, r, r * 0.85, 5, cx * 0.1), RUST, rise=0.4)


def fibre(ic):
    ic.shadow(64, 104, 34, 7)
    # A long leaf leaning right, split along its vein into a light and a dark half.
    tip, base = (100, 16), (34, 104)
    left = [base, (22, 66), (40, 36), (70, 20), tip]
    right = [tip, (98, 46), (86, 74), (60, 96), base]
    ic.poly(left, shade(LEAF, 1.1))
    ic.poly(right, LEAF_DARK)
    # The stalk.
    ic.poly([(34, 104), (28, 116), (32, 118), (38, 104)], shade(LEAF_DARK, 0.8))


def berries(ic):
    ic.shadow(64, 104, 42, 9)
    ic.poly([(60, 30), (86, 14), (100, 26), (74, 40)], LEAF)
    ic.poly([(60, 30), (74, 40), (66, 44)], LEAF_DARK)
    for cx, cy, r in ((44, 72, 22), (84, 70, 21), (64, 50, 19)):
        ic.gem(ic.ngon(cx, cy, r, r, 8, 0.2), BERRY, rise=0.32)
        ic.poly(ic.ngon(cx - r * 0.35, cy - r * 0.4, r * 0.16, r * 0.16, 6), (1, 1, 1), 0.7)


def fish(ic):
    ic.shadow(64, 102, 44, 8)
    body = [(14, 64), (36, 40), (70, 34), (96, 50), (100, 64), (96, 78), (70, 92), (36, 88)]
    # Tail.
    ic.poly([(94, 64), (120, 38), (114, 64), (120, 90)], shade(FISH, 0.78))
    ic.poly([(14, 64), (36, 40), (70, 34), (96, 50), (100, 64)], shade(FISH, 1.18))
    ic.poly([(14, 64), (100, 64), (96, 78), (70, 92), (36, 88)], shade(FISH, 0.88))
    ic.poly([(36, 88), (70, 92), (60, 80)], shade(FISH, 0.7))
    # Belly stripe and fin.
    ic.poly([(22, 68), (92, 68), (88, 74), (32, 78)], hexrgb("#BFE6F5"))
    ic.poly([(50, 37), (66, 20), (78, 38)], shade(FISH, 0.82))
    del body
    ic.poly(ic.ngon(32, 56, 5, 5, 8), (1, 1, 1))
    ic.poly(ic.ngon(33, 56, 2.6, 2.6, 6), hexrgb("#4A3B2F"))


def meat(ic):
    ic.shadow(64, 104, 44, 9)
    # The bone, then the meat over its end.
    ic.poly([(70, 52), (98, 22), (110, 32), (82, 62)], shade(BONE, 0.82))
    ic.poly([(70, 52), (98, 22), (104, 27), (76, 57)], BONE)
    for cx, cy in ((100, 16), (114, 30)):
        ic.gem(ic.ngon(cx, cy, 10, 10, 6), shade(BONE, 0.95), rise=0.3)
    pts = [(20, 82), (22, 56), (40, 38), (66, 34), (86, 48), (90, 70), (74, 92), (46, 100)]
    ic.gem(pts, MEAT, centre=(52, 62), rise=0.3)
    ic.gem([(34, 74), (38, 56), (56, 46), (72, 54), (70, 74), (52, 84)], shade(MEAT, 1.12), rise=0.15)


def daisy(ic):
    ic.shadow(64, 106, 30, 6)
    ic.poly([(62, 70), (66, 70), (68, 112), (60, 112)], LEAF_DARK)
    ic.poly([(64, 100), (86, 88), (92, 94), (66, 108)], LEAF)
    for i in range(6):
        a = -math.pi / 2 + i * math.pi / 3
        cx, cy = 64 + 22 * math.cos(a), 52 + 22 * math.sin(a)
        ic.gem(ic.ngon(cx, cy, 15, 15, 6, a), hexrgb("#F7A8C4") if i % 2 else PETAL, rise=0.18)
    ic.gem(ic.ngon(64, 52, 13, 13, 7), HEART, rise=0.3)


def lavender(ic):
    ic.shadow(64, 106, 26, 6)
    ic.poly([(61, 40), (67, 40), (68, 112), (60, 112)], LEAF_DARK)
    ic.poly([(62, 96), (40, 76), (44, 72), (66, 92)], LEAF)
    # Buds up the stem, smaller towards the top.
    for k in range(6):
        y = 86 - k * 12
        r = 10 - k * 0.9
        for dx in (-7, 7):
            ic.gem(ic.ngon(64 + dx * (1 - k * 0.08), y, r * 0.8, r, 6, 0.5), LAVENDER, rise=0.3)
    ic.gem(ic.ngon(64, 18, 7, 8, 6, 0.5), shade(LAVENDER, 1.1), rise=0.3)


ICONS = {
    "Log": log,
    "Plank": plank,
    "Stone": stone,
    "Pebbles": pebbles,
    "IronOre": iron_ore,
    "Fibre": fibre,
    "Berries": berries,
    "Fish": fish,
    "Meat": meat,
    "Flower": daisy,
    "Lavender": lavender,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, draw in ICONS.items():
        ic = Icon()
        draw(ic)
        ic.save(os.path.join(OUT, name + ".png"))
        with open(os.path.join(OUT, name + "_sprite.json"), "w") as f:
            json.dump({"type": "Sprite", "texture": "resources/icons/" + name, "border": [0, 0, 0, 0]}, f)
            f.write("\n")
        print("wrote", name)


if __name__ == "__main__":
    main()
