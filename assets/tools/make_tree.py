#!/usr/bin/env python3
"""Writes the game's asset tree under assets/: the JSON record of every object,
sprite, background, font and room and the SVG art of every frame, and checks
it against manifest.txt, the hand-kept list of every resource name the game's
code uses with its pinned index.

The maps (assets/maps/*.txt) are sources of their own and are not written
here; rooms only name them. Run from anywhere:

    python3 assets/tools/make_tree.py
"""
import json
import math
import os
import random
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import art  # noqa: E402
from art import *  # noqa: E402,F401,F403
from objects_table import OBJECTS  # noqa: E402
from svg import *  # noqa: E402,F401,F403

ROOT = os.path.dirname(HERE)

# ------------------------------------------------------------------ sprites --
# name: (pinned index, width, height, frames, origin, painter, extra record fields)
S = {}


def spr(name, w, h, frames, origin, painter, index=None, **extra):
    S[name] = dict(w=w, h=h, n=frames, o=origin, p=painter, index=index, extra=extra)


def rig(name, w, h, frames, origin, painter, **kw):
    """A rig part and its player-colour twin with the same geometry."""
    spr(name, w, h, frames, origin, lambda i, n, W, H, ox, oy, a: painter(i, n, W, H, ox, oy, False, **kw))
    spr(name + "_alpha", w, h, frames, origin, lambda i, n, W, H, ox, oy, a: painter(i, n, W, H, ox, oy, True, **kw))


def lim(length, width, angle, end=None):
    return lambda i, n, w, h, ox, oy, a: art.limb(i, n, w, h, ox, oy, a, length, width, angle, end)


# The player rig: joints at the origins the player's drawing computes.
rig("spr_santa_body", 55, 74, 1, (18, 65), art.body)
rig("spr_santa_head", 53, 70, 3, (26, 60), art.head)
rig("spr_santa_hat", 55, 77, 1, (34, 7), art.hat)
rig("spr_santa_legs", 64, 96, 15, (32, 4), art.legs)
rig("spr_santa_arm_near_top", 36, 52, 1, (24, 8), art.arm_top)
rig("spr_santa_arm_near_fore", 58, 40, 1, (8, 10), art.arm_fore)
rig("spr_santa_head_screen", 128, 128, 1, (64, 64), art.head_screen)
# Ragdoll pieces (joint at the origin).
S_rag = {
    "spr_santa_arm1": (21, 40, (5, 3), lim(30, 11, 90)),
    "spr_santa_arm2": (26, 50, (9, 4), lim(36, 10, 90, "mitten")),
    "spr_santa_legs_a": (32, 64, (18, 6), lim(50, 14, 92)),
    "spr_santa_legs_b": (32, 64, (13, 7), lim(50, 14, 88)),
    "spr_santa_legs2": (35, 55, (17, 10), lim(36, 12, 90, "boot")),
    "spr_santa_legs3": (37, 54, (16, 10), lim(36, 12, 90, "boot")),
}
for name, (w, h, o, p) in S_rag.items():
    spr(name, w, h, 1, o, lambda i, n, W, H, ox, oy, a, p=p: p(i, n, W, H, ox, oy, False))
    spr(name + "_alpha", w, h, 1, o, lambda i, n, W, H, ox, oy, a, p=p: p(i, n, W, H, ox, oy, True))

bones = lambda p: (lambda i, n, w, h, ox, oy, a: p(i, n, w, h, ox, oy, False, bones=True))
spr("spr_bones_head_R", 53, 70, 1, (26, 60), bones(art.head), index=0,
    bbox={"left": 0, "top": 2, "right": 50, "bottom": 69}, mask="rectangle")
spr("spr_bones_body_R", 55, 74, 1, (18, 65), bones(art.body))
spr("spr_bones_hat", 55, 77, 1, (34, 7), bones(art.hat))
spr("spr_bones_legs_R", 64, 96, 15, (32, 4), bones(art.legs))
spr("spr_bones_arm_near_top", 36, 52, 1, (24, 8), bones(art.arm_top))
spr("spr_bones_arm_near_fore", 58, 40, 1, (8, 10), bones(art.arm_fore))
spr("spr_arm_high_near", 80, 30, 2, (8, 15), lambda i, n, w, h, ox, oy, a: art.arm_high(i, n, w, h, ox, oy, False))
spr("spr_bones_arm_high_near", 80, 30, 2, (8, 15), bones(art.arm_high))
spr("spr_bones_electric", 120, 170, 8, (60, 100), art.sparks("#80d8ff", 12, 17))
spr("spr_santa_arrow_alpha", 110, 60, 27, (20, 30), art.arrow_overlay("alpha"))
spr("spr_santa_arrow_detail", 110, 60, 27, (20, 30), art.arrow_overlay("detail"))
spr("spr_bones_arrow", 110, 60, 27, (20, 30), art.arrow_overlay("bones"))
spr("spr_arrow_bag", 40, 64, 4, (20, 56), lambda i, n, w, h, ox, oy, a:
    "".join(line(14 + 5 * k, 10, 12 + 5 * k, 30, DWOOD, 2) + poly([(11 + 5 * k, 4), (15 + 5 * k, 12), (9 + 5 * k, 12)], RED)
            for k in range(3 - i)) + rect(6, 24, 26, 38, "#6d4c41", OUT, 2, rx=5) + rect(6, 30, 26, 5, GOLD))

# Weapons: origin at the grip; the muzzle lies along the barrel.
spr("spr_snowballza", 120, 56, 1, (24, 30), art.weapon("snow"))
spr("spr_mp5", 100, 48, 1, (26, 24), art.weapon("smg"))
spr("spr_rocket_launcher", 120, 56, 1, (34, 28), art.weapon("rocket"))
spr("spr_nebula", 80, 48, 1, (14, 28), art.weapon("nebula"))
spr("spr_plasma", 80, 48, 6, (14, 28), art.weapon("plasma"))
spr("spr_crossbow", 110, 60, 27, (20, 30), art.weapon("crossbow"))
spr("spr_electo_gun", 100, 48, 1, (14, 26), art.weapon("electro"))

# Projectiles and effects.
spr("spr_snowball", 32, 32, 1, (15, 15), lambda *a: circle(15.5, 15.5, 13, WHITE, ICESH, 2) +
    ellipse(11, 11, 4, 3, "#ffffff") + path("M8,22 q8,4 16,-4", "none", ICESH, 2))
spr("spr_snowball_collision", 5, 5, 1, (2, 2), lambda *a: circle(2.5, 2.5, 2.3, WHITE))
spr("spr_nebuli", 33, 34, 14, (16, 17), art.frames_radial("#f3e5f5", "#aa00ff", grow=False, fade=False))
spr("spr_nebula_collision", 23, 22, 14, (12, 11), art.sparks("#ea80fc"))
spr("spr_rocket", 62, 36, 2, (31, 18), lambda i, n, w, h, ox, oy, a:
    rect(8, 11, 40, 14, GREEN, OUT, 2, rx=5) + poly([(48, 11), (60, 18), (48, 25)], RED, OUT, 2) +
    poly([(8, 11), (2, 4), (14, 11)], DGREEN, OUT, 1) + poly([(8, 25), (2, 32), (14, 25)], DGREEN, OUT, 1) +
    circle(4, 18, 4 + 2 * i, "#ffb300", opacity=0.8))
spr("spr_arrow", 88, 12, 1, (42, 5), lambda *a: line(8, 6, 74, 6, DWOOD, 3) + poly([(74, 1), (87, 6), (74, 11)], STEEL, OUT, 1) +
    poly([(2, 1), (14, 6), (2, 11), (8, 6)], RED))
