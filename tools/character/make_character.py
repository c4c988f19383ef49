#!/usr/bin/env python3
"""Writes the player character: its model template and its animations.

    python3 tools/character/make_character.py

writes
    assets/templates/Character.json      the model tree (root "Model", with the Animator)
    assets/anim/Character.json           the animator controller
    assets/anim/CharacterIdle.json       breathing
    assets/anim/CharacterWalk.json       the stride (one cycle = two steps)
    assets/anim/CharacterChop.json       the axe swing (wood)
    assets/anim/CharacterPick.json       the pickaxe swing (stone)
    assets/anim/CharacterGather.json     the bare-handed pick (plants, flowers, the rest)

The figure is a chunky lumberjack made of ProceduralMesh primitives drawn with
materials/Plain and a vertex colour per part, so the whole palette lives here.
Feet at the origin, facing +Z (the engine's forward); the character's
right is +X, as the camera behind it shows it. Every
joint is an empty object at its pivot (hip, shoulder, neck, wrist) with the
meshes as its children, so the clips only turn and move joints.

Edit this file, not the JSON, and run it again; docs/character.md says how
the game uses the result.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

# ---- palette (sits on docs/look.md: warm, saturated, readable from the play camera)
SKIN = "#F4C29CFF"
SKIN_SHADE = "#E7A57EFF"  # nose, ears
CHEEK = "#F29A8AFF"
SHIRT = "#E0503CFF"  # the lumberjack red, the island's strongest accent
SHIRT_DARK = "#B93A2CFF"  # collar, cuffs, shirt stripes
DENIM = "#3E6DB5FF"
DENIM_DARK = "#2F568FFF"
BOOT = "#5C3A26FF"
SOLE = "#3B2619FF"
BELT = "#4A3B2FFF"
BUCKLE = "#F2C94CFF"
HAIR = "#7A4526FF"
BEANIE = "#F2B233FF"
BEANIE_BAND = "#DC9420FF"
EYE = "#2B2320FF"
EYE_SHINE = "#FFFFFFFF"
HANDLE = "#C08A55FF"  # lighter than the trunks, so the tool reads against a tree
HANDLE_GRIP = "#7A4F2EFF"
STEEL = "#AEB6C0FF"
STEEL_EDGE = "#EEF2F6FF"
STEEL_DARK = "#6F7884FF"

MATERIAL = "materials/Plain"


def part(name, shape, size, color, position=(0, 0, 0), rotation=None, **mesh):
    """A mesh object: one primitive, one colour. Spheres take one diameter and
    cylinders and cones one for x and z, so other proportions become the
    object's scale."""
    sx, sy, sz = size
    scale = (1, 1, 1)
    if shape == "Icosphere" and not (sx == sy == sz):
        scale = (1, sy / sx, sz / sx)
        size = (sx, sx, sx)
    elif shape in ("Cylinder", "Cone") and sz != sx:
        scale = (1, 1, sz / sx)
        size = (sx, sy, sx)
    o = {"name": name, "position": list(position)}
    if rotation is not None:
        o["rotation"] = list(rotation)
    if scale != (1, 1, 1):
        o["scale"] = [round(c, 4) for c in scale]
    pm = {"type": "ProceduralMesh", "shape": shape, "size": list(size), "color": color}
    pm.update(mesh)
    o["components"] = [{"type": "MeshRenderer", "materials": [MATERIAL]}, pm]
    return o


def joint(name, position, children, rotation=None, active=None):
    """An empty pivot the clips turn."""
    o = {"name": name}
    if active is not None:
        o["active"] = active
    o["position"] = list(position)
    if rotation is not None:
        o["rotation"] = list(rotation)
    o["children"] = children
    return o


def mirror_x(p):
    return (-p[0], p[1], p[2])


# ---- the figure ---------------------------------------------------------------------------

HIP_Y = 0.62  # hip pivot above the feet
LEG_X = 0.125
SHOULDER = (0.31, 0.55, 0)  # from the hip pivot (Body)
NECK_Y = 0.6  # from the hip pivot
HAND_Y = -0.37  # from the shoulder


def leg(name, side):
    x = LEG_X * side
    return joint(name, (x, HIP_Y, 0), [
        part("Thigh", "Box", (0.2, 0.5, 0.22), DENIM, (0, -0.24, 0)),
        part("Cuff", "Box", (0.22, 0.07, 0.24), DENIM_DARK, (0, -0.47, 0)),
        part("Boot", "Box", (0.23, 0.14, 0.33), BOOT, (0, -0.54, 0.045)),
        part("Sole", "Box", (0.24, 0.04, 0.34), SOLE, (0, -0.6, 0.045)),
    ])


