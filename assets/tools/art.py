"""Painters for every sprite and background of the game.

Each painter takes (frame, frames, w, h, ox, oy, alpha) and returns the SVG
body of one frame. `alpha` asks for the player-colour layer of a rig part: the
same geometry, only the costume parts that take the player's colour, painted
white and grey so that the tint carries the colour.
"""
import math
import random

from svg import *  # noqa: F401,F403

# ---------------------------------------------------------------- the rig --


def _coat(a):
    return (WHITE, GREY) if a else (RED, DRED)


def body(i, n, w, h, ox, oy, a, bones=False):
    # Waist at the origin, neck 60 px above it; the belly bulges forward (+x).
    P = lambda x, y: (ox + x, oy + y)
    outline = [P(-10, -61), P(18, -61), P(30, -30), P(34, -1), P(10, 7), P(-14, 3), P(-14, -33)]
    if bones:
        s = poly(outline, "#2a2a2a", OUT, 2, opacity=0.0)
        s += line(*P(2, -58), *P(2, 2), FUR, 5)
        for k in range(5):
            y = -52 + k * 10
            s += path(f"M{f(ox + 2)},{f(oy + y)} q14,4 22,12", "none", FUR, 3)
            s += path(f"M{f(ox + 2)},{f(oy + y)} q-10,4 -14,10", "none", FUR, 3)
        s += ellipse(*P(4, 2), 16, 6, FUR, OUT, 1.5)
        return s
    c, d = _coat(a)
    s = poly(outline, c, None if a else OUT, 2)
    s += poly([P(-12, -10), P(32, -10), P(34, -1), P(10, 7), P(-14, 3)], d if a else DRED, None)
    if not a:
        s += rect(*P(-14, -22), 48, 8, BLACK)
        s += rect(*P(8, -23), 10, 10, "none", GOLD, 2.5, rx=1)
        s += line(*P(12, -58), *P(22, -26), FUR, 6)
        s += ellipse(*P(10, 4), 22, 5, FUR, FURSH, 1.5)
        s += circle(*P(18, -46), 2.5, FUR)
        s += circle(*P(21, -36), 2.5, FUR)
    else:
        s = poly(outline, WHITE, None) + poly([P(-12, -10), P(32, -10), P(34, -1), P(10, 7), P(-14, 3)], GREY, None)
        s += rect(*P(-14, -22), 48, 8, "#000000", opacity=0.0)
    return s


def head(i, n, w, h, ox, oy, a, bones=False):
    # Neck at the origin; the face looks right; frames: intact, cracking, flying.
    P = lambda x, y: (ox + x, oy + y)
    if bones:
        s = ellipse(*P(0, -32), 22, 26, FUR, OUT, 2)
        s += ellipse(*P(8, -34), 6, 7, BLACK) + ellipse(*P(-6, -34), 5, 6, BLACK)
        s += poly([P(2, -22), P(6, -16), P(-1, -16)], BLACK)
        s += rect(*P(-8, -10), 20, 8, FUR, OUT, 1.5)
        for k in range(4):
            s += line(*P(-4 + k * 5, -10), *P(-4 + k * 5, -2), OUT, 1)
        return s
    if a:
        s = path(f"M{f(ox - 24)},{f(oy - 40)} Q{f(ox - 8)},{f(oy - 64)} {f(ox + 20)},{f(oy - 50)} L{f(ox + 22)},{f(oy - 42)} Z",
                 WHITE)
        return s
    s = ellipse(*P(0, -30), 21, 24, SKIN, OUT, 2)
    s += path(f"M{f(ox - 20)},{f(oy - 28)} Q{f(ox - 6)},{f(oy + 8)} {f(ox + 20)},{f(oy - 22)} "
              f"Q{f(ox + 16)},{f(oy - 2)} {f(ox)},{f(oy + 6)} Q{f(ox - 18)},{f(oy)} {f(ox - 20)},{f(oy - 28)} Z",
              FUR, FURSH, 1.5)
    s += ellipse(*P(12, -30), 5, 4, "#e8928a")
    s += circle(*P(9, -38), 2.6, BLACK)
    s += path(f"M{f(ox + 2)},{f(oy - 24)} q8,5 16,0", "none", FUR, 4)
    s += path(f"M{f(ox - 24)},{f(oy - 40)} Q{f(ox - 8)},{f(oy - 64)} {f(ox + 20)},{f(oy - 50)} L{f(ox + 22)},{f(oy - 42)} Z",
              RED, OUT, 2)
    s += rect(*P(-25, -45), 49, 8, FUR, FURSH, 1.5, rx=4)
    if i == 1:
        s += path(f"M{f(ox - 4)},{f(oy - 52)} l5,8 l-4,6 l6,9", "none", OUT, 2)
    if i == 2:
        s += ellipse(*P(4, -26), 6, 5, BLACK)
    return s