spr("spr_electric", 610, 40, 10, (5, 20), art.bolt)
spr("spr_electric_flames", 42, 43, 32, (22, 22), art.flames("#e1f5fe", "#2979ff"))
spr("spr_flames", 30, 92, 16, (16, 121), art.flames("#fff59d", "#ff6d00"))
spr("spr_explosion", 230, 224, 49, (120, 100), art.explosion)
spr("spr_smoke1", 47, 46, 28, (31, 23), art.smoke(1))
spr("spr_smoke2", 63, 60, 28, (32, 30), art.smoke(2))
spr("spr_smoke3", 62, 55, 28, (32, 26), art.smoke(3))
spr("spr_mp5_shell", 16, 5, 1, (8, 2), lambda *a: rect(0.5, 0.5, 15, 4, GOLD, DGOLD, 1, rx=1))
spr("spr_bullet_trail", 24, 16, 1, (0, 8), lambda *a: f"<defs>{linear('t', [(0, '#ffffff00'), (1, '#ffffff')], False)}</defs>" +
    rect(0, 6, 24, 4, "url(#t)"), index=111)
spr("spr_mine", 25, 33, 2, (0, 0), lambda i, n, w, h, ox, oy, a:
    rect(2, 14, 21, 17, STEEL, OUT, 2, rx=4) + rect(9, 4, 7, 11, DSTEEL, OUT, 1.5) +
    circle(12.5, 6, 3.5, "#ff1744" if i == 1 else "#5d4037"))
spr("spr_ring", 88, 90, 1, (44, 45), lambda *a: circle(44, 45, 38, "none", WHITE, 6) + circle(44, 45, 30, "none", WHITE, 2, 0.6))
spr("spr_ring2", 26, 27, 1, (13, 13), lambda *a: circle(13, 13.5, 10, "none", WHITE, 3))
spr("spr_blood", 8, 8, 1, (4, 4), lambda *a: circle(4, 4, 3.6, "#b71c1c"))
spr("spr_head_fragment_alpha", 26, 21, 3, (13, 10), lambda i, n, w, h, ox, oy, a:
    poly([(2, 10), (8 + 2 * i, 2), (24, 6 + i), (20, 19), (6, 18 - i)], FUR, GREY, 1.5))
spr("spr_respawn_effect", 128, 128, 25, (66, 63), lambda i, n, w, h, ox, oy, a:
    art.frames_radial("#ffffff", "#4fc3f7")(i, n, w, h, ox, oy, a) + star(ox, oy, 10 + 2 * i, 4 + i, 6, "none", WHITE, 2))
# The pick-up star is drawn at 6 down to 2 times its size: its texture is
# rasterised at the largest.
spr("spr_star", 32, 32, 1, (16, 16), lambda *a: star(16, 16, 15, 6.5, 5, WHITE, GREY, 1.5), detail=6)
spr("spr_fuse", 50, 30, 45, (25, 25), art.fuse)
spr("spr_fuse_spark", 16, 16, 4, (8, 8), art.sparks("#ffeb3b", 6, 22))
spr("spr_ice", 102, 82, 7, (51, 40), lambda i, n, w, h, ox, oy, a:
    poly([(6, 70 - 6 * (i == 1)), (20, 10 + i * 3), (51, 2 + i * 2), (82, 12), (96, 72), (51, 80)], ICE, ICESH, 2,
         opacity=0.85) + line(30, 20, 44, 60, WHITE, 3, 0.8))

# Pickups, props and decorations.
spr("spr_christmas_tree", 155, 224, 3, (77, 112), art.christmas_tree)
spr("spr_mince_pie", 76, 61, 1, (34, 30), art.mince_pie)
spr("spr_beachball", 96, 96, 90, (48, 48), art.beachball)
spr("spr_sandcastle", 92, 138, 2, (0, 0), art.sandcastle)
spr("spr_signpost", 206, 192, 1, (0, 0), art.signpost)
spr("spr_statue", 114, 232, 1, (0, 0), art.statue)
spr("spr_torch", 32, 75, 1, (0, 0), art.torch)
spr("spr_flag_green", 65, 41, 12, (0, 0), art.flag_wave(GREEN))
spr("spr_flag_red", 65, 41, 12, (0, 0), art.flag_wave(RED))
spr("spr_flag_small_green", 56, 36, 9, (0, 36), art.flag_wave(GREEN))
spr("spr_flag_small_red", 56, 36, 9, (0, 36), art.flag_wave(RED))
spr("spr_flag", 32, 32, 1, (16, 16), lambda *a: rect(13, 24, 6, 7, WOOD) +
    poly([(16, 1), (29, 25), (3, 25)], GREEN, DGREEN, 1.5) + star(16, 3, 4, 1.8, 5, GOLD))
spr("spr_duck_larger", 99, 60, 1, (49, 60), art.duck)
spr("spr_duck_small", 50, 30, 1, (25, 30), art.duck)
spr("spr_zombie_doorway", 172, 257, 6, (32, 225), art.zombie_doorway)
spr("spr_elf", 109, 209, 1, (39, 110), art.elf)
spr("spr_parcel", 62, 49, 2, (30, 7), art.parcel)
spr("spr_parachute", 60, 59, 2, (30, 2), art.parachute)
spr("spr_turkey", 60, 60, 6, (30, 56), art.turkey)
spr("spr_bauble", 32, 36, 1, (16, 18), art.bauble)
spr("spr_speech_bubble", 64, 48, 6, (32, 46), art.speech_bubble)
spr("spr_menu_snowman", 120, 200, 1, (0, 0), art.snowman)
spr("spr_plyr", 96, 224, 1, (48, 112), art.santa_figure)
spr("spr_death", 32, 32, 1, (16, 16), art.marker(DSTEEL, "X"))

# HUD and interface.
spr("spr_crosshair", 64, 64, 6, (31, 31), art.crosshair)
spr("spr_life_bar", 84, 10, 1, (0, 0), lambda *a: rect(0, 0, 84, 10, "#43a047", "#1b5e20", 1, rx=2))
spr("spr_life_bar_shadow", 84, 10, 1, (0, 0), lambda *a: rect(0, 0, 84, 10, BLACK, opacity=0.5))
spr("spr_life_bar_team", 84, 10, 1, (0, 0), lambda *a: rect(0, 0, 84, 10, WHITE, GREY, 1, rx=2))
spr("spr_img_loading", 32, 32, 2, (16, 16), lambda i, n, w, h, ox, oy, a:
    path("M16,3 A13,13 0 0,1 29,16", "none", WHITE, 4) if i == 0 else circle(16, 16, 13, "none", "#616161", 4))
spr("spr_hit_screen", 64, 64, 1, (0, 0), lambda *a: f"<defs>{radial('h', '#ff0000', '#ff0000', 0.0, 0.8)}</defs>" +
    rect(0, 0, 64, 64, "url(#h)"))
spr("spr_arrows", 350, 50, 32, (10, 25), lambda i, n, w, h, ox, oy, a:
    poly([(300, 10), (340, 25), (300, 40), (310, 25)], WHITE, opacity=0.4 + 0.6 * abs(math.sin(math.pi * i / 32))))
spr("spr_circle", 8, 8, 1, (4, 4), lambda *a: circle(4, 4, 3.6, WHITE))
spr("spr_spot", 16, 16, 1, (0, 0), lambda *a: circle(8, 8, 6.5, WHITE, GREY, 1.5), index=125)
# The ammo and mine squares leave their right side clear: the counts are
# drawn there, beside the square. The mine square shows a mine as it lies in
# the map (spr_mine), armed: a steel case on its base, the fuse post and its
# lit lamp.


