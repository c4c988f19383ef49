#!/usr/bin/env python3
"""Writes the building catalogue: one ConstructionSettings asset per building
type (assets/constructions), its finished template (assets/templates/buildings)
and its construction-site template (assets/templates/sites), and the cost line
of the sites' cost panel (assets/templates/UIResource.json).

Buildings are low-poly, put together from the engine's procedural primitives
with the shared materials. Finished buildings and sites stand on layer 12
("Construction"): the builder's selection mask and the harvest query both
take it. The first mesh renderer of each template is its main body: that is
the one the placement tint swaps.

Prices follow what harvesting yields: a tree throws 2 to 4 logs, a rock 2 or
3 stones, a flower 1 or 2, so a minute of harvesting brings roughly a dozen
logs and half as many stones. The fence is paid within that minute; the
house, the windmill and the tower take several.

    python3 tools/buildings/make_buildings.py
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
LAYER = 12


def part(name, shape, size, pos, material, rot=None, segments=None):
    comp = {"type": "ProceduralMesh", "shape": shape, "size": size}
    if segments:
        comp["segments"] = segments
    o = {"name": name, "position": pos,
         "components": [{"type": "MeshRenderer", "materials": ["materials/" + material]}, comp]}
    if rot:
        o["rotation"] = rot
    return o


# name, category, footprint (x, z), height, ui height, price, parts
BUILDINGS = [
    ("Fence", "Decoration", (2, 1), 1.0, [("Log", 6)], [
        part("Rail", "Box", [2.0, 0.12, 0.12], [0, 0.7, 0], "Trunk"),
        part("RailLow", "Box", [2.0, 0.12, 0.12], [0, 0.35, 0], "Trunk"),
        part("PostL", "Cylinder", [0.18, 1.0, 0.18], [-0.9, 0.5, 0], "Trunk", segments=6),
        part("PostR", "Cylinder", [0.18, 1.0, 0.18], [0.9, 0.5, 0], "Trunk", segments=6),
    ]),
    ("LampPost", "Decoration", (1, 1), 2.6, [("Log", 4), ("Stone", 3), ("Flower", 2)], [
        part("Pole", "Cylinder", [0.16, 2.2, 0.16], [0, 1.2, 0], "Trunk", segments=6),
        part("Foot", "Cylinder", [0.5, 0.2, 0.5], [0, 0.1, 0], "Rock", segments=6),
        part("Lamp", "Icosphere", [0.45, 0.45, 0.45], [0, 2.45, 0], "Wall"),
        part("Cap", "Cone", [0.5, 0.25, 0.5], [0, 2.75, 0], "Roof", segments=6),
    ]),
    ("Hut", "Building", (3, 3), 3.2, [("Log", 10), ("Stone", 4)], [
        part("Body", "Box", [2.4, 1.6, 2.4], [0, 0.8, 0], "Wall"),
        part("Roof", "Cone", [3.4, 1.4, 3.4], [0, 2.3, 0], "Roof", rot=[0, 45, 0], segments=4),
        part("Door", "Box", [0.6, 1.0, 0.08], [0, 0.5, -1.22], "Trunk"),
    ]),
    ("Well", "Utility", (2, 2), 2.4, [("Stone", 8), ("Log", 6)], [
        part("Ring", "Cylinder", [1.6, 0.8, 1.6], [0, 0.4, 0], "Rock", segments=8),
        part("Water", "Cylinder", [1.3, 0.05, 1.3], [0, 0.78, 0], "Plain", segments=8),
        part("PostL", "Box", [0.14, 1.5, 0.14], [-0.7, 1.35, 0], "Trunk"),
        part("PostR", "Box", [0.14, 1.5, 0.14], [0.7, 1.35, 0], "Trunk"),
        part("Roof", "Cone", [1.9, 0.6, 1.4], [0, 2.3, 0], "Roof", rot=[0, 45, 0], segments=4),
    ]),
    ("MarketStall", "Other", (3, 2), 2.6, [("Log", 18), ("Flower", 8)], [
        part("Counter", "Box", [2.6, 0.9, 1.0], [0, 0.45, -0.3], "Trunk"),
        part("Goods", "Box", [2.2, 0.2, 0.7], [0, 1.0, -0.3], "LeavesDark"),
        part("PostL", "Cylinder", [0.14, 2.2, 0.14], [-1.2, 1.1, 0.6], "Trunk", segments=6),
        part("PostR", "Cylinder", [0.14, 2.2, 0.14], [1.2, 1.1, 0.6], "Trunk", segments=6),
        part("Awning", "Box", [2.9, 0.1, 1.9], [0, 2.2, 0], "Roof", rot=[-12, 0, 0]),
    ]),
    ("House", "Building", (4, 4), 4.6, [("Log", 40), ("Stone", 25), ("Flower", 8)], [
        part("Body", "Box", [3.4, 2.4, 3.0], [0, 1.2, 0], "Wall"),
        part("Roof", "Cone", [4.8, 1.8, 4.4], [0, 3.3, 0], "Roof", rot=[0, 45, 0], segments=4),
        part("Chimney", "Box", [0.4, 1.2, 0.4], [1.0, 3.6, 0.6], "Rock"),
        part("Door", "Box", [0.7, 1.3, 0.08], [0, 0.65, -1.52], "Trunk"),
        part("WindowL", "Box", [0.5, 0.5, 0.06], [-1.1, 1.5, -1.52], "Plain"),
        part("WindowR", "Box", [0.5, 0.5, 0.06], [1.1, 1.5, -1.52], "Plain"),
    ]),
    ("Windmill", "Utility", (3, 3), 6.6, [("Log", 60), ("Stone", 30)], [
        part("Tower", "Cylinder", [2.2, 4.4, 2.2], [0, 2.2, 0], "Wall", segments=8),
        part("Cap", "Cone", [2.6, 1.4, 2.6], [0, 5.1, 0], "Roof", segments=8),
        part("Hub", "Cylinder", [0.4, 0.4, 0.4], [0, 4.2, -1.25], "Trunk", rot=[90, 0, 0], segments=6),
        part("BladeA", "Box", [0.35, 4.6, 0.06], [0, 4.2, -1.45], "Plain", rot=[0, 0, 45]),
        part("BladeB", "Box", [0.35, 4.6, 0.06], [0, 4.2, -1.45], "Plain", rot=[0, 0, -45]),
    ]),
    ("Tower", "Other", (3, 3), 7.4, [("Stone", 50), ("Log", 20)], [
        part("Keep", "Cylinder", [2.4, 5.6, 2.4], [0, 2.8, 0], "Rock", segments=8),
        part("Ring", "Cylinder", [2.8, 0.5, 2.8], [0, 5.85, 0], "Rock", segments=8),
        part("Roof", "Cone", [3.0, 1.8, 3.0], [0, 7.0, 0], "Roof", segments=8),
        part("Door", "Box", [0.7, 1.3, 0.08], [0, 0.65, -1.22], "Trunk"),
    ]),
]


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")


def area(fx, fz, h):
    # A hair inside the cells, so neighbours on adjacent cells do not touch.
    return {"center": [0, h / 2, 0], "size": [fx - 0.1, h, fz - 0.1]}


def top_first(parts):
    """The part highest up goes first: from the builder's camera above it is
    what shows, and the placement tint goes on the first mesh renderer."""
    def top(p):
        return p["position"][1] + p["components"][1]["size"][1] / 2
    return sorted(parts, key=top, reverse=True)


def ui_offset(fz, h):
    # In front of the footprint on the ground, so that from above the
    # placement panel sits under the object on the screen, not over it.
    return [0, 0.5, -(fz / 2 + 1.2)]


def building(name, fx, fz, h, parts):
    parts = top_first(parts)
    return {"template": {
        "name": name, "layer": LAYER,
        "components": [
            {"type": "BoxCollider", "center": [0, h / 2, 0], "size": [fx - 0.1, h, fz - 0.1]},
            {"type": "Construction", "uiOffset": ui_offset(fz, h), "area": area(fx, fz, h)},
        ],
        "children": [{"name": "Model", "children": parts}],
    }}


def site(name, fx, fz, h, lines):
    s = name + "Site"
    posts = []
    for i, (px, pz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)]):
        posts.append(part("Post%d" % i, "Cylinder", [0.14, 1.1, 0.14],
                          [px * (fx / 2 - 0.2), 0.55, pz * (fz / 2 - 0.2)], "Trunk", segments=6))
    panel_h = 40 + 84 * lines
    return {"template": {
        "name": s, "layer": LAYER,
        "components": [
            {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [fx - 0.1, 1.0, fz - 0.1]},
            {"type": "ConstructionSite", "uiOffset": ui_offset(fz, h), "area": area(fx, fz, h),
             "fxBuild": s + "/FxBuild", "_uICost": s + "/UICost"},
        ],
        "children": [
            {"name": "Model", "children": [
                part("Floor", "Box", [fx - 0.2, 0.12, fz - 0.2], [0, 0.06, 0], "Trunk"),
                part("Frame", "Box", [fx - 0.3, 0.1, 0.1], [0, 1.05, -(fz / 2 - 0.2)], "Trunk"),
                part("Stack", "Box", [0.6, 0.3, 0.4], [fx / 2 - 0.6, 0.27, fz / 2 - 0.6], "Rock"),
            ] + posts},
            {"name": "FxBuild", "position": [0, 0.3, 0], "components": [{
                "type": "ParticleSystem", "playOnAwake": False, "looping": False, "duration": 0.4,
                "rateOverTime": 0, "burstCount": 60, "startLifetime": 1.0, "startSpeed": 4.0,
                "startSize": 0.35, "endSize": 0.05, "startColor": "#F6E7CCFF", "endColor": "#C9A46A00",
                "gravity": 0.6, "drag": 0.4, "spreadAngle": 70, "shapeRadius": max(fx, fz) / 2,
                "maxParticles": 80}]},
            {"name": "UICost", "position": [0, 2.2, 0], "components": [{
                "type": "UICost", "content": s + "/UICost/Canvas/Content", "canvas": s + "/UICost/Canvas",
                "pfUiRes": "templates/UIResource"}, {"type": "LookCam"}],
             "children": [{
                 "name": "Canvas", "rotation": [0, 180, 0], "scale": [0.01, 0.01, 0.01],
                 "components": [{"type": "RectTransform", "sizeDelta": [300, panel_h]},
                                {"type": "Canvas", "renderMode": "WorldSpace"}],
                 "children": [
                     {"name": "Bg", "components": [
                         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                         {"type": "Image", "sprite": "ui/panel_sprite", "imageType": "Sliced", "borderScale": 0.35,
                          "raycastTarget": False}]},
                     {"name": "Content", "components": [
                         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                          "sizeDelta": [0, -40], "anchoredPosition": [0, 0]}]},
                 ]}]},
        ],
    }}


UIRESOURCE = {"template": {
    "name": "UIResource",
    "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
         "sizeDelta": [260, 84]},
        {"type": "UIResource", "tAmount": "UIResource/Amount", "iIcon": "UIResource/Icon"},
    ],
    "children": [
        {"name": "Icon", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "anchoredPosition": [46, 0],
             "sizeDelta": [72, 72]},
            {"type": "Image", "preserveAspect": True, "raycastTarget": False}]},
        {"name": "Amount", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [44, 0],
             "sizeDelta": [-96, 0]},
            {"type": "Text", "text": "0/0", "fontSize": 56, "color": "#4A2C17FF", "alignment": "MiddleLeft",
             "raycastTarget": False}]},
    ],
}}


def main():
    for name, cat, (fx, fz), h, price, parts in BUILDINGS:
        write("templates/buildings/%s.json" % name, building(name, fx, fz, h, parts))
        write("templates/sites/%sSite.json" % name, site(name, fx, fz, h, len(price)))
        write("constructions/%s.json" % name, {
            "type": "ConstructionSettings", "guid": name.lower(), "category": cat,
            "icon": "constructions/icons/%s_sprite" % name,
            "prefab": "templates/buildings/" + name, "csPrefab": "templates/sites/%sSite" % name,
            "costs": [{"resource": "resources/" + r, "amount": a} for r, a in price]})
    write("templates/UIResource.json", UIRESOURCE)


if __name__ == "__main__":
    main()