def hat(i, n, w, h, ox, oy, a, bones=False):
    # The cap, drawn over the head: the hat point (origin) sits at the front
    # of the crown, the fur brim across the forehead just below it, and the
    # tail droops down the back of the head to the bobble.
    P = lambda x, y: (ox + x, oy + y)
    if bones:
        return path(f"M{f(ox - 4)},{f(oy - 2)} Q{f(ox - 30)},{f(oy + 2)} {f(ox - 28)},{f(oy + 36)}", "none", FUR, 3) + \
            circle(*P(-26, 42), 7, GREY, OUT, 1.5)
    c = WHITE if a else RED
    stroke = None if a else OUT
    tail = (f"M{f(ox - 4)},{f(oy - 6)} Q{f(ox - 36)},{f(oy - 4)} {f(ox - 30)},{f(oy + 36)} "
            f"L{f(ox - 21)},{f(oy + 34)} Q{f(ox - 24)},{f(oy + 8)} {f(ox - 6)},{f(oy + 2)} Z")
    s = path(tail, c, stroke, 2)
    s += path(f"M{f(ox - 31)},{f(oy + 2)} Q{f(ox - 14)},{f(oy - 9)} {f(ox + 6)},{f(oy + 1)} Z", c, stroke, 2)
    if not a:
        s += rect(*P(-33, 0), 42, 9, FUR, FURSH, 1.5, rx=4.5)
        s += circle(*P(-26, 42), 8, FUR, FURSH, 1.5)
    return s


def legs(i, n, w, h, ox, oy, a, bones=False):
    # Hip at the origin, soles 88 px below. Frame 0 stands; 1-4 start the run,
    # 5-14 loop it.
    if i == 0:
        sw = 8.0  # standing with the feet a little apart
    elif i <= 4:
        sw = 0.25 * i * 26
    else:
        sw = 26 * math.sin(2 * math.pi * (i - 5) / 10 + math.pi / 2)
    s = ""
    for side, ang in ((-1, -sw), (1, sw)):
        hipx, hipy = ox + side * 6, oy + 6
        kx, ky = polar(hipx, hipy, 42, 90 + ang)
        bend = max(0.0, -ang) * 0.6
        fx, fy = polar(kx, ky, 40, 90 + ang + bend)
        fy = min(fy, oy + 80)
        col = WHITE if a else RED
        if bones:
            s += line(hipx, hipy, kx, ky, FUR, 5) + line(kx, ky, fx, fy, FUR, 5)
            s += circle(kx, ky, 4, FUR, OUT, 1)
            s += ellipse(fx + 6, fy + 4, 9, 4, FUR, OUT, 1)
            continue
        s += line(hipx, hipy, kx, ky, OUT if not a else col, 15)
        s += line(hipx, hipy, kx, ky, col, 11)
        s += line(kx, ky, fx, fy, OUT if not a else col, 15)
        s += line(kx, ky, fx, fy, col, 11)
        if not a:
            s += rect(fx - 8, fy - 6, 18, 6, FUR, FURSH, 1, rx=2)
            s += path(f"M{f(fx - 9)},{f(fy)} h18 q8,0 8,8 h-26 Z", BLACK, OUT, 1)
    return s


def arm_top(i, n, w, h, ox, oy, a, bones=False):
    # Shoulder at the origin, elbow 38 px away at 115 degrees.
    ex, ey = polar(ox, oy, 38, 115)
    if bones:
        return line(ox, oy, ex, ey, FUR, 5) + circle(ex, ey, 3.5, FUR, OUT, 1)
    col = WHITE if a else RED
    s = "" if a else line(ox, oy, ex, ey, OUT, 17)
    return s + line(ox, oy, ex, ey, col, 13)


def arm_fore(i, n, w, h, ox, oy, a, bones=False):
    # Elbow at the origin, hand 40 px away at 27 degrees.
    hx, hy = polar(ox, oy, 40, 27)
    if bones:
        return line(ox, oy, hx, hy, FUR, 4) + circle(hx, hy, 5, FUR, OUT, 1)
    col = WHITE if a else RED
    mx, my = polar(ox, oy, 30, 27)
    s = "" if a else line(ox, oy, mx, my, OUT, 15)
    s += line(ox, oy, mx, my, col, 11)
    if not a:
        s += line(*polar(ox, oy, 26, 27), *polar(ox, oy, 31, 27), FUR, 13, cap="butt")
        s += circle(hx, hy, 7, GREEN, OUT, 1.5)
    return s


def arm_high(i, n, w, h, ox, oy, a, bones=False):
    # Straight arm held out for the crossbow; frame 1 is the colour layer.
    ex, ey = ox + 60, oy
    if bones:
        return line(ox, oy, ex, ey, FUR, 5) + circle(ex + 4, ey, 5, FUR, OUT, 1)
    if i == 1:
        return line(ox, oy, ex - 6, ey, WHITE, 12)
    return line(ox, oy, ex - 6, ey, OUT, 16) + line(ox, oy, ex - 6, ey, RED, 12) + \
        rect(ex - 10, ey - 7, 6, 14, FUR) + circle(ex + 3, ey, 7, GREEN, OUT, 1.5)


