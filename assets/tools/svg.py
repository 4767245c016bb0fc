"""Small SVG helpers shared by the art scripts: shapes as strings, one palette."""
import math

# One palette for the whole game: warm Christmas reds and greens, snow whites,
# soft dark outlines.
RED = "#c62828"
DRED = "#8e1b1b"
FUR = "#f7f4ee"
FURSH = "#d9d4cc"
SKIN = "#f4c7a1"
SKINSH = "#e0a982"
OUT = "#3b2622"
GOLD = "#f2b632"
DGOLD = "#b7821d"
GREEN = "#2e7d32"
DGREEN = "#1b5e20"
ICE = "#d6f0ff"
ICESH = "#9cc9e6"
WOOD = "#8d5a2b"
DWOOD = "#5d3a1a"
STEEL = "#7b8794"
DSTEEL = "#4a5561"
BLACK = "#202020"
WHITE = "#ffffff"
GREY = "#bdbdbd"
SAND = "#e8cf8e"
DSAND = "#c9a75c"
SKY = "#8fc6ee"


def svg(w, h, body, defs=""):
    d = f"<defs>{defs}</defs>" if defs else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f"{d}{body}</svg>\n")


def f(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def rect(x, y, w, h, fill, stroke=None, sw=2, rx=0, opacity=1.0):
    s = f' stroke="{stroke}" stroke-width="{f(sw)}"' if stroke else ""
    o = f' opacity="{f(opacity)}"' if opacity < 1 else ""
    r = f' rx="{f(rx)}"' if rx else ""
    return f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}"{r} fill="{fill}"{s}{o}/>'


def circle(cx, cy, r, fill, stroke=None, sw=2, opacity=1.0):
    s = f' stroke="{stroke}" stroke-width="{f(sw)}"' if stroke else ""
    o = f' opacity="{f(opacity)}"' if opacity < 1 else ""
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{fill}"{s}{o}/>'


def ellipse(cx, cy, rx, ry, fill, stroke=None, sw=2, opacity=1.0):
    s = f' stroke="{stroke}" stroke-width="{f(sw)}"' if stroke else ""
    o = f' opacity="{f(opacity)}"' if opacity < 1 else ""
    return f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="{fill}"{s}{o}/>'


def poly(points, fill, stroke=None, sw=2, opacity=1.0):
    pts = " ".join(f"{f(x)},{f(y)}" for x, y in points)
    s = f' stroke="{stroke}" stroke-width="{f(sw)}" stroke-linejoin="round"' if stroke else ""
    o = f' opacity="{f(opacity)}"' if opacity < 1 else ""
    return f'<polygon points="{pts}" fill="{fill}"{s}{o}/>'


def line(x1, y1, x2, y2, stroke, sw=2, opacity=1.0, cap="round"):
    o = f' opacity="{f(opacity)}"' if opacity < 1 else ""
    return (f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="{stroke}" '
            f'stroke-width="{f(sw)}" stroke-linecap="{cap}"{o}/>')


def path(d, fill, stroke=None, sw=2, opacity=1.0):
    s = f' stroke="{stroke}" stroke-width="{f(sw)}" stroke-linejoin="round" stroke-linecap="round"' if stroke else ""
    o = f' opacity="{f(opacity)}"' if opacity < 1 else ""
    return f'<path d="{d}" fill="{fill}"{s}{o}/>'


def text(x, y, s, size, fill, weight="bold", anchor="middle", family="DejaVu Sans", stroke=None, sw=0):
    st = f' stroke="{stroke}" stroke-width="{f(sw)}" paint-order="stroke"' if stroke else ""
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return (f'<text x="{f(x)}" y="{f(y)}" font-family="{family}" font-size="{f(size)}" font-weight="{weight}" '
            f'text-anchor="{anchor}" fill="{fill}"{st}>{s}</text>')


def group(body, tx=0, ty=0, rot=0, sx=1, sy=1, opacity=1.0):
    t = []
    if tx or ty:
        t.append(f"translate({f(tx)},{f(ty)})")
    if rot:
        t.append(f"rotate({f(rot)})")
    if sx != 1 or sy != 1:
        t.append(f"scale({f(sx)},{f(sy)})")
    tr = f' transform="{" ".join(t)}"' if t else ""
    o = f' opacity="{f(opacity)}"' if opacity < 1 else ""
    return f"<g{tr}{o}>{body}</g>"


def star(cx, cy, r1, r2, n, fill, stroke=None, sw=2, rot=-90):
    pts = []
    for k in range(2 * n):
        r = r1 if k % 2 == 0 else r2
        a = math.radians(rot + 180 * k / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts, fill, stroke, sw)


def radial(id_, inner, outer, inner_op=1.0, outer_op=0.0):
    return (f'<radialGradient id="{id_}"><stop offset="0" stop-color="{inner}" stop-opacity="{f(inner_op)}"/>'
            f'<stop offset="1" stop-color="{outer}" stop-opacity="{f(outer_op)}"/></radialGradient>')


def linear(id_, stops, vertical=True):
    xy = 'x1="0" y1="0" x2="0" y2="1"' if vertical else 'x1="0" y1="0" x2="1" y2="0"'
    s = "".join(f'<stop offset="{f(o)}" stop-color="{c}"/>' for o, c in stops)
    return f'<linearGradient id="{id_}" {xy}>{s}</linearGradient>'


def polar(cx, cy, r, deg):
    """The point at distance r and angle deg (y down, like the game's rig)."""
    a = math.radians(deg)
    return cx + r * math.cos(a), cy + r * math.sin(a)
