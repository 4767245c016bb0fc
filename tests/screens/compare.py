#!/usr/bin/env python3
"""Compares the gallery's pictures with the committed references
(tests/screens/reference): every reference must have a picture of the same
size that matches it, region by region, and the same texts. A screen that
changed fails until its reference is renewed on purpose (scripts/screens
--renew).

usage: compare.py <references> <pictures>
       compare.py --self-test    shows what the comparison catches and what it lets pass

Pixels: walks.STEADY says per picture which regions are compared (the HUD's
plates and panels, the boards, the boxes), each over its whole rectangle
with a threshold of its own, and what truly moves ("ignore" boxes: the scene
behind, a drop's swing, the pings), masked from every region. A picture
without regions is compared whole. A pixel differs when one of its channels
is off by more than CHANNEL; a region fails when more than its share of its
compared pixels differ (SHARE for a whole picture, REGION_SHARE for a
region, or the region's own) and at least a few pixels do (MIN_PIXELS,
REGION_MIN_PIXELS: antialiased edges may shift by one step between
machines). "glyphs" regions are compared where the reference has one of the
region's colours: a text and its plate, not the scene between its letters.
A failing picture leaves a picture of its differences, in red, beside it
(NAME.diff.png).

Where walks.STEADY says a picture has falling snow, the flakes fall at
random: a patch of differing pixels is a flake (in one picture, not the
other) when it is no wider nor taller than FLAKE_SIDE and each of its pixels
is the other picture's pixel with white laid over it. Those patches are not
counted, but the snow must be there: the flakes only one picture has must
number about the same in each (a screen that lost its snow, or drew it
twice, fails). The wind changes on the clock, so on a busy machine the
falling layer may stand a fraction of a pixel off: a flake whose other side
is a fainter sliver nearby moved, and counts for both pictures.

Texts: the program lists the texts each picture draws (-screenshottexts:
texts/NAME.texts), and the reference keeps the list of its picture
(reference/NAME.texts). Every text of either list must be in the other: the
same string at the same place (within TEXT_SLACK pixels) and alpha (within
ALPHA_SLACK), so a missing row, a wrong HUD value or a text that moved
fails whatever the scene behind it. walks.STEADY's "texts" name, as
patterns, the texts that move with the scene ("moving": the same strings
anywhere; "moving_fonts": every text of those fonts, such as the centre
text's plate, which steps aside from wherever the player stands) and the
texts whose value runs in real time or comes at random
("varying": not compared), and the fonts of the texts that stand in the
scene itself ("fonts": the name labels over the players, the signpost; not
compared); a text inside an "ignore" box is not compared either.
"""
import os
import re
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import contrast  # noqa: E402
import walks  # noqa: E402

CHANNEL = 40
GLYPH_NEAR = 60  # a reference pixel of a "glyphs" box is compared when each channel is this close to a colour
SHARE = 0.002
MIN_PIXELS = 30
REGION_SHARE = 0.005
REGION_MIN_PIXELS = 12
FLAKE_SIDE = 10  # the menu's flakes are up to 7 pixels across, 9 in the full screen
FLAKE_NEAR = 4  # a flake's other side, when it moved a fraction of a pixel, lies this near
FAINT = 8  # the least channel difference that counts as a flake's fainter side
WHITE_SPREAD = 0.25  # how far apart a whitened pixel's channels may have moved, as shares of the way to white
FLAKES_APART = 3  # the pictures' own flakes may number up to this many times the other's (and a few more)
TEXT_SLACK = 2
ALPHA_SLACK = 0.15
# The feed's pieces stand on a light plate only when their colour is darker
# than this (relative luminance; the game's own mark).
DARK_PIECES = {"fnt_screen_text": 0.18}


def read_png(path):
    """(width, height, rows of RGB bytes) of a picture."""
    with Image.open(path) as image:
        rgb = image.convert("RGB")
    width, height = rgb.size
    data, stride = rgb.tobytes(), width * 3
    return width, height, [data[y * stride:(y + 1) * stride] for y in range(height)]