def limb(i, n, w, h, ox, oy, a, length=34, width=13, angle=90, end=None):
    """A ragdoll segment from its joint at the origin."""
    ex, ey = polar(ox, oy, length, angle)
    col = WHITE if a else RED
    s = "" if a else line(ox, oy, ex, ey, OUT, width + 4)
    s += line(ox, oy, ex, ey, col, width)
    if not a and end == "mitten":
        s += circle(ex, ey + 2, 7, GREEN, OUT, 1.5)
    if not a and end == "boot":
        s += path(f"M{f(ex - 9)},{f(ey - 4)} h18 q8,0 8,8 h-26 Z", BLACK, OUT, 1)
    return s


def head_screen(i, n, w, h, ox, oy, a, bones=False):
    s = ""
    sc = w / 70.0
    inner = head(0, 1, 53, 70, 26, 60, a)
    return group(inner, ox - 26 * sc, oy - 35 * sc, 0, sc, sc)


# ---------------------------------------------------------------- weapons --


def weapon(kind):
    def paint(i, n, w, h, ox, oy, a, **_):
        g = ""
        if kind == "snow":
            g += rect(-6, -8, 70, 16, "#4f6d8a", OUT, 2, rx=4)
            g += rect(50, -6, 30, 12, ICE, OUT, 2, rx=3)
            g += rect(10, -20, 26, 14, "#e3f2fd", OUT, 2, rx=6)
            g += circle(23, -14, 4, WHITE)
            g += rect(-4, 2, 12, 18, DWOOD, OUT, 2, rx=2)
        elif kind == "smg":
            # A dark gun with a light steel rim: the rim draws its shape on the
            # weapon panel's dark shade, the body on snow and sky.
            rim = "#b0bec5"
            g += rect(-8, -7, 62, 12, "#37474f", rim, 2, rx=2)
            g += rect(40, -4, 24, 6, DSTEEL, rim, 1.5)
            g += rect(14, 4, 8, 18, "#263238", rim, 1.5)
            g += rect(-4, 2, 10, 16, DWOOD, rim, 2, rx=2)
            g += rect(-22, -5, 16, 8, "#263238", rim, 1.5)
        elif kind == "rocket":
            g += rect(-22, -11, 98, 20, GREEN, OUT, 2, rx=5)
            g += rect(70, -13, 10, 24, DGREEN, OUT, 2, rx=2)
            g += rect(-26, -13, 8, 24, DGREEN, OUT, 2, rx=2)
            g += rect(-4, 7, 10, 16, DWOOD, OUT, 2, rx=2)
            g += rect(10, -20, 18, 9, "#37474f", OUT, 1.5)
            g += rect(34, -11, 6, 20, GOLD)
        elif kind == "nebula":
            g += rect(-6, -7, 44, 14, "#6a1b9a", OUT, 2, rx=6)
            g += circle(44, -2, 8, "#e1bee7", OUT, 2)
            g += rect(-4, 4, 10, 16, DWOOD, OUT, 2, rx=2)
        elif kind == "plasma":
            r = 6 + 4 * math.sin(math.pi * i / max(1, n))
            return f'<circle cx="{f(ox + 44)}" cy="{f(oy - 6)}" r="{f(r + 6)}" fill="#e040fb" opacity="0.45"/>' + \
                circle(ox + 44, oy - 6, r, "#f3e5f5", opacity=0.9)
        elif kind == "electro":
            g += rect(-6, -8, 62, 16, "#455a64", OUT, 2, rx=4)
            for k in range(4):
                g += rect(8 + k * 12, -11, 6, 22, GOLD, OUT, 1)
            g += circle(64, -4, 7, "#80d8ff", OUT, 2)
            g += rect(-4, 4, 10, 16, DWOOD, OUT, 2, rx=2)
        elif kind == "crossbow":
            # Reload animation: the string is drawn back over frames 0-17,
            # held at 18, released after.
            pull = min(i, 18) / 18.0 if i <= 18 else max(0.0, 1 - (i - 18) / 8)
            g += rect(-10, -5, 78, 10, WOOD, OUT, 2, rx=3)
            g += path("M60,-26 Q72,-2 60,22", "none", DWOOD, 5)
            sx = 58 - 30 * pull
            g += line(60, -26, sx, -2, "#eeeeee", 1.5) + line(sx, -2, 60, 22, "#eeeeee", 1.5)
            g += rect(-4, 4, 10, 14, DWOOD, OUT, 2, rx=2)
        deg = {"snow": -8, "smg": -12, "rocket": -13, "nebula": -22, "electro": -15, "crossbow": -13}.get(kind, 0)
        return group(g, ox, oy, deg * 0.5)
    return paint