def axe():
    """Held in the right hand. Its own frame: +Y along the handle away from
    the fist, +Z the way the blade cuts. Drawn a size up, so it reads from the
    play camera."""
    return [
        part("Handle", "Cylinder", (0.075, 0.98, 0.075), HANDLE, (0, 0.36, 0), segments=6),
        part("Grip", "Cylinder", (0.09, 0.16, 0.09), HANDLE_GRIP, (0, -0.04, 0), segments=6),
        part("Head", "Box", (0.1, 0.19, 0.16), STEEL_DARK, (0, 0.76, 0.02)),
        part("Blade", "Box", (0.06, 0.36, 0.19), STEEL, (0, 0.76, 0.18)),
        part("Edge", "Box", (0.045, 0.4, 0.06), STEEL_EDGE, (0, 0.76, 0.29)),
        part("Poll", "Box", (0.09, 0.12, 0.07), STEEL_DARK, (0, 0.76, -0.09)),
    ]


def pickaxe():
    """Held in the right hand. Its own frame: +Y along the handle, the spike
    that strikes points +Z. A size up, as the axe."""
    return [
        part("Handle", "Cylinder", (0.075, 1.0, 0.075), HANDLE, (0, 0.38, 0), segments=6),
        part("Grip", "Cylinder", (0.09, 0.16, 0.09), HANDLE_GRIP, (0, -0.04, 0), segments=6),
        part("Collar", "Box", (0.12, 0.14, 0.14), STEEL_DARK, (0, 0.84, 0)),
        part("Head", "Box", (0.085, 0.1, 0.64), STEEL, (0, 0.85, 0)),
        # The two points curve back toward the handle, as a pick's do.
        part("Spike", "Cone", (0.1, 0.3, 0.1), STEEL_EDGE, (0, 0.81, 0.44), rotation=(112, 0, 0), segments=4),
        part("Chisel", "Cone", (0.1, 0.24, 0.1), STEEL_EDGE, (0, 0.81, -0.41), rotation=(-112, 0, 0), segments=4),
    ]


# The tools' rest in the fist: the handle rises forward at 60 degrees, so a
# tool still in hand after a harvest is carried upright before the shoulder,
# clear of the sleeve (rotation about X by 30 turns the tool's +Y to
# (0, 0.87, 0.5)).
TOOL_REST = (30, 0, 0)
# The swings' wrist angles are written for a handle leaving the fist at 20
# degrees; this turns them to the rest above.
WRIST_TO_REST = 40


def arm(name, side, hand_children):
    sx, sy, sz = SHOULDER
    return joint(name, (sx * side, sy, sz), [
        part("Shoulder", "Icosphere", (0.19, 0.19, 0.19), SHIRT, (0, -0.02, 0), subdivisions=1),
        part("Sleeve", "Box", (0.16, 0.3, 0.17), SHIRT, (0, -0.15, 0)),
        part("Cuff", "Box", (0.17, 0.06, 0.18), SHIRT_DARK, (0, -0.29, 0)),
        joint("Hand" + name[-1], (0, HAND_Y, 0), [
            part("Fist", "Icosphere", (0.15, 0.15, 0.15), SKIN, (0, 0, 0), subdivisions=1),
        ] + hand_children),
    ], rotation=(0, 0, 4 * side))


def head():
    eyes = []
    for side, n in ((-1, "L"), (1, "R")):
        eyes.append(part("Eye" + n, "Icosphere", (0.065, 0.08, 0.04), EYE, (0.085 * side, 0.2, 0.205),
                         subdivisions=1))
        eyes.append(part("Cheek" + n, "Icosphere", (0.07, 0.045, 0.03), CHEEK, (0.14 * side, 0.13, 0.18),
                         subdivisions=0))
        eyes.append(part("Ear" + n, "Icosphere", (0.06, 0.1, 0.07), SKIN_SHADE, (0.225 * side, 0.19, 0.0),
                         subdivisions=0))
    return joint("Head", (0, NECK_Y, 0), [
        part("Neck", "Cylinder", (0.14, 0.1, 0.14), SKIN_SHADE, (0, 0.02, 0), segments=6),
        part("Face", "Icosphere", (0.46, 0.44, 0.44), SKIN, (0, 0.22, 0), subdivisions=1),
        part("Hair", "Icosphere", (0.48, 0.4, 0.44), HAIR, (0, 0.25, -0.04), subdivisions=1),
        part("Nose", "Icosphere", (0.08, 0.07, 0.07), SKIN_SHADE, (0, 0.15, 0.225), subdivisions=0),
        part("Beard", "Icosphere", (0.34, 0.16, 0.2), HAIR, (0, 0.055, 0.12), subdivisions=1),
        part("Band", "Cylinder", (0.5, 0.09, 0.48), BEANIE_BAND, (0, 0.31, -0.005), segments=10),
        part("Beanie", "Icosphere", (0.47, 0.34, 0.45), BEANIE, (0, 0.35, -0.005), subdivisions=1),
        part("Pompom", "Icosphere", (0.13, 0.13, 0.13), BEANIE_BAND, (0, 0.5, -0.02), subdivisions=0),
    ] + eyes)