def channel_distance(a, b):
    """Per pixel, how far apart two RGB pictures are in their most different channel."""
    red, green, blue = ImageChops.difference(a, b).split()
    return ImageChops.lighter(ImageChops.lighter(red, green), blue)


def ignored(name, size):
    steady = walks.STEADY.get(name, {})
    return steady.get("ignore", []) + steady.get("ignore_by_size", {}).get(size, [])


def box_mask(size, boxes, fill=255, base=0):
    mask = Image.new("L", size, base)
    draw = ImageDraw.Draw(mask)
    for bx, by, bw, bh in boxes:
        if bw > 0 and bh > 0:
            draw.rectangle((bx, by, bx + bw - 1, by + bh - 1), fill=fill)
    return mask


def plate_boxes(name, texts, size):
    """The boxes of the reference's compared texts that stand on plates of
    their own (walks.STEADY's "plates": their fonts; a font of the feed's
    plates only its dark pieces, which stand on a light plate)."""
    fonts = walks.STEADY.get(name, {}).get("plates", [])
    if not fonts or not os.path.exists(texts):
        return []
    return [t.box for t, moving in compared_texts(texts, name, size) if not moving and t.font in fonts and (
        t.font not in DARK_PIECES or contrast.luminance(t.colours[0]) < DARK_PIECES[t.font])]


def compared_regions(name, reference, texts=""):
    """The regions of a picture the size of the screen's: (label, mask
    white where compared, share, least pixels). Each of walks.STEADY's
    "regions" (x, y, width, height[, share]), the boxes of the reference's
    texts on plates ("plates", from the reference's list `texts`) and the
    "glyphs" boxes (where the reference has one of the box's colours), less
    the "ignore" boxes; or, without them, the whole picture less the
    "ignore" boxes. "whole" compares the whole picture as well."""
    steady = walks.STEADY.get(name, {})
    regions, glyphs = steady.get("regions"), steady.get("glyphs", [])
    keep = ImageChops.invert(box_mask(reference.size, ignored(name, reference.size)))
    found = []
    if regions is None and not glyphs:
        return [("the picture", keep, SHARE, MIN_PIXELS)]
    if steady.get("whole"):
        found.append(("the picture", keep, SHARE, MIN_PIXELS))
    for region in (regions or []) + plate_boxes(name, texts, reference.size):
        box, share = region[:4], region[4] if len(region) > 4 else REGION_SHARE
        found.append(("region %d,%d %dx%d" % tuple(box), ImageChops.multiply(box_mask(reference.size, [box]), keep),
                      share, REGION_MIN_PIXELS))
    for (bx, by, bw, bh), colours in glyphs:
        area = reference.crop((bx, by, bx + bw, by + bh))
        near = Image.new("L", area.size, 0)
        for colour in colours:
            off = channel_distance(area, Image.new("RGB", area.size, colour))
            near = ImageChops.lighter(near, off.point(lambda v: 255 if v <= GLYPH_NEAR else 0))
        mask = Image.new("L", reference.size, 0)
        mask.paste(near, (bx, by))
        found.append(("the letters at %d,%d %dx%d" % (bx, by, bw, bh), ImageChops.multiply(mask, keep),
                      REGION_SHARE, REGION_MIN_PIXELS))
    return found


def whitened(light, dark):
    """Whether the RGB pixel `light` is `dark` with white laid over it at
    some opacity: every channel moved the same share of its way to 255
    (channels already near white say nothing)."""
    shares = []
    for lit, base in zip(light, dark):
        room = 255 - base
        if room < 32:
            continue
        shares.append((lit - base) / room)
    return bool(shares) and min(shares) > 0 and max(shares) - min(shares) <= WHITE_SPREAD