def mine_icon():
    return (rect(9.5, 25, 27, 16, STEEL, OUT, 2, rx=4) + rect(12.5, 28, 21, 3, "#a7b1bb", rx=1.5) +
            rect(7.5, 39, 31, 5, DSTEEL, OUT, 1.5, rx=1) + rect(19, 13, 8, 13, DSTEEL, OUT, 1.5) +
            circle(23, 13, 4.5, "#ff1744", OUT, 1.5))


spr("spr_ammo_display", 63, 54, 2, (0, 0), lambda i, n, w, h, ox, oy, a:
    rect(2, 2, 42, 50, "#263238", GOLD, 2, rx=8) +
    (rect(16.5, 16, 13, 26, "#c8a24a", OUT, 2, rx=2) + path("M16.5,18 Q23,4 29.5,18 Z", "#b0b7bf", OUT, 2) +
     rect(14.5, 40, 17, 5, "#8a6d2b", OUT, 1.5, rx=1) if i == 0 else mine_icon()))


def empty_parcel_slot():
    """The parcel column's empty place: the weapon panel's own frame, dimmed
    (its dark face half see-through, its edge in the darker gold), the size of
    a parcel, so it reads as a free slot of the same panel on the snow and on
    a dark scene alike."""
    return rect(2, 4, 21, 15, "#263238", rx=3, opacity=0.5) + rect(2.75, 4.75, 19.5, 13.5, "none", DGOLD, 1.5, rx=2.5)


spr("spr_mini_parcels", 25, 20, 6, (0, 0), lambda i, n, w, h, ox, oy, a: empty_parcel_slot() if i == 0 else
    rect(2, 4, 21, 15, ["", "#e3f2fd", "#455a64", GREEN, "#8e24aa", DWOOD][i], OUT, 1.5) + rect(11, 4, 3, 15, GOLD))
spr("spr_clock", 48, 48, 1, (24, 24), lambda *a: circle(24, 24, 21, FUR, OUT, 2.5) + line(24, 24, 24, 10, OUT, 2.5) +
    line(24, 24, 34, 24, OUT, 2) + rect(18, 0, 12, 5, GOLD))
spr("spr_semi", 48, 48, 21, (24, 24), art.semi)
# The score board's rows carry white names and numbers: dark, alternating.
spr("spr_scoreboard_back", 663, 18, 2, (0, 0), lambda i, n, w, h, ox, oy, a:
    rect(0, 0, 663, 18, "#5d1a1a" if i == 0 else "#7a2a22", opacity=0.9), index=166)
spr("spr_holly", 55, 41, 1, (35, 33), art.holly)
spr("spr_buttons", 413, 54, 19, (0, 0), art.menu_labels)
# The text buttons carry red captions (Send, PLAY, RECORD, the message box
# buttons): a cream face keeps them readable.
BUTTON_FACE, BUTTON_FACE_DOWN = "#fff3d6", "#e9d3a6"
spr("spr_button", 13, 33, 4, (0, 0), lambda i, n, w, h, ox, oy, a:
    path("M13,1 h-6 q-6,0 -6,6 v19 q0,6 6,6 h6 Z" if i % 2 == 0 else "M0,1 h6 q6,0 6,6 v19 q0,6 -6,6 h-6 Z",
         BUTTON_FACE if i < 2 else BUTTON_FACE_DOWN, GOLD, 2))
spr("spr_button_mid", 1, 33, 3, (0, 0), lambda i, n, w, h, ox, oy, a:
    rect(0, 0, 1, 2, GOLD) + rect(0, 2, 1, 29, BUTTON_FACE if i < 2 else BUTTON_FACE_DOWN) + rect(0, 31, 1, 2, GOLD))
spr("spr_button_smaller", 9, 23, 4, (0, 0), lambda i, n, w, h, ox, oy, a:
    path("M9,1 h-4 q-4,0 -4,4 v13 q0,4 4,4 h4 Z" if i % 2 == 0 else "M0,1 h4 q4,0 4,4 v13 q0,4 -4,4 h-4 Z",
         BUTTON_FACE if i < 2 else BUTTON_FACE_DOWN, GOLD, 1.5))
spr("spr_button_mid_smaller", 1, 23, 3, (0, 0), lambda i, n, w, h, ox, oy, a:
    rect(0, 0, 1, 1.5, GOLD) + rect(0, 1.5, 1, 20, BUTTON_FACE if i < 2 else BUTTON_FACE_DOWN) + rect(0, 21.5, 1, 1.5, GOLD))
