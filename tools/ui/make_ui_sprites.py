#!/usr/bin/env python3
"""Draws the UI's sprites (rounded panels, chunky buttons, disks, pills, a
checkmark) into assets/ui as PNGs with a Sprite asset beside each.

The art is greyscale with a white face so that an Image's colour tints it:
a button tinted orange gets a darker orange rim and lip for free. Shapes are
signed distance fields, so edges are antialiased at any size.

    python3 tools/ui/make_ui_sprites.py            # writes assets/ui/*
"""
import json
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "ui")


def clamp(x, a=0.0, b=1.0):
    return a if x < a else b if x > b else x


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


def sd_round_box(px, py, cx, cy, hw, hh, r):
    """Signed distance to a rounded box centred at (cx, cy), half size hw x hh."""
    qx = abs(px - cx) - (hw - r)
    qy = abs(py - cy) - (hh - r)
    ox, oy = max(qx, 0.0), max(qy, 0.0)
    return math.hypot(ox, oy) + min(max(qx, qy), 0.0) - r


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]  # straight rgba, rows top-down

    def over(self, x, y, rgb, a):
        if a <= 0:
            return
        p = self.px[y * self.w + x]
        da = p[3]
        oa = a + da * (1 - a)
        for i in range(3):
            p[i] = (rgb[i] * a + p[i] * da * (1 - a)) / oa if oa > 0 else 0
        p[3] = oa

    def layer(self, fn):
        """fn(x, y) -> (rgb, alpha) at pixel centres."""
        for y in range(self.h):
            for x in range(self.w):
                rgb, a = fn(x + 0.5, y + 0.5)
                self.over(x, y, rgb, a)

    def save(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                p = self.px[y * self.w + x]
                raw.extend(int(round(clamp(c) * 255)) for c in p)

        def chunk(tag, data):
            c = struct.pack(">I", len(data)) + tag + data
            return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def grey(v):
    return (v, v, v)


def write(name, canvas, border):
    canvas.save(os.path.join(OUT, name + ".png"))
    with open(os.path.join(OUT, name + "_sprite.json"), "w") as f:
        json.dump({"type": "Sprite", "texture": "ui/" + name, "border": border}, f)
        f.write("\n")


def chunky(name, size, radius, pad, outline, lip, shadow_drop, shadow_blur, shadow_alpha, rim=0.42, lip_grey=0.74):
    """A raised rounded box: soft drop shadow, dark rim, a lip under a white face."""
    w = h = size
    c = Canvas(w, h)
    cx, cy = w / 2, h / 2
    hw = w / 2 - pad
    hh = h / 2 - pad
    # Shadow, dropped below the shape.
    c.layer(lambda x, y: ((0, 0, 0), shadow_alpha * (1 - smoothstep(-shadow_blur, shadow_blur,
                                                                      sd_round_box(x, y, cx, cy + shadow_drop, hw, hh, radius)))))
    # Rim.
    c.layer(lambda x, y: (grey(rim), clamp(0.5 - sd_round_box(x, y, cx, cy, hw, hh, radius))))
    ihw, ihh, ir = hw - outline, hh - outline, max(1.0, radius - outline)
    # The lip: the inner shape in a darker grey...
    c.layer(lambda x, y: (grey(lip_grey), clamp(0.5 - sd_round_box(x, y, cx, cy, ihw, ihh, ir))))
    # ...and the face raised above it, with a soft top sheen.
    fhh = ihh - lip / 2
    fcy = cy - lip / 2

    def face(x, y):
        a = clamp(0.5 - sd_round_box(x, y, cx, fcy, ihw, fhh, ir))
        return (grey(1.0), a)
    c.layer(face)
    border = radius + pad + 4
    write(name, c, [border, border + lip, border, border])


def flat(name, size, radius, pad, outline, rim, fill):
    c = Canvas(size, size)
    cx = cy = size / 2
    hw = size / 2 - pad
    if outline > 0:
        c.layer(lambda x, y: (grey(rim), clamp(0.5 - sd_round_box(x, y, cx, cy, hw, hw, radius))))
    c.layer(lambda x, y: (grey(fill), clamp(0.5 - sd_round_box(x, y, cx, cy, hw - outline, hw - outline,
                                                                 max(1.0, radius - outline)))))
    b = radius + pad + 2
    write(name, c, [b, b, b, b])


def disk(name, size, outline=0.0, rim=0.42, shadow=0.0):
    c = Canvas(size, size)
    cx = cy = size / 2
    r = size / 2 - 2 - (shadow * 0.6 if shadow else 0)
    if shadow:
        c.layer(lambda x, y: ((0, 0, 0), 0.35 * (1 - smoothstep(-shadow / 2, shadow / 2,
                                                                  math.hypot(x - cx, y - cy - shadow * 0.4) - r))))
    if outline > 0:
        c.layer(lambda x, y: (grey(rim), clamp(0.5 - (math.hypot(x - cx, y - cy) - r))))
    c.layer(lambda x, y: (grey(1.0), clamp(0.5 - (math.hypot(x - cx, y - cy) - (r - outline)))))
    write(name, c, [0, 0, 0, 0])


def pill(name, w, h, outline, rim=0.42):
    c = Canvas(w, h)
    cx, cy = w / 2, h / 2
    r = h / 2 - 2
    c.layer(lambda x, y: (grey(rim), clamp(0.5 - sd_round_box(x, y, cx, cy, w / 2 - 2, r, r))))
    c.layer(lambda x, y: (grey(1.0), clamp(0.5 - sd_round_box(x, y, cx, cy, w / 2 - 2 - outline, r - outline,
                                                                r - outline))))
    b = h // 2
    write(name, c, [b, 0, b, 0])


def seg_dist(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy))
    return math.hypot(px - ax - vx * t, py - ay - vy * t)


