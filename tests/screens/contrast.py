#!/usr/bin/env python3
"""Holds each text that walks.CONTRAST names against what is behind it: the
contrast ratio of relative luminances between the text's colour and the
pixels around its box must reach 4.5:1 for body text and 3:1 for large text.

usage: contrast.py <pictures>     checks the gallery's pictures
       contrast.py --self-test    shows that a text at 1.5:1 fails and one at 7:1 passes

A text is found by its colour: its box must hold some pixels of that colour
(a box that misses its text fails as well). A text listed with several
colours is held in each of them that its box holds (a gradient's two ends,
or the colours a text may come in, such as a pick-up's weapon). What is
behind it is the median luminance of a thin ring of pixels just outside the
box. A text listed in walks.EXPECTED_LOW is reported with its ratio but does
not fail.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compare  # noqa: E402
import walks  # noqa: E402

BODY = 4.5
LARGE = 3.0
NEAR = 48  # a pixel is of the text when each channel is this close to one of its colours
FOUND = 8  # pixels of the text colour a box must hold
RING = 3  # width of the ring around the box that is taken as the background


def channel(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def pixel(rows, x, y):
    i = 3 * x
    return rows[y][i], rows[y][i + 1], rows[y][i + 2]


def near(p, colour):
    return all(abs(a - b) <= NEAR for a, b in zip(p, colour))


def measure(width, height, rows, box, colours):
    """(text pixels found, the lowest ratio to the median pixel of the ring
    around the box of the text's colours that the box holds)."""
    bx, by, bw, bh = box
    counts = [0] * len(colours)
    for y in range(max(by, 0), min(by + bh, height)):
        for x in range(max(bx, 0), min(bx + bw, width)):
            p = pixel(rows, x, y)
            for k, c in enumerate(colours):
                if near(p, c):
                    counts[k] += 1
    drawn = [c for c, n in zip(colours, counts) if n >= FOUND]
    found = sum(counts)
    ring = []
    for y in range(max(by - RING, 0), min(by + bh + RING, height)):
        for x in range(max(bx - RING, 0), min(bx + bw + RING, width)):
            if bx <= x < bx + bw and by <= y < by + bh:
                continue
            ring.append(pixel(rows, x, y))
    if not ring:
        return found, 0.0
    ring.sort(key=luminance)
    behind = ring[len(ring) // 2]
    return found, min((ratio(c, behind) for c in drawn), default=0.0)


def check_text(name, width, height, rows, text):
    """None when the text reads, else the reason."""
    label, box, colours, large = text
    found, worst = measure(width, height, rows, box, colours)
    need = LARGE if large else BODY
    if found < FOUND or worst == 0.0:
        return "%s: %s: no text of its colour in %s (%d pixels)" % (name, label, box, found)
    if worst < need:
        return "%s: %s: contrast %.2f:1 against what is behind it, below %.1f:1" % (name, label, worst, need)
    return None


def check(pictures, only=None):
    """0 when every named text reads (or is expected low), else 1 (reported).
    With `only` (picture names), the texts of just those pictures."""
    failures, reported = [], []
    held = {n: t for n, t in walks.CONTRAST.items() if only is None or n in only}
    for name, texts in sorted(held.items()):
        path = os.path.join(pictures, name + ".png")
        if not os.path.exists(path):
            failures.append("%s: the gallery took no picture" % name)
            continue
        width, height, rows = compare.read_png(path)
        for text in texts:
            why = check_text(name, width, height, rows, text)
            if not why:
                continue
            (reported if (name, text[0]) in walks.EXPECTED_LOW else failures).append(why)
    for line in reported:
        print("expected low: " + line)
    if failures:
        print("\n".join(failures))
        return 1
    print("%d texts in %d pictures read against their backgrounds" % (sum(len(t) for t in held.values()), len(held)))
    return 0


def self_test():
    """A block of 'text' on a plain ground: 1.5:1 fails, 7:1 passes, and a
    box without its text fails."""
    width, height = 40, 20

    def picture(text, ground):
        rows = []
        for y in range(height):
            row = bytearray()
            for x in range(width):
                row += bytes(text if 10 <= x < 30 and 6 <= y < 14 else ground)
            rows.append(bytes(row))
        return rows

    box = (8, 4, 24, 12)
    ground = (255, 248, 225)  # cream
    low = (240, 200, 40)  # a yellow at about 1.5:1 on it
    high = (90, 20, 20)  # a deep red at about 10:1 on it
    failures = []
    if not 1.4 <= ratio(low, ground) <= 1.6:
        failures.append("the low pair is %.2f:1, not about 1.5:1" % ratio(low, ground))
    if not check_text("self", width, height, picture(low, ground), ("low", box, [low], False)):
        failures.append("a 1.5:1 text passed")
    if not check_text("self", width, height, picture(low, ground), ("low large", box, [low], True)):
        failures.append("a 1.5:1 large text passed")
    if check_text("self", width, height, picture(high, ground), ("high", box, [high], False)):
        failures.append("a %.1f:1 text failed" % ratio(high, ground))
    if not check_text("self", width, height, picture(high, ground), ("missing", (0, 0, 6, 4), [high], False)):
        failures.append("a box without its text passed")
    # A text that may come in either colour is held in the one it is drawn in.
    if check_text("self", width, height, picture(high, ground), ("either", box, [low, high], False)):
        failures.append("a text drawn in its readable colour failed on the other it may come in")
    if not check_text("self", width, height, picture(low, ground), ("either low", box, [low, high], False)):
        failures.append("a text drawn in its 1.5:1 colour passed on the other it may come in")
    if abs(ratio((255, 255, 255), (0, 0, 0)) - 21) > 1e-9:
        failures.append("white on black is not 21:1")
    print("\n".join(failures) if failures else "contrast self-test passed")
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1]))


if __name__ == "__main__":
    main()
