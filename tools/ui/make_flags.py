#!/usr/bin/env python3
"""Draws one flag per language for the settings screen's language button into
assets/Sprites/I18n, in the look of the UI's sprites: a rounded card with a
dark rim, a lip under the face and a soft drop shadow, the flag on the face
with a light sheen on its top half. A Sprite asset named after the language
code sits beside each picture ("Sprites/I18n/FR" is the French flag).

    python3 tools/ui/make_flags.py               # writes assets/Sprites/I18n/*
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_sprites import Canvas, clamp, grey, sd_round_box, smoothstep  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "Sprites", "I18n")

W, H = 240, 176
PAD, RADIUS, OUTLINE, LIP = 10, 28, 6, 8


def hexrgb(h):
    return tuple(int(h[i:i + 2], 16) / 255 for i in (0, 2, 4))


def stripes(colours, vertical):
    def fn(u, v):
        t = u if vertical else v
        total = sum(w for _, w in colours)
        acc = 0
        for c, w in colours:
            acc += w / total
            if t < acc:
                return c
        return colours[-1][0]
    return fn


def union(u, v):
    """The United Kingdom's flag, for English: u, v in 0..1 over the face."""
    blue, red, white = hexrgb("2B4C9B"), hexrgb("D8343F"), (1, 1, 1)
    x, y = (u - 0.5) * 2 * (W / H), (v - 0.5) * 2  # aspect-correct, centred
    aspect = W / H
    d1 = abs(y - x / aspect) / math.hypot(1, 1 / aspect)
    d2 = abs(y + x / aspect) / math.hypot(1, 1 / aspect)
    if abs(x) < 0.13 or abs(y) < 0.13:
        return red
    if abs(x) < 0.26 or abs(y) < 0.26:
        return white
    if min(d1, d2) < 0.05:
        return red
    if min(d1, d2) < 0.13:
        return white
    return blue


FLAGS = {
    "EN": union,
    "FR": stripes([(hexrgb("2B4C9B"), 1), ((1, 1, 1), 1), (hexrgb("D8343F"), 1)], True),
    "DE": stripes([(hexrgb("2A2A2A"), 1), (hexrgb("D8343F"), 1), (hexrgb("F5C542"), 1)], False),
    "ES": stripes([(hexrgb("C8283A"), 1), (hexrgb("F5C542"), 2), (hexrgb("C8283A"), 1)], False),
}


def flag(code, paint):
    c = Canvas(W, H)
    cx, cy = W / 2, H / 2
    hw, hh = W / 2 - PAD, H / 2 - PAD
    c.layer(lambda x, y: ((0, 0, 0), 0.3 * (1 - smoothstep(-6, 6, sd_round_box(x, y, cx, cy + 5, hw, hh, RADIUS)))))
    c.layer(lambda x, y: (grey(0.3), clamp(0.5 - sd_round_box(x, y, cx, cy, hw, hh, RADIUS))))
    ihw, ihh, ir = hw - OUTLINE, hh - OUTLINE, RADIUS - OUTLINE
    c.layer(lambda x, y: (grey(0.55), clamp(0.5 - sd_round_box(x, y, cx, cy, ihw, ihh, ir))))
    fhh, fcy = ihh - LIP / 2, cy - LIP / 2
    top, height = fcy - fhh, 2 * fhh

    def face(x, y):
        a = clamp(0.5 - sd_round_box(x, y, cx, fcy, ihw, fhh, ir))
        u, v = (x - (cx - ihw)) / (2 * ihw), (y - top) / height
        rgb = paint(clamp(u), clamp(v))
        sheen = 0.12 * (1 - smoothstep(0.0, 0.5, v))
        return (tuple(min(1.0, ch + (1 - ch) * sheen) for ch in rgb), a)
    c.layer(face)
    c.save(os.path.join(OUT, code + "_flag.png"))
    with open(os.path.join(OUT, code + ".json"), "w") as f:
        json.dump({"type": "Sprite", "texture": "Sprites/I18n/" + code + "_flag", "border": [0, 0, 0, 0]}, f)
        f.write("\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    for code, paint in FLAGS.items():
        flag(code, paint)


if __name__ == "__main__":
    main()
