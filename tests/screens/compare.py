#!/usr/bin/env python3
"""Compares the gallery's pictures with the committed references
(tests/screens/reference): every reference must have a picture of the same
size that matches it within a small tolerance over the parts walks.py marks
as steady. A screen that changed fails until its reference is renewed on
purpose (scripts/screens --renew).

usage: compare.py <references> <pictures>
       compare.py --self-test    shows that a text's letters are compared, not the scene between them,
                           and that the snow may fall elsewhere but not go

A pixel differs when one of its channels is off by more than CHANNEL; a
picture fails when more than SHARE of its compared pixels differ (and at
least a few pixels: antialiased text may shift by one step between
machines). A failing picture leaves a picture of its differences, in red,
beside it (NAME.diff.png).

Where walks.STEADY says a picture has falling snow, the flakes fall at
random: a patch of differing pixels is a flake (in one picture, not the
other) when it is no wider nor taller than FLAKE_SIDE and each of its pixels
is the other picture's pixel with white laid over it. Those patches are not
counted, but the snow must be there: the flakes only one picture has must
number about the same in each (a screen that lost its snow, or drew it
twice, fails).
"""
import os
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw

import walks

CHANNEL = 40
GLYPH_NEAR = 60  # a reference pixel of a "glyphs" box is compared when each channel is this close to a colour
SHARE = 0.002
MIN_PIXELS = 30
FLAKE_SIDE = 10  # the menu's flakes are up to 7 pixels across, 9 in the full screen
WHITE_SPREAD = 0.25  # how far apart a whitened pixel's channels may have moved, as shares of the way to white
FLAKES_APART = 3  # the pictures' own flakes may number up to this many times the other's (and a few more)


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


def compared_mask(name, reference):
    """A picture the size of the screen's, white where its pixels are
    compared: inside walks.STEADY's "only" boxes, outside its "ignore" ones
    (and its "ignore_by_size" ones for a picture of that size),
    and inside its "glyphs" boxes where the reference has one of the box's
    colours (a text and its plate, not the scene between its letters)."""
    steady = walks.STEADY.get(name, {})
    only, glyphs = steady.get("only"), steady.get("glyphs", [])
    ignore = steady.get("ignore", []) + steady.get("ignore_by_size", {}).get(reference.size, [])
    mask = Image.new("L", reference.size, 0 if only is not None or glyphs else 255)
    draw = ImageDraw.Draw(mask)
    for boxes, fill in ((only or [], 255), (ignore, 0)):
        for bx, by, bw, bh in boxes:
            if bw > 0 and bh > 0:
                draw.rectangle((bx, by, bx + bw - 1, by + bh - 1), fill=fill)
    for (bx, by, bw, bh), colours in glyphs:
        area = reference.crop((bx, by, bx + bw, by + bh))
        near = Image.new("L", area.size, 0)
        for colour in colours:
            off = channel_distance(area, Image.new("RGB", area.size, colour))
            near = ImageChops.lighter(near, off.point(lambda v: 255 if v <= GLYPH_NEAR else 0))
        mask.paste(ImageChops.lighter(mask.crop((bx, by, bx + bw, by + bh)), near), (bx, by))
    return mask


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


def without_flakes(want, got, differs):
    """The differing pixels less the snow's flakes, and how many flakes only
    the reference and only the picture have. A flake that moved a little is
    one of each: where the reference is the lighter, and where the picture
    is."""
    wanted, taken = want.load(), got.load()
    width, data = differs.size[0], differs.tobytes()
    lighter = ([], [])  # the differing pixels whitened in the reference, in the picture
    for i in range(len(data)):
        if data[i]:
            at = (i % width, i // width)
            if whitened(wanted[at], taken[at]):
                lighter[0].append(at)
            elif whitened(taken[at], wanted[at]):
                lighter[1].append(at)
    kept = differs.copy()
    marks = kept.load()
    flakes = [0, 0]
    for side in (0, 1):
        for patch in patches(lighter[side]):
            xs, ys = [x for x, _ in patch], [y for _, y in patch]
            if max(xs) - min(xs) < FLAKE_SIDE and max(ys) - min(ys) < FLAKE_SIDE:
                flakes[side] += 1
                for at in patch:
                    marks[at] = 0
    return kept, flakes[0], flakes[1]


def compare(name, reference, picture, diff_path):
    """None when the picture matches, else the reason."""
    with Image.open(reference) as a, Image.open(picture) as b:
        want, got = a.convert("RGB"), b.convert("RGB")
    if want.size != got.size:
        return "is %dx%d, the reference %dx%d" % (got.size + want.size)
    mask = compared_mask(name, want)
    # A pixel differs when its most different channel is off by more than CHANNEL.
    off = channel_distance(want, got).point(lambda v: 255 if v > CHANNEL else 0)
    differs = ImageChops.multiply(off, mask)
    if walks.STEADY.get(name, {}).get("snow"):
        differs, only_wanted, only_taken = without_flakes(want, got, differs)
        if max(only_wanted, only_taken) > FLAKES_APART * min(only_wanted, only_taken) + 10:
            return "its snow is not the reference's: %d flakes only the reference has, %d only the picture" % (
                only_wanted, only_taken)
    total, differing = mask.histogram()[255], differs.histogram()[255]
    if differing <= max(MIN_PIXELS, SHARE * total):
        return None
    marks = got.copy()
    marks.paste((255, 0, 0), mask=differs)
    marks.save(diff_path)
    return "%d of %d compared pixels differ (%.2f%%); differences in %s" % (
        differing, total, 100.0 * differing / max(total, 1), diff_path)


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
                      os.path.join(pictures, name + ".diff.png"))
        if why:
            failures.append("%s: %s" % (name, why))
    missing = sorted(taken - set(names))
    if missing:
        failures.append("pictures without a reference (renew with scripts/screens --renew): " + " ".join(missing))
    if failures:
        print("\n".join(failures))
        print("(a change meant to alter these screens renews them: scripts/screens --renew)")
        return 1
    print("%d pictures match their references" % len(names))
    return 0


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


def self_test():
    """A "glyphs" box compares a text's letters, not the scene between them:
    a shape falling behind the letters passes, the text gone fails. In a
    snowy picture the flakes may fall elsewhere, but the snow gone, a white
    panel gone or a yellow caption gone fails."""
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
    walks.STEADY["glyphs"] = {"only": [], "glyphs": [((0, 0, 60, 30), [white])]}
    walks.STEADY["snow"] = {"snow": True}
    cases = [  # (rule, reference, picture, should match, what)
        ("glyphs", reference, behind, True, "a shape behind the letters"),
        ("glyphs", reference, gone, False, "a text gone"),
        ("snow", snow, snowy(0.3, 2), True, "the flakes fallen elsewhere"),
        ("snow", snow, snowy(0, 2), False, "the snow gone"),
        ("snow", snow, snowy(1, 2), False, "the snow drawn three times over"),
        ("snow", panel, snowy(0.3, 2), False, "a white panel gone"),
        ("snow", snow, no_caption, False, "a yellow caption gone"),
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
    del walks.STEADY["glyphs"], walks.STEADY["snow"]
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
