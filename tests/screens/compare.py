#!/usr/bin/env python3
"""Compares the gallery's pictures with the committed references
(tests/screens/reference): every reference must have a picture of the same
size that matches it within a small tolerance over the parts walks.py marks
as steady. A screen that changed fails until its reference is renewed on
purpose (scripts/screens --renew).

usage: compare.py <references> <pictures>
       compare.py --self-test    shows that a text's letters are compared, not the scene between them

A pixel differs when one of its channels is off by more than CHANNEL; a
picture fails when more than SHARE of its compared pixels differ (and at
least a few pixels: antialiased text may shift by one step between
machines). A failing picture leaves a picture of its differences, in red,
beside it (NAME.diff.png).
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
    compared: inside walks.STEADY's "only" boxes, outside its "ignore" ones,
    and inside its "glyphs" boxes where the reference has one of the box's
    colours (a text and its plate, not the scene between its letters)."""
    steady = walks.STEADY.get(name, {})
    only, ignore, glyphs = steady.get("only"), steady.get("ignore", []), steady.get("glyphs", [])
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


def self_test():
    """A "glyphs" box compares a text's letters, not the scene between them:
    a shape falling behind the letters passes, the text gone fails."""
    sky, white, crate = (62, 91, 139), (255, 255, 255), (200, 30, 30)
    reference = Image.new("RGB", (60, 30), sky)
    draw = ImageDraw.Draw(reference)
    draw.rectangle((10, 8, 20, 20), fill=white)
    draw.rectangle((36, 8, 46, 20), fill=white)
    behind = reference.copy()
    ImageDraw.Draw(behind).rectangle((22, 4, 34, 26), fill=crate)
    gone = Image.new("RGB", reference.size, sky)
    walks.STEADY["compare self-test"] = {"only": [], "glyphs": [((0, 0, 60, 30), [white])]}
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        paths = {}
        for name, picture in (("reference", reference), ("behind", behind), ("gone", gone)):
            paths[name] = os.path.join(folder, name + ".png")
            picture.save(paths[name])
        diff = os.path.join(folder, "diff.png")
        if compare("compare self-test", paths["reference"], paths["behind"], diff):
            failures.append("a shape behind the letters failed the comparison")
        if not compare("compare self-test", paths["reference"], paths["gone"], diff):
            failures.append("a text gone passed the comparison")
    del walks.STEADY["compare self-test"]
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