def patches(pixels):
    """The 8-connected patches of a set of (x, y), each a list."""
    left = set(pixels)
    found = []
    while left:
        stack = [left.pop()]
        patch = []
        while stack:
            x, y = stack.pop()
            patch.append((x, y))
            for near in ((x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                if near in left:
                    left.remove(near)
                    stack.append(near)
        found.append(patch)
    return found


def lit_pixels(want, got, distance, least):
    """The pixels off by more than `least` that are whitened in the
    reference, and those whitened in the picture: two lists of (x, y)."""
    wanted, taken = want.load(), got.load()
    width, data = distance.size[0], distance.tobytes()
    lighter = ([], [])
    for i in range(len(data)):
        if data[i] > least:
            at = (i % width, i // width)
            if whitened(wanted[at], taken[at]):
                lighter[0].append(at)
            elif whitened(taken[at], wanted[at]):
                lighter[1].append(at)
    return lighter


def without_flakes(want, got, distance):
    """The differing pixels less the snow's flakes, and how many flakes only
    the reference and only the picture have. A flake that moved a little is
    one of each: where the reference is the lighter, and where the picture
    is. A flake that moved a fraction of a pixel may differ beyond CHANNEL on
    one side only, its other side a fainter sliver: a flake with the other
    picture's whitening, however faint, within FLAKE_NEAR pixels moved, and
    is one of each too."""
    differs = distance.point(lambda v: 255 if v > CHANNEL else 0)
    lighter = lit_pixels(want, got, distance, CHANNEL)
    faint = [set(side) for side in lit_pixels(want, got, distance, FAINT)]
    kept = differs.copy()
    marks = kept.load()
    flakes, moved = [0, 0], 0
    reach = range(-FLAKE_NEAR, FLAKE_NEAR + 1)
    for side in (0, 1):
        for patch in patches(lighter[side]):
            xs, ys = [x for x, _ in patch], [y for _, y in patch]
            if max(xs) - min(xs) >= FLAKE_SIDE or max(ys) - min(ys) >= FLAKE_SIDE:
                continue
            other = faint[1 - side]
            if any((x + dx, y + dy) in other for x, y in patch for dx in reach for dy in reach):
                moved += 1
            else:
                flakes[side] += 1
            for at in patch:
                marks[at] = 0
    return kept, flakes[0] + moved, flakes[1] + moved


def compare(name, reference, picture, diff_path, texts=""):
    """None when the picture's pixels match, else the reason (`texts`: the
    reference's list of texts, for its plates)."""
    with Image.open(reference) as a, Image.open(picture) as b:
        want, got = a.convert("RGB"), b.convert("RGB")
    if want.size != got.size:
        return "is %dx%d, the reference %dx%d" % (got.size + want.size)
    # A pixel differs when its most different channel is off by more than CHANNEL.
    distance = channel_distance(want, got)
    off = distance.point(lambda v: 255 if v > CHANNEL else 0)
    if walks.STEADY.get(name, {}).get("snow"):
        off, only_wanted, only_taken = without_flakes(want, got, distance)
        if max(only_wanted, only_taken) > FLAKES_APART * min(only_wanted, only_taken) + 10:
            return "its snow is not the reference's: %d flakes only the reference has, %d only the picture" % (
                only_wanted, only_taken)
    reasons, marked = [], Image.new("L", want.size, 0)
    for label, mask, share, least in compared_regions(name, want, texts):
        differs = ImageChops.multiply(off, mask)
        total, differing = mask.histogram()[255], differs.histogram()[255]
        if differing <= max(least, share * total):
            continue
        marked = ImageChops.lighter(marked, differs)
        reasons.append("%s: %d of %d compared pixels differ (%.2f%%)" % (label, differing, total,
                                                                        100.0 * differing / max(total, 1)))
    if not reasons:
        return None
    marks = got.copy()
    marks.paste((255, 0, 0), mask=marked)
    marks.save(diff_path)
    return "; ".join(reasons) + "; differences in " + diff_path


# ---- the texts ----

def compared_texts(path, name, size):
    """The texts of a list that are compared, each with whether it moves."""
    rules = walks.STEADY.get(name, {}).get("texts", {})
    moving, fonts = rules.get("moving", []), rules.get("fonts", [])
    moving_fonts = rules.get("moving_fonts", [])
    varying = rules.get("varying", []) + walks.ALWAYS_VARYING
    ignore = ignored(name, size)
    kept = []
    for t in contrast.read_texts(path):
        x, y, w, h = t.box
        if t.font in fonts or any(re.fullmatch(p, t.text, re.S) for p in varying):
            continue
        if any(ix <= x and iy <= y and x + w <= ix + iw and y + h <= iy + ih for ix, iy, iw, ih in ignore):
            continue
        kept.append((t, t.font in moving_fonts or any(re.fullmatch(p, t.text, re.S) for p in moving)))
    return kept


def same_text(a, b):
    (t, moving), (u, also_moving) = a, b
    if t.text != u.text:
        return False
    if moving or also_moving:
        return True
    return max(abs(p - q) for p, q in zip(t.box, u.box)) <= TEXT_SLACK and abs(t.alpha - u.alpha) <= ALPHA_SLACK


def compare_texts(name, reference, picture, size):
    """None when the two lists hold the same texts, else the reason."""
    if not os.path.exists(reference):
        return "the reference has no list of its texts (%s; renew)" % os.path.basename(reference)
    if not os.path.exists(picture):
        return "the picture has no list of its texts (%s)" % picture
    want, got = compared_texts(reference, name, size), compared_texts(picture, name, size)
    missing = list(want)
    extra = []
    for t in got:
        match = next((m for m in missing if same_text(m, t)), None)
        if match is None:
            extra.append(t)
        else:
            missing.remove(match)

    def show(entry):
        t = entry[0]
        return '"%s" at %d,%d %dx%d alpha %.2f' % ((t.label(),) + tuple(t.box) + (t.alpha,))

    reasons = ["the reference's %s is not drawn" % show(t) for t in missing]
    reasons += ["%s is drawn, not in the reference" % show(t) for t in extra]
    return "; ".join(reasons) if reasons else None


def check(references, pictures, only=None):
    """0 when every reference has a matching picture, else 1 (reported).
    With `only` (picture names: the walks a gallery run was limited to),
    just those pictures and their references."""
    names = sorted(n[:-4] for n in os.listdir(references) if n.endswith(".png"))
    if only is not None:
        names = [n for n in names if n in only]
    if not names:
        print("no reference pictures in %s" % references)
        return 1
    taken = set(walks.all_pictures()) if only is None else set(only)
    failures = []
    for name in names:
        if name not in taken:
            failures.append("%s: a reference that no walk takes any more (remove it or renew)" % name)
            continue
        picture = os.path.join(pictures, name + ".png")
        if not os.path.exists(picture):
            failures.append("%s: the gallery took no picture" % name)
            continue
        why = compare(name, os.path.join(references, name + ".png"), picture,
                      os.path.join(pictures, name + ".diff.png"), os.path.join(references, name + ".texts"))
        if why:
            failures.append("%s: %s" % (name, why))
        with Image.open(picture) as image:
            size = image.size
        why = compare_texts(name, os.path.join(references, name + ".texts"),
                            os.path.join(pictures, walks.TEXTS_FOLDER, name + ".texts"), size)
        if why:
            failures.append("%s: texts: %s" % (name, why))
    missing = sorted(taken - set(names))
    if missing:
        failures.append("pictures without a reference (renew with scripts/screens --renew): " + " ".join(missing))
    if failures:
        print("\n".join(failures))
        print("(a change meant to alter these screens renews them: scripts/screens --renew)")
        return 1
    print("%d pictures match their references, their texts too" % len(names))
    return 0


# ---- the self-test ----

def snowy(share, seed):
    """A night sky with round flakes of white at some opacity, one in about
    `share` of the cells of a 20-pixel grid drawn from `seed`, and a yellow
    caption."""
    import random
    rng = random.Random(seed)
    picture = Image.new("RGB", (300, 200), (24, 40, 86))
    alpha = Image.new("L", picture.size, 0)
    for x in range(10, 300, 20):
        for y in range(10, 180, 20):
            if rng.random() < share:
                r = rng.choice((1, 2, 3))
                ImageDraw.Draw(alpha).ellipse((x - r, y - r, x + r, y + r), fill=rng.choice((120, 190, 255)))
    picture = Image.composite(Image.new("RGB", picture.size, (255, 255, 255)), picture, alpha)
    ImageDraw.Draw(picture).rectangle((240, 184, 290, 194), fill=(255, 204, 0))
    return picture


def fixture(name):
    """A picture of the fixtures folder: crops of real pictures."""
    with Image.open(os.path.join(HERE, "fixtures", name + ".png")) as picture:
        return picture.convert("RGB")


def snowless(picture):
    """`picture` with every light pixel darkened to the night behind it."""
    return picture.point(lambda v: min(v, 90))


def board(rows, scene=(62, 91, 139)):
    """A window's 1024 x 650 scene with a board at its top left: a dark
    panel of `rows` rows, each a thin white bar as many pixels as a row of
    small text has (some 500, under the whole picture's share)."""
    picture = Image.new("RGB", (1024, 650), scene)
    draw = ImageDraw.Draw(picture)
    draw.rectangle((20, 20, 219, 139), fill=(20, 24, 40))
    for r in range(rows):
        draw.rectangle((30, 30 + 20 * r, 159, 33 + 20 * r), fill=(255, 255, 255))
    return picture


def text_list(texts):
    """A list of texts as the program writes it: (string, x, y, w, h, alpha[,
    font])."""
    lines = ["left\ttop\twidth\theight\tcolour\talpha\tfont\tsize\tweight\tscale\tover\ttext"]
    for string, x, y, w, h, alpha, *font in texts:
        lines.append("%d\t%d\t%d\t%d\t#ffffff\t%.3f\t%s\t12\tregular\t1.000\ttop\t%s" %
                     (x, y, w, h, alpha, font[0] if font else "f", string))
    return "\n".join(lines) + "\n"


def self_test():
    """A "glyphs" box compares a text's letters, not the scene between them;
    in a snowy picture the flakes may fall elsewhere, but the snow gone, a
    white panel gone or a yellow caption gone fails. A board's region fails
    on one row fewer, which the whole picture's share lets pass; the scene
    behind it may change. The texts fail on a HUD value changed, a row
    missing or added, and a text moved; a moving text may stand anywhere,
    a varying one may read anything."""
    sky, white, crate = (62, 91, 139), (255, 255, 255), (200, 30, 30)
    reference = Image.new("RGB", (60, 30), sky)
    draw = ImageDraw.Draw(reference)
    draw.rectangle((10, 8, 20, 20), fill=white)
    draw.rectangle((36, 8, 46, 20), fill=white)
    behind = reference.copy()
    ImageDraw.Draw(behind).rectangle((22, 4, 34, 26), fill=crate)
    gone = Image.new("RGB", reference.size, sky)
    snow = snowy(0.3, 1)
    panel = snow.copy()
    ImageDraw.Draw(panel).rectangle((20, 20, 60, 50), fill=white)
    no_caption = snowy(0.3, 2)
    ImageDraw.Draw(no_caption).rectangle((240, 184, 290, 194), fill=(24, 40, 86))
    walks.STEADY["glyphs"] = {"regions": [], "glyphs": [((0, 0, 60, 30), [white])]}
    walks.STEADY["snow"] = {"snow": True}
    walks.STEADY["board"] = {"regions": [(20, 20, 200, 120)]}
    walks.STEADY["whole"] = {}
    cases = [  # (rule, reference, picture, should match, what)
        ("glyphs", reference, behind, True, "a shape behind the letters"),
        ("glyphs", reference, gone, False, "a text gone"),
        ("snow", snow, snowy(0.3, 2), True, "the flakes fallen elsewhere"),
        ("snow", snow, snowy(0, 2), False, "the snow gone"),
        ("snow", snow, snowy(1, 2), False, "the snow drawn three times over"),
        ("snow", panel, snowy(0.3, 2), False, "a white panel gone"),
        ("snow", snow, no_caption, False, "a yellow caption gone"),
        # The menu's falling layer a fifth of a pixel further on a busy machine.
        ("snow", fixture("snow_drift_reference"), fixture("snow_drift_picture"), True,
         "the snow drifted a fraction of a pixel"),
        ("snow", fixture("snow_drift_reference"), snowless(fixture("snow_drift_picture")), False,
         "the drifted snow gone"),
        ("board", board(4), board(3), False, "a board with one row fewer"),
        ("whole", board(4), board(3), True, "(the whole picture's share) a board with one row fewer"),
        ("board", board(4), board(4, (200, 180, 90)), True, "another scene behind the board"),
    ]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for n, (rule, want, got, should_match, what) in enumerate(cases):
            paths = [os.path.join(folder, "%d%s.png" % (n, side)) for side in "ab"]
            want.save(paths[0])
            got.save(paths[1])
            matched = compare(rule, paths[0], paths[1], os.path.join(folder, "diff.png")) is None
            if matched != should_match:
                failures.append("%s %s the comparison" % (what, "failed" if should_match else "passed"))
        hud = [("Snowball Gun", 44, 569, 132, 25, 1), ("100", 161, 592, 50, 31, 1), ("Dasher", 300, 200, 43, 16, 1),
               ("04:52", 927, 15, 86, 34, 1), ("Vixen entered the map.", 4, 4, 180, 21, 1),
               ("HAS THE TURKEY", 475, 309, 230, 31, 1, "centre")]
        walks.STEADY["hud"] = {"texts": {"moving": ["Dasher"], "varying": [r"\d\d:\d\d"], "moving_fonts": ["centre"]}}
        text_cases = [  # (picture's texts, should match, what)
            (hud, True, "the same texts"),
            ([t if t[0] != "100" else ("99", *t[1:]) for t in hud], False, "a HUD value changed"),
            (hud[:-1], False, "a row missing"),
            (hud + [("Comet entered the map.", 4, 23, 180, 21, 1)], False, "a row added"),
            ([t if t[0] != "Snowball Gun" else (t[0], 60, 569, 132, 25, 1) for t in hud], False, "a text moved"),
            ([t if t[0] != "Dasher" else (t[0], 600, 100, 43, 16, 1) for t in hud], True, "a moving text elsewhere"),
            ([t if t[0] != "04:52" else ("04:31", *t[1:]) for t in hud], True, "a varying text's other value"),
            ([t if t[0] != "HAS THE TURKEY" else (t[0], 475, 91, *t[3:]) for t in hud], True,
             "a text of a moving font elsewhere"),
            ([t for t in hud if t[0] != "HAS THE TURKEY"], False, "a text of a moving font missing"),
            ([t if t[0][0] != "V" else (*t[:5], 0.2) for t in hud], False, "a row faded that should not be"),
        ]
        want = os.path.join(folder, "want.texts")
        with open(want, "w") as f:
            f.write(text_list(hud))
        for n, (texts, should_match, what) in enumerate(text_cases):
            got = os.path.join(folder, "got%d.texts" % n)
            with open(got, "w") as f:
                f.write(text_list(texts))
            matched = compare_texts("hud", want, got, (1024, 650)) is None
            if matched != should_match:
                failures.append("%s %s the comparison of texts" % (what, "failed" if should_match else "passed"))
    for rule in ("glyphs", "snow", "board", "whole", "hud"):
        del walks.STEADY[rule]
    print("\n".join(failures) if failures else "compare self-test passed")
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1], sys.argv[2]))


if __name__ == "__main__":
    main()