def check(name, size):
    c = Canvas(size, size)
    s = size / 96.0
    pts = [(20 * s, 50 * s), (40 * s, 70 * s), (76 * s, 28 * s)]
    width = 9 * s

    def d(x, y):
        return min(seg_dist(x, y, *pts[0], *pts[1]), seg_dist(x, y, *pts[1], *pts[2])) - width
    c.layer(lambda x, y: (grey(1.0), clamp(0.5 - d(x, y))))
    write(name, c, [0, 0, 0, 0])


def star(name, size):
    c = Canvas(size, size)
    cx = cy = size / 2
    outer, inner = size / 2 - 6, (size / 2 - 6) * 0.5
    poly = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = outer if i % 2 == 0 else inner
        poly.append((cx + r * math.cos(a), cy + r * math.sin(a)))

    def sd(x, y):
        dmin = min(seg_dist(x, y, *poly[i], *poly[(i + 1) % 10]) for i in range(10))
        inside = False
        j = 9
        for i in range(10):
            xi, yi = poly[i]
            xj, yj = poly[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return -dmin if inside else dmin
    # Rounded: shrink then grow by a few pixels.
    c.layer(lambda x, y: (grey(0.42), clamp(0.5 - (sd(x, y) - 3))))
    c.layer(lambda x, y: (grey(1.0), clamp(0.5 - (sd(x, y) + 3))))
    write(name, c, [0, 0, 0, 0])


def main():
    os.makedirs(OUT, exist_ok=True)
    chunky("button", 176, radius=46, pad=10, outline=6, lip=14, shadow_drop=7, shadow_blur=6, shadow_alpha=0.35)
    chunky("panel", 224, radius=60, pad=18, outline=7, lip=12, shadow_drop=10, shadow_blur=12, shadow_alpha=0.3,
           rim=0.5, lip_grey=0.82)
    flat("cell", 128, radius=30, pad=2, outline=4, rim=0.78, fill=1.0)
    flat("track", 64, radius=20, pad=2, outline=4, rim=0.45, fill=1.0)
    pill("pill", 200, 96, outline=6)
    disk("circle", 256)
    disk("knob", 112, outline=5, shadow=8)
    check("check", 96)
    star("star", 128)


if __name__ == "__main__":
    main()