spr("spr_button_back", 124, 66, 1, (0, 0), art.button_face("BACK", 124, 66))
spr("spr_button_text", 124, 66, 1, (0, 0), art.button_face("", 124, 66))
spr("spr_nav", 28, 28, 12, (0, 0), lambda i, n, w, h, ox, oy, a:
    rect(1, 1, 26, 26, [RED, "#e53935", DRED][i % 3], GOLD, 2, rx=6) +
    group(poly([(-6, -7), (7, 0), (-6, 7)], WHITE), 14, 14, [0, 90, 180, 270][i // 3]))
spr("spr_tickbox", 32, 32, 3, (0, 0), lambda i, n, w, h, ox, oy, a:
    [rect(2, 2, 28, 28, FUR, OUT, 2, rx=5), "", path("M7,16 l6,7 l12,-15", "none", GREEN, 4)][i])
spr("spr_tick", 20, 22, 2, (0, 5), lambda i, n, w, h, ox, oy, a:
    path("M3,12 l5,6 l9,-14", "none", GREEN, 3.5) if i == 1 else path("M4,4 l12,14 M16,4 l-12,14", "none", RED, 3.5))
spr("spr_ready", 15, 17, 4, (0, 0), lambda i, n, w, h, ox, oy, a:
    circle(7.5, 8.5, 6.5, ["#9e9e9e", "#43a047", "#fdd835", "#e53935"][i], OUT, 1.5))
spr("spr_slider", 200, 28, 1, (0, 0), lambda *a: rect(4, 10, 192, 8, "#5d4037", OUT, 1.5, rx=4))
spr("spr_knob", 28, 28, 1, (0, 0), lambda *a: circle(14, 14, 12, GOLD, DGOLD, 2) + circle(14, 14, 4, FUR))
# The field frame of the password box, whose typed text is drawn in white.
spr("spr_write_tab", 7, 34, 3, (0, 0), lambda i, n, w, h, ox, oy, a:
    [path("M7,1 h-3 q-3,0 -3,3 v26 q0,3 3,3 h3 Z", "#0b0b14", GOLD, 1.5),
     path("M0,1 h3 q3,0 3,3 v26 q0,3 -3,3 h-3 Z", "#0b0b14", GOLD, 1.5),
     rect(0, 0, 7, 1.5, GOLD) + rect(0, 1.5, 7, 31, "#0b0b14") + rect(0, 32.5, 7, 1.5, GOLD)][i])
spr("spr_triangle", 24, 24, 1, (12, 12), lambda *a: poly([(4, 7), (20, 7), (12, 18)], WHITE, OUT, 1.5))
spr("spr_drag_vertical", 37, 40, 1, (0, 0), lambda *a: rect(2, 2, 33, 36, RED, GOLD, 2, rx=8) +
    line(10, 16, 27, 16, FUR, 2) + line(10, 24, 27, 24, FUR, 2))
spr("spr_candycane", 62, 105, 1, (4, 3), art.candycane)
spr("spr_candy_text", 20, 27, 1, (10, 13), lambda *a: line(10, 2, 10, 25, RED, 4) + line(10, 2, 10, 25, WHITE, 4).replace(
    "/>", ' stroke-dasharray="4 4"/>'))
spr("spr_question", 80, 86, 1, (40, 39), lambda *a: circle(40, 40, 34, RED, GOLD, 3) + text(40, 56, "?", 48, WHITE))
spr("spr_social", 47, 47, 3, (23, 23), lambda i, n, w, h, ox, oy, a:
    circle(23.5, 23.5, 21, ["#1e88e5", "#43a047", "#e53935"][i], WHITE, 2) + text(23.5, 32, "fwy"[i], 24, WHITE))
spr("spr_gift_tag", 477, 219, 1, (0, 0), lambda *a: path("M40,4 h433 v211 h-433 l-36,-105 Z", "#fff3d6", DGOLD, 3) +
    circle(40, 110, 10, "none", DGOLD, 3))
spr("spr_quotes", 48, 48, 2, (24, 24), lambda i, n, w, h, ox, oy, a:
    text(24, 58, "\u201c" if i == 0 else "\u201d", 80, GOLD, family="DejaVu Serif"))
spr("spr_alphabet", 72, 113, 58, (0, 10), art.alphabet)
spr("spr_weather_snow1", 1024, 100, 10, (0, 0), art.snow_band(1))
spr("spr_weather_snow2", 1024, 100, 10, (0, 0), art.snow_band(2))
spr("spr_weather_snow3", 1024, 100, 10, (0, 0), art.snow_band(3))

# Sprites that only mark objects (never drawn by the game) or stand for
# nothing at all.
spr("spr_empty", 4, 4, 1, (0, 0), art.empty, index=92)
spr("spr_empty2", 4, 4, 1, (0, 0), art.empty)
spr("spr_black", 8, 8, 1, (0, 0), lambda *a: rect(0, 0, 8, 8, BLACK))
spr("spr_square", 8, 8, 1, (0, 0), lambda *a: rect(0, 0, 8, 8, WHITE))
spr("spr_follower", 16, 16, 1, (8, 8), art.marker("#546e7a", "F"))
spr("spr_commentary", 16, 16, 1, (8, 8), art.marker("#546e7a", "A"))
spr("spr_radar_icon", 16, 16, 1, (8, 8), art.marker("#546e7a", "R"))
spr("spr_weather", 16, 16, 1, (8, 8), art.marker("#546e7a", "W"))
spr("spr_kill", 15, 15, 1, (7, 7), art.marker("#b71c1c", "K"))
spr("spr_big_tile", 128, 128, 1, (0, 0), art.plain("#90caf9", "#1565c0"))
spr("spr_small_tile", 128, 64, 1, (0, 0), art.plain("#a5d6a7", "#2e7d32"))
spr("spr_angle_tile1", 128, 64, 1, (0, 0), lambda *a: poly([(0, 64), (128, 0), (128, 64)], "#ffcc80", "#e65100"))
spr("spr_angle_tile2", 128, 64, 1, (0, 0), lambda *a: poly([(0, 0), (128, 64), (0, 64)], "#ffcc80", "#e65100"))
# The menu title, the two logo sprites and the jump locators have no names
# the game's code uses; they are ours.
spr("spr_menu_title", 680, 120, 12, (0, 0), lambda i, n, w, h, ox, oy, a:
    text(340, 92, "VELMORANT", 92, WHITE, stroke=RED, sw=6) +
    star(40 + 600 * i / 11, 20, 10, 4, 5, GOLD, DGOLD, 1))
# The logo is a seal: the name round the top of a band between two rings,
# three small stars round its foot, and a star in the middle (drawn black).
spr("spr_logo_ring", 96, 96, 1, (0, 0), lambda *a: circle(48, 48, 44, "none", WHITE, 3) +
    circle(48, 48, 30.5, "none", WHITE, 2) +
    "".join(group(text(0, -33.4, ch, 9.5, WHITE), 48, 48, -72 + 18 * i) for i, ch in enumerate("VELMORANT")) +
    "".join(star(48 + 37 * math.sin(math.radians(d)), 48 - 37 * math.cos(math.radians(d)), 4.2, 1.8, 5, WHITE)
            for d in (144, 180, 216)))
spr("spr_logo_picture", 96, 96, 1, (0, 0), lambda *a: star(48, 49, 24, 10, 5, WHITE))
spr("spr_locator_single", 16, 16, 1, (8, 8), art.marker("#00897b", "1"))
spr("spr_locator_double", 16, 16, 1, (8, 8), art.marker("#5e35b1", "2"))
spr("spr_respawn_marker", 32, 32, 1, (16, 16), art.marker("#1565c0", "R"))
spr("spr_spawn_marker", 32, 32, 1, (16, 16), art.marker("#6a1b9a", "E"))

# -------------------------------------------------------------- backgrounds --
B = {}


def bg(name, w, h, painter, index=None, transparent=False):
    B[name] = dict(w=w, h=h, p=painter, index=index, transparent=transparent)


def debug_tile(kind):
    def p(w, h):
        col = {"block": "#4fc3f7", "slab": "#81c784", "up": "#ffb74d", "down": "#ffb74d"}[kind]
        if kind == "up":
            return poly([(0, h), (w, 0), (w, h)], col, "#e65100", 2)
        if kind == "down":
            return poly([(0, 0), (w, h), (0, h)], col, "#e65100", 2)
        return rect(1, 1, w - 2, h - 2, col, "#01579b", 2) + line(0, 0, w, h, "#01579b", 1) + line(w, 0, 0, h, "#01579b", 1)
    return p


bg("tile_ice1", 128, 128, debug_tile("block"), 42)
bg("tile_angle1", 128, 64, debug_tile("up"), 43, True)
bg("tile_smaller1", 128, 64, debug_tile("slab"), 44)
bg("tile_angle2", 128, 64, debug_tile("down"), 45, True)


def menu_bg(w, h):
    s = f"<defs>{linear('sky', [(0, '#0d1b3d'), (0.6, '#27407a'), (1, '#5c7fc2')])}</defs>"
    s += rect(0, 0, w, h, "url(#sky)")
    rng = random.Random(5)
    for k in range(120):
        s += circle(rng.uniform(0, w), rng.uniform(0, h * 0.8), rng.uniform(0.8, 2.2), WHITE, opacity=rng.uniform(0.3, 0.9))
    s += path(f"M0,{h * 0.78} Q{w * 0.25},{h * 0.7} {w * 0.5},{h * 0.8} T{w},{h * 0.76} V{h} H0 Z", "#e8f4ff")
    s += path(f"M0,{h * 0.88} Q{w * 0.3},{h * 0.82} {w * 0.6},{h * 0.9} T{w},{h * 0.86} V{h} H0 Z", WHITE)
    return s


def backdrop(theme):
    def p(w, h):
        rng = random.Random({"ice": 1, "egypt": 2, "beach": 3}[theme])
        if theme == "ice":
            sky = [(0, "#1a2f5a"), (0.7, "#6c93c9"), (1, "#bcd8f0")]
        elif theme == "egypt":
            sky = [(0, "#2b1b4a"), (0.55, "#c0604a"), (1, "#f0c27a")]
        else:
            sky = [(0, "#3a8fd8"), (0.7, "#9fd4f5"), (1, "#e6f6ff")]
        s = f"<defs>{linear('sky', sky)}</defs>" + rect(0, 0, w, h, "url(#sky)")
        if theme != "beach":
            for k in range(80):
                s += circle(rng.uniform(0, w), rng.uniform(0, h * 0.5), rng.uniform(0.5, 1.5), WHITE,
                            opacity=rng.uniform(0.3, 0.9))
        if theme == "ice":
            for k in range(6):
                x = rng.uniform(-40, w)
                s += poly([(x, h), (x + 70, h * 0.45 + rng.uniform(-20, 20)), (x + 150, h)], "#dbeaf7", "#a9c7e2", 1)
                s += poly([(x + 52, h * 0.55), (x + 70, h * 0.45), (x + 88, h * 0.55)], WHITE)
            s += rect(0, h * 0.85, w, h * 0.15, "#eef6ff")
        elif theme == "egypt":
            s += circle(w * 0.75, h * 0.45, 40, "#ffe082", opacity=0.9)
            for x, sz in ((60, 140), (230, 200), (400, 120)):
                s += poly([(x - sz / 2, h * 0.86), (x, h * 0.86 - sz * 0.7), (x + sz / 2, h * 0.86)], "#d9a75b", "#a87a36", 1)
                s += poly([(x, h * 0.86 - sz * 0.7), (x + sz / 2, h * 0.86), (x + sz * 0.1, h * 0.86)], "#b98a45")
            s += rect(0, h * 0.86, w, h * 0.14, "#e2b66e")
        else:
            s += circle(w * 0.2, h * 0.25, 36, "#fff59d")
            for k in range(4):
                cx, cy = rng.uniform(0, w), rng.uniform(20, h * 0.4)
                s += ellipse(cx, cy, 50, 16, WHITE, opacity=0.85) + ellipse(cx + 26, cy - 8, 30, 14, WHITE, opacity=0.85)
            s += rect(0, h * 0.62, w, h * 0.2, "#1f77b4") + rect(0, h * 0.62, w, 4, "#bde3ff")
            s += path(f"M0,{h * 0.82} Q{w / 2},{h * 0.76} {w},{h * 0.82} V{h} H0 Z", SAND)
        return s
    return p


def tileset(theme):
    """The visible ground of a map: 32-px cells in row 0 (surface left, middle,
    right, single; fill; fill variant; two hanging pieces for the cell under
    a ledge), the two 128 x 64 ramps below them, and whole-tile fills for
    buried blocks and slabs below those."""
    top, fill, dark, edge = {
        "ice": (WHITE, "#7fb2d9", "#5b8fb9", ICESH),
        "desert": ("#f3d9a0", "#d4a35a", "#b5843f", "#a8752f"),
        "beach": ("#f6e3a8", "#e1c27a", "#c9a75c", "#b08b47"),
    }[theme]

    def cell(x, kind):
        s = rect(x, 0, 32, 32, fill)
        rng = random.Random(x + len(theme))
        surface = kind in ("left", "mid", "right", "single")
        for k in range(3):
            s += circle(x + rng.uniform(4, 28), rng.uniform(18 if surface else 6, 28), rng.uniform(1.5, 2.5), dark,
                        opacity=0.45)
        if surface:
            s += rect(x, 0, 32, 10, top) + path(f"M{x},10 q8,6 16,0 q8,6 16,0 v-2 h-32 Z", top)
            if theme == "ice":
                s += rect(x + 4, 2, 10, 2, "#ffffff", opacity=0.8)
        if kind in ("left", "single"):
            s += rect(x, 0, 3, 32, edge)
        if kind in ("right", "single"):
            s += rect(x + 29, 0, 3, 32, edge)
        if kind == "fill2":
            s += path(f"M{x + 4},{20} q6,-4 12,0 t12,0", "none", dark, 2, opacity=0.35)
        return s

    def hanging(x, variant):
        # Drawn in the free cell under a ledge: icicles, sandstone drips or
        # seaweed, by theme.
        rng = random.Random(variant * 31 + len(theme))
        s = rect(x, 0, 32, 3, dark, opacity=0.6)
        for k in range(3 if variant == 0 else 2):
            cx = x + 5 + k * (11 if variant == 0 else 16) + rng.uniform(0, 4)
            length = rng.uniform(10, 24)
            if theme == "ice":
                s += poly([(cx - 4, 0), (cx + 4, 0), (cx, length)], "#e8f6ff", ICESH, 1)
            elif theme == "desert":
                s += poly([(cx - 5, 0), (cx + 5, 0), (cx, length * 0.5)], fill, dark, 1)
            else:
                s += path(f"M{f(cx)},0 q4,{f(length / 3)} -2,{f(length / 1.6)} q-3,{f(length / 4)} 1,{f(length / 2.5)}",
                          "none", "#3f8f4a", 2.5)
        return s

    def p(w, h):
        s = ""
        for k, kind in enumerate(("left", "mid", "right", "single", "fill", "fill2")):
            s += cell(32 * k, kind)
        s += hanging(192, 0) + hanging(224, 1)
        # Whole-tile fills for buried blocks (128 x 128 at (0, 96)) and slabs
        # (128 x 64 at (128, 96)): one piece instead of 16 or 8 cells.
        for y in range(4):
            for x in range(4):
                s += group(cell(0, "fill2" if (x * 7 + y * 3) % 5 == 0 else "fill"), 32 * x, 96 + 32 * y)
        for y in range(2):
            for x in range(4):
                s += group(cell(0, "fill2" if (x * 5 + y) % 4 == 0 else "fill"), 128 + 32 * x, 96 + 32 * y)
        for k, up in ((0, True), (1, False)):
            x0 = 128 * k
            tri = [(x0, 96), (x0 + 128, 32), (x0 + 128, 96)] if up else [(x0, 32), (x0 + 128, 96), (x0, 96)]
            s += poly(tri, fill)
            rng = random.Random(k + 7)
            for n in range(10):
                px, py = rng.uniform(x0 + 8, x0 + 120), rng.uniform(48, 92)
                if (py > 96 - (px - x0) / 2 + 6) if up else (py > 32 + (px - x0) / 2 + 6):
                    s += circle(px, py, rng.uniform(1.5, 3), dark, opacity=0.5)
            a, b = (tri[0], tri[1]) if up else (tri[0], tri[1])
            s += line(a[0], a[1], b[0], b[1], top, 10, cap="butt")
        return s
    return p


bg("tiles_ice", 256, 224, tileset("ice"), transparent=True)
bg("tiles_desert", 256, 224, tileset("desert"), transparent=True)
bg("tiles_beach", 256, 224, tileset("beach"), transparent=True)
bg("backdrop3", 640, 400, backdrop("ice"))
bg("bg_egypt1", 640, 400, backdrop("egypt"))
bg("backdrop_beach1", 640, 400, backdrop("beach"))
bg("bg_menu", 1024, 650, menu_bg)
bg("bg_lobby", 1024, 650, lambda w, h: menu_bg(w, h) + lobby_panels(w, h) + holly(0, 1, 55, 41, 0, 0, False))
bg("bg_loader_name", 1024, 650, lambda w, h: menu_bg(w, h) + text(512, 300, "VELMORANT", 96, WHITE, stroke=RED, sw=6) +
   text(512, 360, "loading", 28, FUR))
bg("bg_rating", 401, 401, lambda w, h: rect(4, 4, 393, 393, WHITE, BLACK, 6, rx=24) + text(200, 250, "ALL", 120, BLACK) +
   text(200, 340, "AGES", 60, BLACK))
bg("bg_menu_box", 480, 382, lambda w, h: panel(w, h) + rect(20, 20, 440, 290, "#fff8e1", DGOLD, 2, rx=8) +
   holly(0, 1, 55, 41, 0, 0, False))
bg("bg_menu_box_button", 124, 66, lambda w, h: button_face("", w, h)(0, 1, w, h, 0, 0, False))
bg("bg_button_make", 219, 99, lambda w, h: button_face("MAKE IT", w, h, 30)(0, 1, w, h, 0, 0, False))
bg("bg_button_remake", 219, 99, lambda w, h: button_face("REMAKE IT", w, h, 28)(0, 1, w, h, 0, 0, False))
# A row is drawn at x 75 of the room: its plate starts with the list (76) and
# ends at 909, short of the scroll bar's lane (913), so the knob never covers it.
ROW_PLATE = (1, 833)
bg("bg_backboard", 913, 48, lambda w, h: rect(ROW_PLATE[0], 2, ROW_PLATE[1], h - 4, "#000000", rx=6, opacity=0.35))
bg("bg_serverlist_highlight", 913, 48, lambda w, h: rect(ROW_PLATE[0], 2, ROW_PLATE[1], h - 4, GOLD, rx=6,
                                                         opacity=0.5))
# The browser draws the panel at (6, 82), under the direct-join fields of
# its top row (the password field reaches 94), but nothing stands between
# them and the list's column header but the direct-join tab's notice: the
# panel's frame starts 14 pixels above the list (room y 198), and the
# notice stands on the sky above it.
SERVERLIST_TOP = 114
# The list (room x 76 to 954) runs down to the bottom cover (room y 584), where
# the rows' window ends, and holds the scroll bar's lane: the knob's column
# (room x 913, 37 wide) from the top of its travel (room y 258). The panel
# reaches down past the Back button below the list (room y 575 to 641, at its
# bottom left), so the button stands on the panel, clear of its frame.
bg("bg_serverlist", 1012, 566, lambda w, h: rect(2, 2 + SERVERLIST_TOP, w - 4, h - 4 - SERVERLIST_TOP, "#5d1a1a", GOLD,
                                                 3, rx=10) + rect(70, 130, 878, 372, "#000000", opacity=0.3) +
   rect(907, 176, 37, 326, "#000000", rx=8, opacity=0.35))
# The cover over the rows scrolled above the list also names the columns
# (the rows' texts start at x 85, 331, 545, 746 and 848 of the room).
bg("bg_serverlist_cover_top", 970, 34, lambda w, h: rect(0, 0, w, h, "#5d1a1a") + "".join(
   text(x - 27, 24, t, 15, GOLD, anchor="start") for x, t in
   ((85, "SERVER"), (331, "MAP"), (545, "GAME TYPE"), (746, "PLAYERS"), (848, "PING"))))
bg("bg_serverlist_cover_bottom", 970, 34, lambda w, h: rect(0, 0, w, h, "#5d1a1a"))
# The set-up form draws its panel after its widgets (they are one depth
# deeper): the panel is a frame with a clear middle, so the widgets show.
bg("bg_server_setup", 974, 570, lambda w, h: frame_panel(w, h, title="GAME SET-UP") + holly(0, 1, 55, 41, 0, 0, False))
bg("bg_seq", 600, 500, lambda w, h: panel(w, h, "#5d1a1a"))
bg("bg_scoreboard", 710, 73, lambda w, h: panel(w, h, "#7a1f1f") + rect(45, 34, 605, 24, "#fff8e1", rx=4) +
   "".join(text(x, 52, t, 14, OUT, anchor="start") for x, t in
           ((52, "PLAYER"), (330, "WINS"), (400, "KILLS"), (470, "DEATHS"), (545, "TIME"), (605, "PING"))), 79)
bg("bg_scoreboard_no_wins", 710, 73, lambda w, h: panel(w, h, "#7a1f1f") + rect(45, 34, 605, 24, "#fff8e1", rx=4) +
   "".join(text(x, 52, t, 14, OUT, anchor="start") for x, t in
           ((52, "PLAYER"), (400, "KILLS"), (470, "DEATHS"), (545, "TIME"), (605, "PING"))), 80)
bg("bg_white", 64, 64, lambda w, h: rect(0, 0, w, h, WHITE), 81)
bg("bg_wooden_plaque", 300, 80, lambda w, h: rect(3, 3, w - 6, h - 6, WOOD, DWOOD, 4, rx=14) +
   rect(14, 14, w - 28, h - 28, "none", "#a9773f", 2, rx=8), 82)
bg("bg_avatar_default", 64, 64, lambda w, h: rect(0, 0, 64, 64, "#455a64") +
   group(head(0, 1, 53, 70, 26, 60, False), 6, -2), 105)
bg("bg_dull", 8, 8, lambda w, h: rect(0, 0, 8, 8, "#000000"))
bg("bg_glow", 128, 128, lambda w, h: f"<defs>{radial('g', '#ffcc80', '#ff9800', 0.8, 0)}</defs>" +
   circle(64, 64, 64, "url(#g)"), transparent=True)
bg("bg_ice_info", 161, 377, lambda w, h: rect(2, 2, w - 4, h - 4, ICE, ICESH, 3, rx=10))
bg("bg_image_shadow", 80, 80, lambda w, h: rect(4, 4, 72, 72, "#000000", rx=6, opacity=0.5), transparent=True)
bg("bg_line_fade", 300, 2, lambda w, h: f"<defs>{linear('l', [(0, '#ffffff00'), (0.5, '#ffffff'), (1, '#ffffff00')], False)}</defs>" +
   rect(0, 0, w, h, "url(#l)"), transparent=True)
bg("bg_pool", 665, 128, lambda w, h: rect(0, 0, w, h, "#1976d2"))
bg("bg_rain", 12, 183, lambda w, h: line(6, 2, 6, 180, "#b3e5fc", 2, 0.7), transparent=True)
bg("bg_prev_map1", 200, 125, lambda w, h: backdrop("ice")(w, h) + rect(0, 0, w, h, "none", GOLD, 4))
bg("bg_prev_map2", 200, 125, lambda w, h: backdrop("egypt")(w, h) + rect(0, 0, w, h, "none", GOLD, 4))
bg("bg_prev_map3", 200, 125, lambda w, h: backdrop("beach")(w, h) + rect(0, 0, w, h, "none", GOLD, 4))

# -------------------------------------------------------------------- fonts --
LIB = "/usr/share/fonts/truetype/liberation2/"
DJV = "/usr/share/fonts/truetype/dejavu/"
FACE = {
    ("Courier New", False): (LIB + "LiberationMono-Regular.ttf", "Liberation Mono"),
    ("Arial", False): (LIB + "LiberationSans-Regular.ttf", "Liberation Sans"),
    ("Arial", True): (LIB + "LiberationSans-Bold.ttf", "Liberation Sans"),
    ("ArialI", False): (LIB + "LiberationSans-Italic.ttf", "Liberation Sans"),
    ("Display", False): (DJV + "DejaVuSansCondensed-Bold.ttf", "DejaVu Sans Condensed"),
    ("Display", True): (DJV + "DejaVuSans-Bold.ttf", "DejaVu Sans"),
}
# name: (pinned index, face, size, bold, italic)
F = {
    "fnt_console": (0, "Courier New", 9, False, False),
    "fnt_console_input": (1, "Courier New", 11, False, False),
    "fnt_menu_selection": (2, "Display", 16, False, False),
    "fnt_menu_subtext": (4, "Arial", 14, False, False),
    "fnt_player_list_bold": (6, "Arial", 10, True, False),
    "fnt_lobby_title": (8, "Display", 15, True, False),
    "fnt_description_large": (13, "Arial", 16, False, False),
    "fnt_description_bold": (14, "Arial", 13, True, False),
    "fnt_name_tag": (18, "Arial", 10, True, False),
    "fnt_screen_text": (19, "Arial", 12, True, False),
    "fnt_weapon": (24, "Display", 14, False, False),
    "fnt_powerup": (25, "Display", 20, True, False),
    "fnt_player_info": (26, "Arial", 10, False, False),
    "fnt_possession": (29, "Display", 18, True, False),
    "fnt_respawn": (30, "Display", 24, True, False),
    "fnt_possession_mask": (31, "Display", 18, True, False),
    "fnt_score": (32, "Display", 16, True, False),
    "fnt_dimbo_serverlist": (38, "Display", 13, False, False),
    "fnt_ammo": (None, "Display", 18, True, False),
    "fnt_bomb_countdown": (None, "Display", 14, True, False),
    "fnt_button_smaller": (None, "Arial", 11, True, False),
    "fnt_countdown": (None, "Display", 60, True, False),
    "fnt_description_med": (None, "Arial", 11, False, False),
    "fnt_description_small_not_bold": (None, "Arial", 10, False, False),
    "fnt_description_smaller": (None, "Arial", 10, True, False),
    "fnt_description_text": (None, "Arial", 13, False, False),
    "fnt_dimbo_buttons": (None, "Display", 24, True, False),
    "fnt_dimbo_menu_box_description": (None, "Display", 14, False, False),
    "fnt_dimbo_menu_box_tab": (None, "Display", 16, True, False),
    "fnt_dimbo_menu_box_title": (None, "Display", 18, True, False),
    "fnt_dimbo_signpost": (None, "Display", 14, False, False),
    "fnt_dimbo_small": (None, "Display", 12, False, False),
    "fnt_download": (None, "Arial", 11, False, False),
    "fnt_end_of_match": (None, "Display", 28, True, False),
    "fnt_game_state": (None, "Display", 20, True, False),
    # The chat lines are drawn in fnt_description_med and spaced by the height of
    # "L" in this font less one pixel: the same face keeps them a line apart.
    "fnt_lobby_chat_display": (None, "Arial", 11, False, False),
    "fnt_lobby_input": (None, "Arial", 12, False, False),
    "fnt_menu_input": (None, "Arial", 32, False, False),
    "fnt_menu_option": (None, "Display", 16, False, False),
    "fnt_player_list": (None, "ArialI", 10, False, True),
    "fnt_screen_type": (None, "Arial", 12, False, False),
}

# ------------------------------------------------------------------ objects --
PERSISTENT = {"obj_create_game", "obj_console"}
PARENTS = {"obj_head": "obj_character_parent", "obj_body": "obj_character_parent",
           "obj_head_bk": "obj_character_parent"}
SPRITE_OVERRIDE = {"obj_mines": "spr_mine", "obj_respawn_point": "spr_respawn_marker",
                   "obj_zombie_spawn_point": "spr_spawn_marker", "obj_single_left": "spr_locator_single",
                   "obj_single_right": "spr_locator_single", "obj_double_left": "spr_locator_double",
                   "obj_double_right": "spr_locator_double"}
INVISIBLE = {"obj_respawn_point", "obj_zombie_spawn_point", "obj_single_left", "obj_single_right",
             "obj_double_left", "obj_double_right", "obj_zombie_doorway"}
GROUND = dict(density=0.0, friction=0.02, angular_damping=2.0, restitution=0.0, group=0, awake=True)
LIMB = dict(density=0.1, angular_damping=3.0, restitution=0.0, group=0, awake=True)


def box(l, t, r, b):
    return [[l, t], [r, t], [r, b], [l, b]]


PHYSICS = {
    "obj_big_tile": dict(shape="box", points=box(0, 0, 128, 128), **GROUND),
    "obj_small_tile": dict(shape="box", points=box(0, 0, 128, 64), **GROUND),
    "obj_angle_tile1": dict(shape="polygon", points=[[0, 64], [128, 0], [128, 64]], **GROUND),
    "obj_angle_tile2": dict(shape="polygon", points=[[0, 0], [128, 64], [0, 64]], **GROUND),
    "obj_arm1": dict(shape="box", points=box(-5, -3, 11, 33), friction=1.0, **LIMB),
    "obj_arm1b": dict(shape="box", points=box(-5, -3, 11, 33), friction=1.0, **LIMB),
    "obj_arm2": dict(shape="box", points=box(-5, 0, 11, 44), friction=1.0, **LIMB),
    "obj_arm2b": dict(shape="box", points=box(-5, -4, 11, 44), friction=1.0, **LIMB),
    "obj_legs1": dict(shape="box", points=box(-16, -4, 6, 42), friction=0.0, **LIMB),
    "obj_legs1b": dict(shape="box", points=box(-13, -7, 11, 41), friction=0.0, **LIMB),
    "obj_legs2": dict(shape="box", points=box(-17, -10, 18, 34), friction=0.0, **LIMB),
    "obj_legs3": dict(shape="box", points=box(-16, -10, 21, 34), friction=0.0, **LIMB),
    "obj_hat": dict(shape="box", points=box(-34, -7, 14, 73), density=0.1, friction=0.0, angular_damping=4.0,
                    restitution=0.0, group=0, awake=True),
    "obj_head": dict(shape="box", points=box(-22, -56, 18, 4), density=0.3, friction=0.2, angular_damping=1.0,
                     restitution=0.0, linear_damping=0.0, group=0, awake=True),
    "obj_head_bk": dict(shape="box", points=box(-26, -35, 26, 35), density=0.3, friction=0.2, angular_damping=1.0,
                        restitution=0.0, group=0, awake=True),
    "obj_body": dict(shape="polygon", points=[[-10, -61], [18, -61], [34, -1], [10, 7], [-14, 3], [-14, -33]],
                     density=0.8, friction=0.2, angular_damping=1.0, restitution=0.0, group=0, awake=False),
    "obj_body_bk": dict(shape="polygon", points=[[-28, -37], [28, -37], [28, 37]], density=0.8, friction=0.2,
                        angular_damping=1.0, restitution=0.0, group=0, awake=True),
    "obj_beachball": dict(shape="circle", points=[[0, 0], [48, 48]], density=0.005, restitution=0.5, group=0,
                          linear_damping=0.6, angular_damping=0.5, friction=0.8, awake=True),
    "obj_beachball2": dict(shape="circle", points=[[0, 0], [48, 48]], density=0.005, restitution=0.4, group=0,
                           linear_damping=0.6, angular_damping=0.5, friction=0.8, awake=True),
}
NO_MASK = set()

# -------------------------------------------------------------------- rooms --
VIEW = {"x": 0, "y": 0, "width": 1024, "height": 650, "port_width": 1024, "port_height": 650,
        "hborder": 32, "vborder": 32, "hspeed": -1, "vspeed": -1}
WORLD = {"gravity": [0, 160], "pixels_to_metres": 0.1}
ROOM_ORDER = ["room_init", "room_init_after_game", "map_icebox1", "map_egypt1", "room_returned_to_lobby",
              "map_beach1", "map_test"]
MARKERS = {"R": {"object": "obj_respawn_point", "offset": [16, 16]},
           "T": {"object": "obj_torch", "offset": [0, -11]},
           "D": {"object": "obj_zombie_doorway", "offset": [16, 0]},
           "s": {"object": "obj_single_right", "offset": [16, 16]},
           "S": {"object": "obj_single_left", "offset": [16, 16]},
           "d": {"object": "obj_double_right", "offset": [16, 16]},
           "J": {"object": "obj_double_left", "offset": [16, 16]}}


def front_room(obj):
    return {"caption": "", "width": 1024, "height": 768, "speed": 30, "colour": "#000000", "views_enabled": True,
            "views": [VIEW], "instances": [{"object": obj, "x": 0, "y": 0}]}


def map_room(name, w, h, tileset, backdrop, instances, physics=True):
    room = {"caption": "", "width": w, "height": h, "speed": 30, "colour": "#000000", "views_enabled": True,
            "views": [VIEW], "instances": instances,
            # The level controller draws the backdrop with parallax; the slot
            # only records which one belongs to the map (hidden, never drawn
            # by the room itself).
            "backgrounds": [{"background": backdrop, "visible": False}],
            "map": {"grid": f"../maps/{name}.txt", "collision_depth": -15,
                    "tiles": {"block": "tile_ice1", "slab": "tile_smaller1", "ramp_up": "tile_angle1",
                              "ramp_down": "tile_angle2"},
                    "visible": {"background": tileset, "depth": 10},
                    "markers": MARKERS,
                    "check": {"spawn": "obj_respawn_point"}}}
    if physics:
        room["physics"] = WORLD
    return room


def inst(obj, x, y):
    return {"object": obj, "x": x, "y": y}


ROOMS = {
    "room_init": front_room("obj_first"),
    "room_init_after_game": front_room("obj_init"),
    "room_returned_to_lobby": front_room("obj_lobby"),
    "map_test": map_room("map_test", 2024, 2000, "tiles_ice", "backdrop3", [
        inst("obj_init_level", 0, 0), inst("obj_mince_pie", 1056, 832), inst("obj_flag", 416, 640),
        inst("obj_flag", 1664, 1824), inst("obj_zombie_spawn_point", 416, 448)], physics=False),
    "map_icebox1": map_room("map_icebox1", 4000, 2242, "tiles_ice", "backdrop3", [
        inst("obj_init_level", 0, 0), inst("obj_mince_pie", 2016, 640), inst("obj_flag", 768, 1856),
        inst("obj_flag", 3264, 1056), inst("obj_signpost", 2256, 1632)]),
    "map_egypt1": map_room("map_egypt1", 4256, 2242, "tiles_desert", "bg_egypt1", [
        inst("obj_init_level", 0, 0), inst("obj_mince_pie", 2112, 608), inst("obj_flag", 1984, 1864),
        inst("obj_flag", 2224, 1864), inst("obj_signpost", 2016, 1152), inst("obj_statue", 904, 600),
        inst("obj_statue", 3208, 600)]),
    "map_beach1": map_room("map_beach1", 3968, 1536, "tiles_beach", "backdrop_beach1", [
        inst("obj_beachball", 1984, 224), inst("obj_sandcastle", 224, 1202), inst("obj_sandcastle", 3648, 1202),
        inst("obj_init_level", 0, 0), inst("obj_signpost", 1112, 1152), inst("obj_signpost", 2656, 1152)]),
}


# ------------------------------------------------------------------- writing --
def to_json(v, indent=""):
    """JSON with short lists and flat records on one line."""
    one = json.dumps(v)
    if len(one) + len(indent) <= 110 or not isinstance(v, (list, dict)):
        return one
    inner = indent + " "
    if isinstance(v, list):
        return "[\n" + ",\n".join(inner + to_json(x, inner) for x in v) + "\n" + indent + "]"
    return "{\n" + ",\n".join(f"{inner}{json.dumps(k)}: {to_json(x, inner)}" for k, x in v.items()) + "\n" + indent + "}"


def dump(path, obj):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        fh.write(to_json(obj) + "\n")


def write_svg(path, text_):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        fh.write(text_)


def main():
    for sub in ("sprites", "backgrounds", "fonts", "objects", "rooms", "art"):
        shutil.rmtree(os.path.join(ROOT, sub), ignore_errors=True)
    manifest = []
    for name, s in sorted(S.items()):
        frames = []
        for i in range(s["n"]):
            rel = f"art/sprites/{name}.svg" if s["n"] == 1 else f"art/sprites/{name}/{i:02d}.svg"
            body_ = s["p"](i, s["n"], s["w"], s["h"], s["o"][0], s["o"][1], False)
            write_svg(os.path.join(ROOT, rel), svg(s["w"], s["h"], body_))
            frames.append("../" + rel)
        rec = {}
        if s["index"] is not None:
            rec["index"] = s["index"]
        rec.update({"frames": frames, "origin": list(s["o"])})
        rec.update(s["extra"])
        rec.setdefault("bbox", "full")
        rec.setdefault("mask", "rectangle")
        dump(os.path.join(ROOT, "sprites", name + ".json"), rec)
        manifest.append(("sprite", s["index"], name))
    for name, b in sorted(B.items()):
        rel = f"art/backgrounds/{name}.svg"
        write_svg(os.path.join(ROOT, rel), svg(b["w"], b["h"], b["p"](b["w"], b["h"])))
        rec = {}
        if b["index"] is not None:
            rec["index"] = b["index"]
        rec.update({"image": "../" + rel, "transparent": b["transparent"]})
        dump(os.path.join(ROOT, "backgrounds", name + ".json"), rec)
        manifest.append(("background", b["index"], name))
    for name, (index, face, size, bold, italic) in sorted(F.items()):
        file_, family = FACE[(face, bold)]
        rec = {}
        if index is not None:
            rec["index"] = index
        typeface = {"Courier New": "Courier New", "Arial": "Arial", "ArialI": "Arial"}.get(face, family)
        rec.update({"file": file_, "typeface": typeface, "size": size, "bold": bold, "italic": italic,
                    "first": 32, "last": 127, "extra": [163, 9608], "charset": 1, "antialias": 2})
        dump(os.path.join(ROOT, "fonts", name + ".json"), rec)
        manifest.append(("font", index, name))
    names = {o[1] for o in OBJECTS}
    for index, name, sprite, depth, visible, persistent in OBJECTS:
        rec = {}
        if index is not None:
            rec["index"] = index
        sprite = SPRITE_OVERRIDE.get(name, sprite)
        if sprite is not None:
            rec["sprite"] = sprite
        if name in PARENTS:
            rec["parent"] = PARENTS[name]
        rec["depth"] = depth
        rec["visible"] = visible and name not in INVISIBLE
        rec["persistent"] = persistent or name in PERSISTENT
        if name in PHYSICS:
            rec["physics"] = PHYSICS[name]
        dump(os.path.join(ROOT, "objects", name + ".json"), rec)
        manifest.append(("object", index, name))
    assert len(names) == len(OBJECTS)
    for k, name in enumerate(ROOM_ORDER):
        rec = {"index": k}
        rec.update(ROOMS[name])
        dump(os.path.join(ROOT, "rooms", name + ".json"), rec)
        manifest.append(("room", k if name in ("room_init", "room_init_after_game", "room_returned_to_lobby") else None,
                         name))
    # manifest.txt is kept by hand: the names and pins the game's code relies
    # on. The tree written here must hold every one of them.
    written = {(kind, name): index for kind, index, name in manifest}
    missing = []
    with open(os.path.join(ROOT, "manifest.txt")) as fh:
        for line in fh:
            if not line.strip() or line.startswith("#"):
                continue
            kind, index, name = line.split()
            if (kind, name) not in written:
                missing.append(f"{kind} {name} is not written")
            elif index != "-" and written[(kind, name)] != int(index):
                missing.append(f"{kind} {name} is pinned at {index}, written at {written[(kind, name)]}")
    if missing:
        sys.exit("make_tree: manifest.txt disagrees with the tree:\n  " + "\n  ".join(missing))
    print(f"{len(S)} sprites, {len(B)} backgrounds, {len(F)} fonts, {len(OBJECTS)} objects, {len(ROOMS)} rooms")


if __name__ == "__main__":
    main()