def body():
    return joint("Body", (0, HIP_Y, 0), [
        part("Hips", "Box", (0.46, 0.18, 0.27), DENIM, (0, 0.04, 0)),
        part("Belt", "Box", (0.5, 0.07, 0.31), BELT, (0, 0.14, 0)),
        part("Buckle", "Box", (0.09, 0.07, 0.03), BUCKLE, (0, 0.14, 0.16)),
        part("Torso", "Box", (0.5, 0.42, 0.3), SHIRT, (0, 0.37, 0)),
        part("Stripe", "Box", (0.51, 0.05, 0.31), SHIRT_DARK, (0, 0.3, 0)),
        part("Collar", "Box", (0.3, 0.06, 0.25), SHIRT_DARK, (0, 0.6, 0)),
        head(),
        arm("ArmL", -1, []),
        arm("ArmR", 1, [
            joint("Axe", (0, -0.01, 0), axe(), rotation=TOOL_REST, active=False),
            joint("Pickaxe", (0, -0.01, 0), pickaxe(), rotation=TOOL_REST, active=False),
        ]),
    ])


def template():
    return {
        "template": {
            "name": "Model",
            "components": [{"type": "Animator", "controller": "anim/Character"}],
            "children": [leg("LegL", -1), leg("LegR", 1), body()],
        }
    }


# ---- clips ----------------------------------------------------------------------------------

def curve(path, prop, keys, relative=True):
    return {"path": path, "property": prop, "relative": relative,
            "keys": [dict({"time": round(t, 4), "value": [round(c, 4) for c in v]}, **({"ease": e} if e else {}))
                     for t, v, e in keys]}


def turn(path, keys):
    return curve(path, "LocalEulerAngles", keys)


def move(path, keys):
    return curve(path, "LocalPosition", keys)


def clip(length, curves, events=()):
    c = {"type": "AnimationClip", "length": length, "curves": curves}
    if events:
        c["events"] = [{"time": t, "operation": op} for t, op in events]
    return c


SWING = "InOutQuad"

IDLE_LENGTH = 2.4


def idle():
    L = IDLE_LENGTH
    h = L / 2
    return clip(L, [
        move("Body", [(0, (0, 0, 0), SWING), (h, (0, -0.018, 0), SWING), (L, (0, 0, 0), None)]),
        turn("Body/Head", [(0, (0, 0, 0), SWING), (h, (3, 0, 0), SWING), (L, (0, 0, 0), None)]),
        turn("Body/ArmL", [(0, (0, 0, 0), SWING), (h, (2, 0, -3), SWING), (L, (0, 0, 0), None)]),
        turn("Body/ArmR", [(0, (0, 0, 0), SWING), (h, (2, 0, 3), SWING), (L, (0, 0, 0), None)]),
    ])


# One cycle is two steps; the state plays it at "Speed" / WALK_SPEED, so at
# the character's walking speed a cycle takes WALK_LENGTH seconds.
WALK_LENGTH = 0.5
WALK_SPEED = 4.5
LEG_SWING = 34
ARM_SWING = 30
FOOT_LIFT = 0.06


