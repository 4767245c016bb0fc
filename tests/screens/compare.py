#!/usr/bin/env python3
"""Compares the gallery's pictures with the committed references
(tests/screens/reference): every reference must have a picture of the same
size that matches it within a small tolerance over the parts walks.py marks
as steady. A screen that changed fails until its reference is renewed on
purpose (scripts/screens --renew).

usage: compare.py <references> <pictures>

A pixel differs when one of its channels is off by more than CHANNEL; a
picture fails when more than SHARE of its compared pixels differ (and at
least a few pixels: antialiased text may shift by one step between
machines). A failing picture leaves a picture of its differences, in red,
beside it (NAME.diff.png).
"""
import os
import sys

from PIL import Image, ImageChops, ImageDraw

import walks

CHANNEL = 40
SHARE = 0.002
MIN_PIXELS = 30


def read_png(path):
    """(width, height, rows of RGB bytes) of a picture."""
    with Image.open(path) as image:
        rgb = image.convert("RGB")
    width, height = rgb.size
    data, stride = rgb.tobytes(), width * 3
    return width, height, [data[y * stride:(y + 1) * stride] for y in range(height)]


def compared_mask(name, width, height):
    """A picture the size of the screen's, white where its pixels are
    compared (inside walks.STEADY's "only" boxes, outside its "ignore" ones)."""
    steady = walks.STEADY.get(name, {})
    only, ignore = steady.get("only"), steady.get("ignore", [])
    mask = Image.new("L", (width, height), 0 if only is not None else 255)
    draw = ImageDraw.Draw(mask)
    for boxes, fill in ((only or [], 255), (ignore, 0)):
        for bx, by, bw, bh in boxes:
            if bw > 0 and bh > 0:
                draw.rectangle((bx, by, bx + bw - 1, by + bh - 1), fill=fill)
    return mask


def compare(name, reference, picture, diff_path):
    """None when the picture matches, else the reason."""
    with Image.open(reference) as a, Image.open(picture) as b:
        want, got = a.convert("RGB"), b.convert("RGB")
    if want.size != got.size:
        return "is %dx%d, the reference %dx%d" % (got.size + want.size)
    mask = compared_mask(name, *want.size)
    # A pixel differs when its most different channel is off by more than CHANNEL.
    red, green, blue = ImageChops.difference(want, got).split()
    off = ImageChops.lighter(ImageChops.lighter(red, green), blue).point(lambda v: 255 if v > CHANNEL else 0)
    differs = ImageChops.multiply(off, mask)
    total, differing = mask.histogram()[255], differs.histogram()[255]
    if differing <= max(MIN_PIXELS, SHARE * total):
        return None
    marks = got.copy()
    marks.paste((255, 0, 0), mask=differs)
    marks.save(diff_path)
    return "%d of %d compared pixels differ (%.2f%%); differences in %s" % (
        differing, total, 100.0 * differing / max(total, 1), diff_path)


def check(references, pictures):
    """0 when every reference has a matching picture, else 1 (reported)."""
    names = sorted(n[:-4] for n in os.listdir(references) if n.endswith(".png"))
    if not names:
        print("no reference pictures in %s" % references)
        return 1
    taken = set(walks.all_pictures())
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


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1], sys.argv[2]))


if __name__ == "__main__":
    main()