def arrow_overlay(style):
    # The bolt in the far hand during the crossbow reload: it travels from the
    # quiver (frame 0) to the bow (frame 18) and stays until the shot.
    def paint(i, n, w, h, ox, oy, a, **_):
        t = min(i, 18) / 18.0
        x = ox + 10 + 50 * t
        y = oy - 10 + 10 * t
        ang = -40 + 40 * t
        col = {"alpha": WHITE, "detail": DWOOD, "bones": WHITE}[style]
        g = line(-30, 0, 30, 0, col, 3)
        if style == "detail":
            g += poly([(30, -4), (40, 0), (30, 4)], STEEL) + poly([(-30, 0), (-38, -5), (-34, 0), (-38, 5)], RED)
        else:
            g += poly([(30, -4), (40, 0), (30, 4)], col) + poly([(-30, 0), (-38, -5), (-34, 0), (-38, 5)], col)
        return group(g, x, y, ang)
    return paint


# ---------------------------------------------------------------- effects --


def frames_radial(colour_in, colour_out, grow=True, fade=True):
    def paint(i, n, w, h, ox, oy, a, **_):
        t = (i + 1) / n
        r = (0.3 + 0.7 * t if grow else 1.0) * min(w, h) / 2 * 0.95
        op = 1 - 0.8 * t if fade else 1.0
        gid = f"g{i}"
        d = radial(gid, colour_in, colour_out, 1.0, 0.0)
        return f"<defs>{d}</defs>" + f'<circle cx="{f(ox)}" cy="{f(oy)}" r="{f(r)}" fill="url(#{gid})" opacity="{f(op)}"/>'
    return paint