def walk():
    L = WALK_LENGTH
    q = L / 4

    def swing(path, amp):
        return turn(path, [(0, (-amp, 0, 0), SWING), (2 * q, (amp, 0, 0), SWING), (L, (-amp, 0, 0), None)])

    return clip(L, [
        swing("LegL", LEG_SWING),
        swing("LegR", -LEG_SWING),
        # The leg swinging through lifts its foot off the ground.
        move("LegL", [(0, (0, 0, 0), None), (2 * q, (0, 0, 0), "OutQuad"), (3 * q, (0, FOOT_LIFT, 0), "InQuad"),
                      (L, (0, 0, 0), None)]),
        move("LegR", [(0, (0, 0, 0), "OutQuad"), (q, (0, FOOT_LIFT, 0), "InQuad"), (2 * q, (0, 0, 0), None),
                      (L, (0, 0, 0), None)]),
        swing("Body/ArmL", -ARM_SWING),
        swing("Body/ArmR", ARM_SWING),
        # Down at each footfall, up between; a lean into the walk and a
        # small twist with the arms.
        move("Body", [(0, (0, -0.03, 0), "OutQuad"), (q, (0, 0.03, 0), "InQuad"), (2 * q, (0, -0.03, 0), "OutQuad"),
                      (3 * q, (0, 0.03, 0), "InQuad"), (L, (0, -0.03, 0), None)]),
        turn("Body", [(0, (6, -5, 0), SWING), (2 * q, (6, 5, 0), SWING), (L, (6, -5, 0), None)]),
        turn("Body/Head", [(0, (-4, 5, 0), SWING), (2 * q, (-4, -5, 0), SWING), (L, (-4, 5, 0), None)]),
    ])


# A tool swing: both arms lift the tool over the head, bring it down to the
# impact and recover. Angles about X: negative lifts an arm forward and up;
# the wrist's positive angle tips the tool forward.
CHOP_LENGTH = 0.9
CHOP_IMPACT = 0.45
PICK_LENGTH = 1.0
PICK_IMPACT = 0.5
GATHER_LENGTH = 1.0
GATHER_IMPACT = 0.45


def tool_swing(length, impact, ready, windup, hit, lean, twist, yaw):
    """ready / windup / hit: (arm angle, wrist angle) at the start, the top of
    the swing and the impact; lean: (windup, hit) of the body about X; twist:
    (windup, hit) of the body about Y. The windup turns the body to the right
    (positive), so the tool rises over the right shoulder, where the camera
    behind the character sees it; yaw turns the arms in toward the handle."""
    w = impact * 0.62  # top of the swing
    r = impact + 0.08  # the rebound after the impact

    def arm_keys(side):
        y = -yaw * side
        return [(0, (ready[0], y, 0), SWING), (w, (windup[0], y, 0), "InQuad"), (impact, (hit[0], y, 0), "OutQuad"),
                (r, (hit[0] - 8, y, 0), SWING), (length, (ready[0], y, 0), None)]

    def wrist_keys(offset=WRIST_TO_REST):
        return [(0, (ready[1] + offset, 0, 0), SWING), (w, (windup[1] + offset, 0, 0), "InQuad"),
                (impact, (hit[1] + offset, 0, 0), "OutQuad"), (r, (hit[1] - 5 + offset, 0, 0), SWING),
                (length, (ready[1] + offset, 0, 0), None)]

    return [
        turn("Body/ArmR", arm_keys(1)),
        turn("Body/ArmL", arm_keys(-1)),
        turn("Body/ArmR/HandR", wrist_keys()),
        turn("Body/ArmL/HandL", wrist_keys()),
        turn("Body", [(0, (0, twist[0] * 0.4, 0), SWING), (w, (lean[0], twist[0], -7), "InQuad"),
                      (impact, (lean[1], twist[1], 3), "OutQuad"), (r, (lean[1] - 2, twist[1], 3), SWING),
                      (length, (0, twist[0] * 0.4, 0), None)]),
        move("Body", [(0, (0, 0, 0), SWING), (w, (0, 0.02, 0), "InQuad"), (impact, (0, -0.06, 0), "OutQuad"),
                      (r, (0, -0.055, 0), SWING), (length, (0, 0, 0), None)]),
        turn("Body/Head", [(0, (0, 0, 0), SWING), (w, (-10, 0, 0), "InQuad"), (impact, (10, 0, 0), "OutQuad"),
                           (length, (0, 0, 0), None)]),
        # Feet apart for the swing.
        turn("LegL", [(0, (0, 0, 6), None), (length, (0, 0, 6), None)]),
        turn("LegR", [(0, (0, 0, -6), None), (length, (0, 0, -6), None)]),
    ]


def chop():
    # A trunk at chest height: the blade comes down to the front, level.
    return clip(CHOP_LENGTH, tool_swing(CHOP_LENGTH, CHOP_IMPACT, ready=(-110, 10), windup=(-175, 40),
                                        hit=(-65, 90), lean=(-8, 12), twist=(40, 8), yaw=10),
                [(CHOP_IMPACT, "TriggerActionHarvest")])


def pick():
    # A rock at the feet: deeper down, a bigger bow.
    return clip(PICK_LENGTH, tool_swing(PICK_LENGTH, PICK_IMPACT, ready=(-115, 15), windup=(-185, 55),
                                        hit=(-55, 105), lean=(-10, 24), twist=(28, -4), yaw=18),
                [(PICK_IMPACT, "TriggerActionHarvest")])


def gather():
    # No tool: bow, reach down with both hands, pluck and straighten.
    L, i = GATHER_LENGTH, GATHER_IMPACT
    r = i + 0.15

    def reach(side):
        yaw = -12 * side
        return turn("Body/Arm" + ("R" if side > 0 else "L"),
                    [(0, (-25, yaw, 0), SWING), (i, (-70, yaw, 0), "OutQuad"), (r, (-45, yaw, 0), SWING),
                     (L, (-25, yaw, 0), None)])

    return clip(L, [
        reach(1),
        reach(-1),
        turn("Body", [(0, (6, 0, 0), SWING), (i, (32, 0, 0), "OutQuad"), (r, (18, 0, 0), SWING), (L, (6, 0, 0), None)]),
        move("Body", [(0, (0, 0, 0), SWING), (i, (0, -0.08, 0), "OutQuad"), (r, (0, -0.04, 0), SWING),
                      (L, (0, 0, 0), None)]),
        turn("Body/Head", [(0, (0, 0, 0), SWING), (i, (-18, 0, 0), SWING), (L, (0, 0, 0), None)]),
    ], [(i, "TriggerActionHarvest")])


# ---- controller -----------------------------------------------------------------------------

WALK_THRESHOLD = 0.1
ACTIONS = (("Chop", 1), ("Pick", 2))  # TypeAction: RES::Category Wood, Stone; anything else gathers


def controller():
    t = []
    t.append({"from": "Idle", "to": "Walk", "duration": 0.12,
              "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": WALK_THRESHOLD}]})
    t.append({"from": "Walk", "to": "Idle", "duration": 0.15,
              "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": WALK_THRESHOLD}]})
    launch = [{"parameter": "LaunchAction", "mode": "If"}, {"parameter": "Action", "mode": "If"}]
    for state, category in ACTIONS:
        t.append({"from": "Any State", "to": state, "duration": 0.1, "canTransitionToSelf": True,
                  "conditions": launch + [{"parameter": "TypeAction", "mode": "Equals", "threshold": category}]})
    # Listed after the tools' transitions, so it takes every other category.
    t.append({"from": "Any State", "to": "Gather", "duration": 0.1, "canTransitionToSelf": True,
              "conditions": list(launch)})
    for state in [s for s, _ in ACTIONS] + ["Gather"]:
        t.append({"from": state, "to": "Walk", "duration": 0.15,
                  "conditions": [{"parameter": "Action", "mode": "IfNot"},
                                 {"parameter": "Speed", "mode": "Greater", "threshold": WALK_THRESHOLD}]})
        t.append({"from": state, "to": "Idle", "duration": 0.15,
                  "conditions": [{"parameter": "Action", "mode": "IfNot"}]})
    return {
        "type": "AnimatorController",
        "parameters": [
            {"name": "Speed", "type": "Float"},
            {"name": "Action", "type": "Bool"},
            {"name": "LaunchAction", "type": "Trigger"},
            {"name": "TypeAction", "type": "Int"},
        ],
        "states": [
            {"name": "Idle", "clip": "anim/CharacterIdle"},
            {"name": "Walk", "clip": "anim/CharacterWalk", "speed": round(1 / WALK_SPEED, 5),
             "speedParameter": "Speed"},
            {"name": "Chop", "clip": "anim/CharacterChop"},
            {"name": "Pick", "clip": "anim/CharacterPick"},
            {"name": "Gather", "clip": "anim/CharacterGather"},
        ],
        "defaultState": "Idle",
        "transitions": t,
    }


def write(rel, data):
    path = os.path.join(ROOT, rel)
    with open(path, "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")
    print("wrote", os.path.normpath(path))


if __name__ == "__main__":
    write("templates/Character.json", template())
    write("anim/Character.json", controller())
    write("anim/CharacterIdle.json", idle())
    write("anim/CharacterWalk.json", walk())
    write("anim/CharacterChop.json", chop())
    write("anim/CharacterPick.json", pick())
    write("anim/CharacterGather.json", gather())