def explosion(i, n, w, h, ox, oy, a, **_):
    t = i / (n - 1)
    rng = random.Random(7)
    s = f"<defs>{radial('fire', '#fff59d', '#ff6f00', 1, 0.0)}{radial('smk', '#9e9e9e', '#424242', 0.9, 0)}</defs>"
    r = 30 + 80 * math.sqrt(t)
    s += f'<circle cx="{f(ox)}" cy="{f(oy)}" r="{f(r * 1.1)}" fill="url(#smk)" opacity="{f(0.8 * (1 - t))}"/>'
    for k in range(9):
        ang = rng.uniform(0, 360)
        d = rng.uniform(0.2, 0.7) * r
        cx, cy = polar(ox, oy, d, ang)
        rr = rng.uniform(0.35, 0.6) * r * (1 - 0.5 * t)
        s += f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(rr)}" fill="url(#fire)" opacity="{f(max(0.0, 1 - 1.3 * t))}"/>'
    return s


def smoke(seed):
    def paint(i, n, w, h, ox, oy, a, **_):
        t = i / (n - 1)
        rng = random.Random(seed)
        s = f"<defs>{radial('s', '#eeeeee', '#9e9e9e', 0.9, 0)}</defs>"
        for k in range(4):
            dx, dy = rng.uniform(-0.2, 0.2) * w, rng.uniform(-0.2, 0.2) * h
            r = (0.25 + 0.2 * t) * min(w, h)
            s += f'<circle cx="{f(ox + dx)}" cy="{f(oy + dy - 6 * t)}" r="{f(r)}" fill="url(#s)" opacity="{f(1 - t)}"/>'
        return s
    return paint


def sparks(colour, count=8, spin=0):
    def paint(i, n, w, h, ox, oy, a, **_):
        t = (i + 1) / n
        s = ""
        for k in range(count):
            ang = 360 * k / count + spin * i
            x1, y1 = polar(ox, oy, min(w, h) * 0.45 * t * 0.4, ang)
            x2, y2 = polar(ox, oy, min(w, h) * 0.45 * t, ang)
            s += line(x1, y1, x2, y2, colour, 2, opacity=1 - 0.7 * t)
        return s + circle(ox, oy, 3 * (1 - t) + 1, WHITE, opacity=1 - t)
    return paint


def bolt(i, n, w, h, ox, oy, a, **_):
    rng = random.Random(100 + i)
    pts = [(ox, oy)]
    x = ox
    while x < w - 10:
        x += rng.uniform(20, 40)
        pts.append((min(x, w - 5), oy + rng.uniform(-14, 14)))
    d = "M" + " L".join(f"{f(px)},{f(py)}" for px, py in pts)
    return path(d, "none", WHITE, 7, opacity=0.5) + path(d, "none", WHITE, 3)


def flames(colour_in, colour_out):
    def paint(i, n, w, h, ox, oy, a, **_):
        rng = random.Random(i * 13 + 1)
        s = f"<defs>{radial('fl', colour_in, colour_out, 1, 0.2)}</defs>"
        for k in range(3):
            cx = w / 2 + rng.uniform(-w * 0.15, w * 0.15)
            hh = h * rng.uniform(0.6, 0.95)
            s += path(f"M{f(cx - w * 0.3)},{f(h)} Q{f(cx - w * 0.35)},{f(h - hh * 0.5)} {f(cx)},{f(h - hh)} "
                      f"Q{f(cx + w * 0.35)},{f(h - hh * 0.5)} {f(cx + w * 0.3)},{f(h)} Z", "url(#fl)", opacity=0.85)
        return s
    return paint


# ---------------------------------------------------------------- props --


def christmas_tree(i, n, w, h, ox, oy, a, **_):
    # Frames 0-1 are tinted with the team colour, frame 2 is plain white.
    c = WHITE if i < 2 else "#fafafa"
    s = rect(w / 2 - 10, h - 34, 20, 30, "#d7ccc8", OUT, 2)
    for k, (y0, hw) in enumerate(((20, 34), (70, 52), (120, 70))):
        s += poly([(w / 2, y0 - 12), (w / 2 + hw, y0 + 70), (w / 2 - hw, y0 + 70)], c, OUT, 2)
    s += star(w / 2, 12, 12, 5, 5, GOLD if i != 1 else "#fff8e1", OUT, 1.5)
    for bx, by in ((60, 80), (95, 110), (50, 150), (110, 165), (78, 135), (40, 185), (118, 190)):
        s += circle(bx, by, 5, GOLD if i == 0 else "#eeeeee", OUT, 1)
    return s


def mince_pie(i, n, w, h, ox, oy, a, **_):
    s = path(f"M6,34 L70,34 L62,56 L14,56 Z", "#d8a05a", OUT, 2)
    s += ellipse(38, 32, 33, 12, "#e9b872", OUT, 2)
    s += star(38, 28, 12, 5, 5, "#f7d9a4", DWOOD, 1.5)
    for k in range(8):
        s += line(10 + k * 8, 36, 14 + k * 7, 54, DWOOD, 1, opacity=0.6)
    s += path("M20,22 q4,-8 0,-16 M38,18 q4,-8 0,-14 M54,22 q4,-8 0,-16", "none", WHITE, 2, opacity=0.7)
    return s


def beachball(i, n, w, h, ox, oy, a, **_):
    rot = 4 * i
    cols = ["#e53935", "#fdd835", "#1e88e5", "#43a047", "#ffffff", "#fb8c00"]
    s = ""
    for k in range(6):
        a0, a1 = rot + 60 * k, rot + 60 * (k + 1)
        x0, y0 = polar(ox, oy, 46, a0)
        x1, y1 = polar(ox, oy, 46, a1)
        s += path(f"M{f(ox)},{f(oy)} L{f(x0)},{f(y0)} A46,46 0 0,1 {f(x1)},{f(y1)} Z", cols[k])
    s += circle(ox, oy, 46, "none", OUT, 2) + circle(ox, oy, 7, WHITE, OUT, 1.5)
    s += ellipse(ox - 16, oy - 20, 10, 6, WHITE, opacity=0.45)
    return s


def sandcastle(i, n, w, h, ox, oy, a, **_):
    s = rect(6, 70, 80, 66, SAND, DSAND, 2)
    s += rect(0, 40, 28, 96, SAND, DSAND, 2) + rect(64, 40, 28, 96, SAND, DSAND, 2)
    for x in (0, 64):
        for k in range(3):
            s += rect(x + k * 10, 32, 8, 10, SAND, DSAND, 1.5)
    s += path("M34,136 v-30 q12,-16 24,0 v30 Z", DSAND)
    s += line(46, 70, 46, 20, DWOOD, 2)
    s += poly([(46, 20), (70, 28), (46, 36)], GREEN if i == 0 else RED, OUT, 1)
    return s


def signpost(i, n, w, h, ox, oy, a, **_):
    s = rect(92, 100, 20, 92, WOOD, DWOOD, 2)
    s += rect(12, 16, 182, 112, WOOD, DWOOD, 3, rx=8)
    s += rect(24, 28, 158, 88, "#c79a63", DWOOD, 1.5, rx=4)
    s += path("M12,22 q20,-14 40,-4 q30,-10 60,0 q40,-12 82,2 v-6 q-90,-18 -182,0 Z", FUR)
    s += ellipse(102, 190, 50, 4, FUR)
    return s


def statue(i, n, w, h, ox, oy, a, **_):
    s = rect(10, 196, 94, 36, "#d9c48f", "#9c8650", 2)
    s += rect(20, 176, 74, 22, "#e1cf9c", "#9c8650", 2)
    s += poly([(36, 176), (78, 176), (72, 70), (42, 70)], "#e6d4a3", "#9c8650", 2)
    s += path("M34,70 Q57,10 80,70 Z", "#e6d4a3", "#9c8650", 2)
    s += rect(38, 34, 38, 10, "#2f6fb2", "#9c8650", 1)
    s += ellipse(57, 56, 10, 13, "#d6c38e", "#9c8650", 1.5)
    s += line(57, 0, 57, 28, DWOOD, 3)
    return s


def torch(i, n, w, h, ox, oy, a, **_):
    return rect(11, 18, 10, 57, WOOD, DWOOD, 2) + path("M4,10 h24 l-5,14 h-14 Z", DSTEEL, OUT, 1.5)


def flag_wave(colour):
    def paint(i, n, w, h, ox, oy, a, **_):
        ph = 2 * math.pi * i / n
        top = [(4 + x, 4 + 3 * math.sin(ph + x / 10)) for x in range(0, w - 8, 4)]
        bottom = [(4 + x, h * 0.7 + 3 * math.sin(ph + x / 10)) for x in range(w - 8, -1, -4)]
        return line(2, 0, 2, h, DWOOD, 3) + poly(top + bottom, colour, OUT, 1.5)
    return paint


def duck(i, n, w, h, ox, oy, a, **_):
    sx = w / 99
    g = ellipse(48, 44, 40, 15, "#ffd54f", OUT, 2) + circle(78, 22, 13, "#ffd54f", OUT, 2)
    g += poly([(90, 20), (99, 25), (89, 28)], "#ff8f00", OUT, 1) + circle(82, 19, 2.4, BLACK)
    g += path("M30,38 q14,-12 28,0", "none", "#f9a825", 3)
    return group(g, 0, 0, 0, sx, sx)


def zombie_doorway(i, n, w, h, ox, oy, a, **_):
    if i == 0:
        s = rect(20, 10, 132, 240, "none", DWOOD, 12, rx=6)
        s += rect(14, 4, 144, 12, WOOD, DWOOD, 2) + star(86, 8, 10, 4, 5, GOLD, OUT, 1)
        return s
    y = 20 + (i - 1) * 46
    return rect(45, y, 82, 44, "#f5e6c8", "#c7b08a", 1.5) + line(50, y + 22, 122, y + 22, RED, 3)


def elf(i, n, w, h, ox, oy, a, **_):
    s = ""
    for x in (32, 58):
        s += rect(x, 150, 14, 48, RED, OUT, 2)
        for k in range(3):
            s += rect(x + 1, 158 + k * 14, 12, 6, FUR)
        s += path(f"M{x - 6},{208} h22 q10,0 10,-10 q-4,4 -10,0 h-22 Z", GREEN, OUT, 1.5)
    s += rect(24, 110, 62, 50, GREEN, OUT, 2, rx=10)
    s += poly([(24, 150), (86, 150), (92, 166), (18, 166)], GREEN, OUT, 2)
    s += rect(24, 146, 62, 8, BLACK)
    s += ellipse(55, 80, 26, 28, SKIN, OUT, 2)
    s += poly([(28, 78), (12, 62), (30, 70)], SKIN, OUT, 1.5) + poly([(82, 78), (100, 62), (80, 70)], SKIN, OUT, 1.5)
    s += path("M28,62 Q55,-10 96,30 L80,60 Z", RED, OUT, 2) + circle(96, 30, 7, FUR, OUT, 1)
    s += circle(46, 80, 3, BLACK) + circle(64, 80, 3, BLACK) + path("M46,94 q9,6 18,0", "none", OUT, 2)
    return s


def parcel(i, n, w, h, ox, oy, a, **_):
    # Frame 0 the box, frame 1 the ribbon; both tinted by the weapon colours.
    if i == 0:
        return rect(4, 10, 54, 37, WHITE, GREY, 2, rx=2) + rect(4, 10, 54, 8, "#eeeeee", GREY, 1.5)
    return rect(26, 10, 10, 37, WHITE) + rect(4, 24, 54, 8, WHITE) + \
        path("M31,10 q-18,-14 -14,0 Z M31,10 q18,-14 14,0 Z", WHITE, GREY, 1.5)


def parachute(i, n, w, h, ox, oy, a, **_):
    if i == 0:
        return line(4, 20, 26, 56, OUT, 1) + line(56, 20, 34, 56, OUT, 1) + line(30, 22, 30, 56, OUT, 1)
    return path("M2,22 Q30,-14 58,22 Q44,14 30,22 Q16,14 2,22 Z", WHITE, GREY, 1.5)


# ---------------------------------------------------------------- HUD/UI --


def panel(w, h, fill="#7a1f1f", border=GOLD, rx=10):
    return rect(2, 2, w - 4, h - 4, fill, border, 3, rx=rx)


def frame_panel(w, h, fill="#5d1a1a", band=4, title=None, title_h=64):
    """A panel that is only its frame: a thin gold edge round a clear middle,
    so that what is drawn before it (the widgets of a form) shows through. A
    title, when given, sits on a band of `fill` of its own at the top."""
    s = ""
    if title:
        s += path(f"M4,4 H{w - 4} V{title_h} H4 Z", fill)
        s += line(band, title_h, w - band, title_h, DGOLD, 2)
        s += text(w / 2, title_h * 0.5 + 11, title, 30, WHITE, stroke=OUT, sw=3)
    return s + rect(3, 3, w - 6, h - 6, "none", GOLD, 3, rx=10)


def lobby_panels(w, h):
    """The lobby's frame over the menu's sky: an opaque pane, and darker
    fields for the player list, the match's set-up, the chat lines and the
    chat entry, each where the lobby draws into it. The pane's top runs above
    the column of buttons at its right (SETUP's top is at y 25), so they
    stand inside it; its right and bottom edges (x 1002, y 636) lie beyond the
    countdown flare's ring at its largest (centre (892, 525), 41 px at 2.56
    times), so the ring never crosses the pane's edge."""
    s = rect(22, 16, 980, 620, "#0b1733") + rect(22, 16, 980, 620, "none", GOLD, 3, rx=6)
    s += text(185, 160, "PLAYERS", 18, FUR, stroke=OUT, sw=2)
    s += rect(40, 172, 290, 262, "#000000", DGOLD, 1.5, rx=6, opacity=0.45)
    s += rect(334, 240, 444, 150, "#000000", DGOLD, 1.5, rx=6, opacity=0.3)
    s += rect(334, 438, 376, 140, "#000000", DGOLD, 1.5, rx=6, opacity=0.45)
    # The chat entry: an inset field in which the typed line is drawn.
    s += rect(334, 582, 364, 26, "#0b0b14", GOLD, 2, rx=4)
    return s


def button_face(label, w, h, size=22):
    def paint(i, n, W, H, ox, oy, a, **_):
        s = f"<defs>{linear('bf', [(0, '#e53935'), (1, '#8e1b1b')])}</defs>"
        s += rect(3, 3, w - 6, h - 6, "url(#bf)", GOLD, 3, rx=12)
        s += path(f"M12,8 q{w / 2 - 12},-10 {w - 24},0", "none", FUR, 5)
        if label:
            s += text(w / 2, h / 2 + size * 0.38, label, size, WHITE, stroke=OUT, sw=2)
        return s
    return paint


MENU_WORDS = ["PLAY", "PLAYER", "SOUNDS", "GRAPHICS", "EXTRA", "QUIT", "NAME", "COLOUR", "TEAM", "CONTROLS",
              "CROSSHAIR", "COMING SOON", "NETWORK", "RETURN TO LOBBY", "BACK TO GAME..", "YES", "NO",
              "TAUNT & AVATAR", "TAUNTS"]


def menu_labels(i, n, w, h, ox, oy, a, **_):
    word = MENU_WORDS[i]
    size = 38 if len(word) < 12 else 30
    # The word alone, white in a dark outline: the menu draws no button body
    # under it, so nothing else is laid over or around its letters.
    return text(6, 42, word, size, WHITE, anchor="start", stroke=OUT, sw=3)


def crosshair(i, n, w, h, ox, oy, a, **_):
    c = 31.5
    s = ""
    if i == 0:
        s = circle(c, c, 14, "none", WHITE, 2) + circle(c, c, 2, WHITE)
    elif i == 1:
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            s += line(c + dx * 6, c + dy * 6, c + dx * 18, c + dy * 18, WHITE, 2.5)
    elif i == 2:
        s = star(c, c, 18, 7, 5, "none", WHITE, 2)
    elif i == 3:
        s = circle(c, c, 20, "none", WHITE, 2) + line(c - 26, c, c + 26, c, WHITE, 1.5) + line(c, c - 26, c, c + 26, WHITE, 1.5)
    elif i == 4:
        for k in range(6):
            s += line(*polar(c, c, 8, 60 * k), *polar(c, c, 20, 60 * k), WHITE, 2)  # snowflake
            s += line(*polar(c, c, 15, 60 * k), *polar(*polar(c, c, 15, 60 * k), 5, 60 * k + 45), WHITE, 1.5)
    else:
        s = rect(c - 14, c - 14, 28, 28, "none", WHITE, 2) + circle(c, c, 2, WHITE)
    return s


def alphabet(i, n, w, h, ox, oy, a, **_):
    letters = "abcdefghijklmnopqrstuvwxyz!.:"
    if i < 29:
        return text(w / 2, 92, letters[i].upper(), 72, WHITE, family="DejaVu Sans", stroke="#9e9e9e", sw=2)
    return path(f"M4,22 Q{w / 2},2 {w - 4},22 Q{w - 10},30 {w / 2 + 8},26 Q{w / 2},36 {w / 2 - 8},26 Q10,32 4,22 Z",
                WHITE, "#bdbdbd", 1.5)


def snow_band(seed):
    def paint(i, n, w, h, ox, oy, a, **_):
        rng = random.Random(seed)
        s = ""
        for k in range({1: 60, 2: 110, 3: 180}[seed]):
            x = rng.uniform(0, w)
            y = (rng.uniform(0, h) + i * h / n) % h
            r = rng.uniform(1.2, 3.2)
            s += circle(x, y, r, WHITE, opacity=rng.uniform(0.5, 1.0))
        return s
    return paint


def semi(i, n, w, h, ox, oy, a, **_):
    # One frame per remaining minute: the clock face's red sector shrinks.
    frac = i / 20.0
    s = ""
    if frac > 0:
        if frac >= 1:
            s = circle(ox, oy, 18, RED, opacity=0.8)
        else:
            x1, y1 = polar(ox, oy, 18, -90 + 360 * frac)
            large = 1 if frac > 0.5 else 0
            s = path(f"M{f(ox)},{f(oy)} L{f(ox)},{f(oy - 18)} A18,18 0 {large},1 {f(x1)},{f(y1)} Z", RED, opacity=0.8)
    return s


def turkey(i, n, w, h, ox, oy, a, **_):
    s = ellipse(30, 36, 24, 18, "#a1662f", OUT, 2)
    s += ellipse(16, 46, 6, 10, "#f5deb3", OUT, 1.5) + ellipse(44, 46, 6, 10, "#f5deb3", OUT, 1.5)
    s += path("M18,28 q12,-10 24,0", "none", "#c68642", 3)
    if i % 3 == 1:
        s += circle(30, 24, 3, GOLD)
    return s


def bauble(i, n, w, h, ox, oy, a, **_):
    return circle(w / 2, h / 2 + 4, w / 2 - 4, RED, OUT, 2) + rect(w / 2 - 5, 1, 10, 7, GOLD, OUT, 1.5) + \
        ellipse(w / 2 - 6, h / 2 - 2, 5, 3, WHITE, opacity=0.6)


def fuse(i, n, w, h, ox, oy, a, **_):
    ang = -4 * i
    x1, y1 = polar(ox, oy, 22, ang - 90)
    return path(f"M{f(ox)},{f(oy)} Q{f(ox + 8)},{f(oy - 12)} {f(x1)},{f(y1)}", "none", "#6d4c41", 3)


def speech_bubble(i, n, w, h, ox, oy, a, **_):
    s = path(f"M6,4 h{w - 12} q6,0 6,6 v{h - 26} q0,6 -6,6 h-{w / 2 - 8} l-8,12 l-2,-12 h-{w / 2 - 18} q-6,0 -6,-6 v-{h - 26} q0,-6 6,-6 Z",
             WHITE, OUT, 2)
    for k in range(3):
        s += circle(w / 2 - 12 + k * 12, h / 2 - 6, 3.5, OUT if k <= i % 3 else GREY)
    return s


def snowman(i, n, w, h, ox, oy, a, **_):
    s = circle(60, 150, 48, WHITE, ICESH, 2) + circle(60, 80, 34, WHITE, ICESH, 2)
    s += circle(50, 74, 3.5, BLACK) + circle(70, 74, 3.5, BLACK) + poly([(60, 82), (84, 86), (60, 90)], "#ff8f00")
    s += rect(30, 98, 60, 10, RED, DRED, 1, rx=4) + rect(36, 30, 48, 20, BLACK) + rect(26, 48, 68, 6, BLACK)
    for k in range(3):
        s += circle(60, 132 + k * 16, 3.5, BLACK)
    return s


def holly(i, n, w, h, ox, oy, a, **_):
    s = path("M4,30 Q14,12 28,24 Q22,8 36,6 Q34,22 28,30 Q18,40 4,30 Z", GREEN, DGREEN, 1.5)
    s += path("M26,28 Q40,10 52,20 Q44,36 30,34 Z", "#388e3c", DGREEN, 1.5)
    return s + circle(33, 32, 5, RED, DRED, 1) + circle(40, 34, 5, RED, DRED, 1) + circle(36, 26, 5, RED, DRED, 1)


def candycane(i, n, w, h, ox, oy, a, **_):
    d = "M8,6 L44,74 Q54,96 40,100 Q28,104 24,90"
    return path(d, "none", OUT, 14) + path(d, "none", WHITE, 10) + \
        path(d, "none", RED, 10).replace('stroke-linejoin="round"', 'stroke-dasharray="8 8" stroke-linejoin="round"')


def icon_frames(painters):
    def paint(i, n, w, h, ox, oy, a, **_):
        return painters[i](w, h)
    return paint


def plain(fill, stroke=None, rx=0):
    def paint(i, n, w, h, ox, oy, a, **_):
        return rect(0, 0, w, h, fill, stroke, 1, rx=rx) if not stroke else rect(1, 1, w - 2, h - 2, fill, stroke, 2, rx=rx)
    return paint


def marker(fill, glyph):
    def paint(i, n, w, h, ox, oy, a, **_):
        return rect(1, 1, w - 2, h - 2, fill, OUT, 1.5, rx=3) + text(w / 2, h * 0.75, glyph, h * 0.7, WHITE)
    return paint


def empty(i, n, w, h, ox, oy, a, **_):
    return ""


def santa_figure(i, n, w, h, ox, oy, a, **_):
    """The whole character standing, for the menu preview object's marker."""
    hip = (w / 2, h - 92)
    s = legs(0, 15, w, h, hip[0], hip[1], False)
    bx, by = hip[0] - 8, hip[1]
    s += body(0, 1, w, h, bx, by, False)
    hx, hy = polar(bx, by, 60, -85)
    s += head(0, 3, w, h, hx, hy, False)
    hatx, haty = polar(*polar(hx, hy, 25, -85), 25, -65)
    return s + hat(0, 1, w, h, hatx, haty, False)
