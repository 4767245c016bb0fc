#!/usr/bin/env python3
"""Holds every text of the gallery's pictures against what is drawn behind
it. The program takes each picture a second time without its texts and
lists the texts it drew (-screenshottexts: texts/NAME.png and
texts/NAME.texts beside NAME.png), so a text's glyphs are the pixels of its
box where the two pictures differ, and what lies behind each glyph pixel is
the text-less picture's pixel there.

usage: contrast.py <pictures>          rates the texts of every picture that has its text-less copy
       contrast.py --list <pictures>   the same, every failing text as a line of a Markdown table
       contrast.py --self-test         shows the rating on made-up pictures

A text is the drawing call's record; its outline (the same text drawn at the
diagonal neighbours in another colour, before it) joins it. Its ink is the
pixels of its glyphs nearer to its own colour, laid over what is behind at
its alpha, than to the outline's; its core is the half of the ink that its
glyphs cover the most (how far each pixel went from what is behind it
towards that colour). The text's ratio is the median, over its core, of the contrast
ratio of relative luminances between the drawn pixel and the pixel behind
it. It must reach 4.5:1, 3:1 for large text (18 points, or 14 points bold,
at the scale it is drawn). A text that shows no glyph pixels is rated by its
colour laid over the median of what is behind its box: a text as faint as
its background fails, one that something opaque covers is not rated. A text
whose core is covered much less or more than a glyph covers has something
drawn over it (a dimming behind a message box): it is not rated either, nor
is a text drawn wholly transparent. A text on a plate (a box that is mostly
one colour without its texts) is read on the plate: the ink over a snowflake
or anything else drifting across it is left out, and a text whose glyphs lie
mostly under such a thing is not rated at that moment.

readability.py names the texts no player needs to read (DECORATION) and
the texts known to read too low, each with its measured ratio, until the
looks are mended (UNREADABLE): the known ones are reported and do not fail;
any other text below the mark fails.
"""
import os
import re
import statistics
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import walks  # noqa: E402

BODY = 4.5
LARGE = 3.0
LARGE_POINTS, LARGE_BOLD_POINTS = 18, 14
DIFFERS = 12  # a glyph pixel differs from the text-less picture by more than this in a channel
FEW = 4  # fewer ink pixels than this: the text is rated by its colour
# A core whose median coverage lies outside these has something drawn over
# it: what was drawn took the pixels less far towards the text's colour than
# a glyph does, or further than the colour could take them.
DRAWN_OVER = (0.6, 1.4)
# A box whose text-less pixels are this much of one colour stands on a plate
# of that colour; ink over anything else in it (a snowflake passing over the
# plate) is not the plate the text is read on.
PLATE = 0.6
FADED = 0.02  # a text drawn at an alpha below this is not shown
OUTLINE_OFFSET = 2  # the outline's copies stand this far from the text at most


def channel(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


LUMINANCE = [0.0] * 256


def luminance(rgb):
    r, g, b = rgb
    return 0.2126 * LUMINANCE[r] + 0.7152 * LUMINANCE[g] + 0.0722 * LUMINANCE[b]


for _c in range(256):
    LUMINANCE[_c] = channel(_c)


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def laid_over(colour, behind, alpha):
    return tuple(round(alpha * c + (1 - alpha) * b) for c, b in zip(colour, behind))


class Text:
    """One text of a picture as the program listed it."""

    def __init__(self, fields):
        left, top, width, height, colours, alpha, font, size, weight, scale, over, text = fields
        self.box = (int(left), int(top), int(width), int(height))
        self.colours = [tuple(int(c[i:i + 2], 16) for i in (1, 3, 5)) for c in colours.split(",")]
        self.alpha = float(alpha)
        self.font, self.size, self.bold, self.scale = font, int(size), weight == "bold", abs(float(scale))
        self.drawn_over = over == "over"
        self.text = re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)
        self.outline = None  # the outline's colours, once joined

    def large(self):
        points = self.size * self.scale
        return points >= LARGE_POINTS or (self.bold and points >= LARGE_BOLD_POINTS)

    def label(self):
        return self.text.replace("\n", " / ")


def read_texts(path):
    """The texts of a list, each outline joined to the text it surrounds."""
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f.readlines()[1:] if line.strip()]
    texts = [Text(r) for r in rows if len(r) == 12]
    joined = []
    for t in texts:
        # Drawn before it at the diagonal neighbours, of the same size.
        copies = [o for o in joined if o.text == t.text and o.font == t.font and o.box[2:] == t.box[2:] and
                  max(abs(o.box[0] - t.box[0]), abs(o.box[1] - t.box[1])) <= OUTLINE_OFFSET and
                  o.colours != t.colours and o.outline is None]
        if copies:
            for o in copies:
                joined.remove(o)
            t.outline = copies[0].colours
            x0 = min(o.box[0] for o in copies + [t])
            y0 = min(o.box[1] for o in copies + [t])
            x1 = max(o.box[0] + o.box[2] for o in copies + [t])
            y1 = max(o.box[1] + o.box[3] for o in copies + [t])
            t.box = (x0, y0, x1 - x0, y1 - y0)
        joined.append(t)
    return joined


class Rating:
    def __init__(self, text, value, need, how):
        self.text, self.value, self.need, self.how = text, value, need, how

    def fails(self):
        return self.value is not None and self.value < self.need


def coverage(drawn, behind, full):
    """How far the drawn pixel has gone from what is behind it towards the
    text's colour laid over it (`full`): 1 where the glyph covers the pixel
    whole, less at its edges, and less where something was drawn over it."""
    way = sum((f - b) ** 2 for f, b in zip(full, behind))
    if way == 0:
        return 0.0
    return sum((d - b) * (f - b) for d, f, b in zip(drawn, full, behind)) / way


def on_the_plate(ink, behind, bare):
    """The ink pixels that stand on the box's plate, when it has one: the snow
    and other things that drift over a menu's plate pass over its texts too,
    and a flake over a glyph says nothing of how the text reads on its plate.
    Without a plate, or with too few pixels on it, every ink pixel counts;
    None when most of the glyphs lie under what passes over the plate."""
    counts = {}
    for c in behind:
        counts[c] = counts.get(c, 0) + 1
    plate = max(counts, key=counts.get)
    if sum(1 for c in behind if distance(c, plate) <= DIFFERS) < PLATE * len(behind):
        return ink
    kept = [(t, p) for t, p in ink if distance(bare[p], plate) <= DIFFERS]
    if 2 * len(kept) < len(ink):
        return None  # the glyphs lie under what passes over the plate
    return kept if len(kept) >= FEW else ink


def rate(text, drawn, bare):
    """The text's Rating: its ratio (None when it is not rated) and how it was had."""
    need = LARGE if text.large() else BODY
    width, height = drawn.size
    x, y, w, h = text.box
    pixels = [(px, py) for py in range(max(y, 0), min(y + h, height)) for px in range(max(x, 0), min(x + w, width))]
    if not pixels:
        return Rating(text, None, need, "outside the window")
    d, b = drawn.load(), bare.load()

    def nearest(colours, p):
        return min((laid_over(c, b[p], text.alpha) for c in colours), key=lambda e: distance(e, d[p]))

    ink = []
    for p in pixels:
        if distance(d[p], b[p]) <= DIFFERS:
            continue
        fill = nearest(text.colours, p)
        if text.outline and distance(d[p], nearest(text.outline, p)) < distance(d[p], fill):
            continue
        ink.append((coverage(d[p], b[p], fill), p))
    ink = on_the_plate(ink, [b[p] for p in pixels], b)
    if text.alpha < FADED:
        return Rating(text, None, need, "faded out")
    if ink is None:
        return Rating(text, None, need, "passed over")
    if text.drawn_over:
        return Rating(text, None, need, "drawn over")
    if len(ink) < FEW:
        # Nothing of it shows: a text that would show on what is behind it is
        # covered, one that would not is too faint.
        behind = statistics.median_low(luminance(b[p]) for p in pixels)
        spot = next(p for p in pixels if luminance(b[p]) == behind)
        shown = [laid_over(c, b[spot], text.alpha) for c in text.colours]
        if max(distance(e, b[spot]) for e in shown) > 2 * DIFFERS:
            return Rating(text, None, need, "covered")
        return Rating(text, min(ratio(e, b[spot]) for e in shown), need, "its colour over what is behind")
    ink.sort(reverse=True)
    core = ink[:max(1, len(ink) // 2)]
    covered = statistics.median(t for t, _ in core)
    if not DRAWN_OVER[0] <= covered <= DRAWN_OVER[1]:
        return Rating(text, None, need, "drawn over")
    return Rating(text, statistics.median(ratio(d[p], b[p]) for _, p in core), need, "its glyphs")


def rate_picture(pictures, name):
    """The Ratings of a picture's texts; None when it has no text-less copy."""
    texts = os.path.join(pictures, walks.TEXTS_FOLDER)
    listed, bare_path = os.path.join(texts, name + ".texts"), os.path.join(texts, name + ".png")
    if not os.path.exists(listed) or not os.path.exists(bare_path):
        return None
    with Image.open(os.path.join(pictures, name + ".png")) as a, Image.open(bare_path) as b:
        drawn, bare = a.convert("RGB"), b.convert("RGB")
    if drawn.size != bare.size:
        return None
    return [rate(t, drawn, bare) for t in read_texts(listed)]


def matches(name, string):
    """Whether the string is the name as it is, or matches it as a pattern."""
    if name == string:
        return True
    try:
        return re.fullmatch(name, string, re.S) is not None
    except re.error:  # a text with a parenthesis of its own, named as it is
        return False


FADING = "fading out"  # the note of an entry that names a text only while it fades


def named(table, picture, text):
    """The entry of walks.DECORATION or walks.UNREADABLE that names the text
    (its picture and text as they are, or as patterns, and its font when
    the entry names one after its note), or None. An entry noted as fading
    out names a text only while it is drawn less than whole: the same text
    standing whole below the mark still fails."""
    for entry in table:
        font = entry[4] if len(entry) > 4 else None
        if len(entry) > 3 and entry[3] == FADING and text.alpha >= 1:
            continue
        if matches(entry[0], picture) and matches(entry[1], text.text) and font in (None, text.font):
            return entry
    return None


def describe(picture, r):
    x, y, w, h = r.text.box
    return '%s: "%s" at %d,%d %dx%d: %.2f:1 by %s, below %.1f:1' % (picture, r.text.label(), x, y, w, h, r.value,
                                                                    r.how, r.need)


def check(pictures, only=None, listing=False):
    """0 when every text reads (or is named), else 1 (reported). With
    `only` (picture names), the texts of just those pictures."""
    names = sorted(n[:-4] for n in os.listdir(pictures) if n.endswith(".png") and not n.endswith(".diff.png"))
    if only is not None:
        names = [n for n in names if n in only]
    failures, known, rated, unrated, used = [], [], 0, 0, set()
    rows = []
    for name in names:
        ratings = rate_picture(pictures, name)
        if ratings is None:
            failures.append("%s: no text-less copy beside it (the program's -screenshottexts)" % name)
            continue
        for r in ratings:
            if named(walks.DECORATION, name, r.text):
                continue
            if r.value is None:
                unrated += 1
                continue
            rated += 1
            if not r.fails():
                continue
            entry = named(walks.UNREADABLE, name, r.text)
            rows.append((name, r))
            if entry:
                used.add(entry)
                known.append("to be mended: " + describe(name, r))
            else:
                failures.append(describe(name, r))
    if listing:
        print("| picture | text | measured | needs |\n|---|---|---|---|")
        for name, r in rows:
            print("| %s | %s | %.2f:1 | %.1f:1 |" % (name, r.text.label().replace("|", "\\|"), r.value, r.need))
    for line in known:
        print(line)
    if only is None:
        for entry in walks.UNREADABLE:
            if entry not in used:
                print("not below the mark in these pictures (its line in readability.UNREADABLE goes once its looks"
                      " are mended): %s %r" % (entry[0], entry[1]))
    if failures:
        print("\n".join(failures))
        print("(a text below the mark is mended, or named in readability.UNREADABLE with its ratio until it is)")
        return 1
    print("%d texts in %d pictures read against what is drawn behind them (%d known low, %d covered or drawn over)" %
          (rated - len(known), len(names), len(known), unrated))
    return 0


def self_test():
    """Made-up pictures, drawn and text-less, with their lists: a 1.5:1 text
    that no list names fails, a 10:1 one passes, the outline does not count
    for the text, large text needs 3:1, a text as faint as its background
    fails, a covered one is not rated, a text named in walks.UNREADABLE
    does not fail, and a flake passing over a text's plate is not its plate."""
    cream, yellow, red, grey = (255, 248, 225), (240, 200, 40), (90, 20, 20), (64, 64, 64)
    failures = []
    if not 1.4 <= ratio(yellow, cream) <= 1.6:
        failures.append("the low pair is %.2f:1, not about 1.5:1" % ratio(yellow, cream))
    if abs(ratio((255, 255, 255), (0, 0, 0)) - 21) > 1e-9:
        failures.append("white on black is not 21:1")

    def case(name, texts, draw, want_fail, unreadable=(), backdrop=None):
        """texts: (colour(s), alpha, size, bold, outline colour or None, text); draw: paints the drawn picture;
        backdrop: paints both pictures first."""
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, walks.TEXTS_FOLDER))
            bare = Image.new("RGB", (60, 24), cream)
            if backdrop:
                backdrop(bare)
            drawn = bare.copy()
            listed = ["left\ttop\twidth\theight\tcolour\talpha\tfont\tsize\tweight\tscale\tover\ttext"]
            for colours, alpha, size, bold, outline, label, *over in texts:
                hexes = ",".join("#%02x%02x%02x" % c for c in colours)
                if outline:
                    for dx, dy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                        listed.append("%d\t%d\t40\t12\t#%02x%02x%02x\t%.3f\tf\t%d\t%s\t1\ttop\t%s" % (
                            10 + dx, 6 + dy, *outline, alpha, size, "bold" if bold else "regular", label))
                listed.append("10\t6\t40\t12\t%s\t%.3f\tf\t%d\t%s\t1\t%s\t%s" % (
                    hexes, alpha, size, "bold" if bold else "regular", "over" if over else "top", label))
            draw(drawn)
            drawn.save(os.path.join(folder, name + ".png"))
            bare.save(os.path.join(folder, walks.TEXTS_FOLDER, name + ".png"))
            with open(os.path.join(folder, walks.TEXTS_FOLDER, name + ".texts"), "w") as f:
                f.write("\n".join(listed) + "\n")
            kept = walks.UNREADABLE
            walks.UNREADABLE = list(unreadable)
            try:
                import contextlib
                import io
                with contextlib.redirect_stdout(io.StringIO()):
                    failed = check(folder) != 0
            finally:
                walks.UNREADABLE = kept
            if failed != want_fail:
                failures.append("%s %s the check" % (name, "passed" if want_fail else "failed"))

    def strokes(colour, outline=None):
        def paint(picture):
            p = picture.load()
            for x in range(12, 48, 3):
                for y in range(8, 16):
                    if outline:
                        for dx in (-1, 1):
                            p[x + dx, y] = outline
                    p[x, y] = colour
        return paint

    case("low", [([yellow], 1, 12, False, None, "Welcome!")], strokes(yellow), True)
    case("high", [([red], 1, 12, False, None, "Welcome!")], strokes(red), False)
    case("low_large", [([yellow], 1, 24, True, None, "RED LEADS!")], strokes(yellow), True)
    case("outlined_low", [([yellow], 1, 12, False, grey, "Killed by Vixen")], strokes(yellow, grey), True)
    case("faint", [([cream], 1, 12, False, None, "gone")], lambda picture: None, True)
    case("covered", [([red], 1, 12, False, None, "under the board")], lambda picture: None, False)
    case("dimmed", [([red], 1, 12, False, None, "behind the box")], strokes((190, 180, 160)), False)
    case("under a panel", [([yellow], 1, 12, False, None, "behind the menu", True)], strokes(yellow), False)
    case("faded out", [([yellow], 0, 12, False, None, "gone")], lambda picture: None, False)
    case("known", [([yellow], 1, 12, False, None, "Welcome!")], strokes(yellow), False,
         unreadable=[("known", "Welcome!", 1.5, "to be mended")])
    # A text named as fading out is let pass while it fades, not when whole.
    case("fading", [([yellow], 0.5, 12, False, None, "Welcome!")], strokes(yellow), False,
         unreadable=[("fading", "Welcome!", 1.5, FADING)])
    case("fading but whole", [([yellow], 1, 12, False, None, "Welcome!")], strokes(yellow), True,
         unreadable=[("fading but whole", "Welcome!", 1.5, FADING)])

    # A grey flake over part of a dark text's strokes on a cream plate: the
    # text is read on its plate; over all of them, it is passed over. The
    # same flake beside a text too faint for the plate still fails.
    def flake(left, right, width=3):
        def paint(picture):
            p = picture.load()
            for x in range(left, right):
                for y in range(8 if width < 3 else 9, 16):
                    if (x - 12) % 3 < width:
                        p[x, y] = (128, 128, 128)
        return paint

    case("flake over part", [([grey], 1, 12, False, None, "CONSOLE")], strokes(grey), False, backdrop=flake(30, 48))
    case("flake over all", [([grey], 1, 12, False, None, "`")], strokes(grey), False, backdrop=flake(12, 48, 2))
    case("flake by a faint text", [([yellow], 1, 12, False, None, "CONSOLE")], strokes(yellow), True,
         backdrop=flake(30, 48))
    print("\n".join(failures) if failures else "contrast self-test passed")
    return 1 if failures else 0


def main():
    args = sys.argv[1:]
    if args == ["--self-test"]:
        sys.exit(self_test())
    if args[:1] == ["--list"] and len(args) == 2:
        sys.exit(check(args[1], listing=True))
    if len(args) != 1:
        sys.exit(__doc__)
    sys.exit(check(args[0]))


if __name__ == "__main__":
    main()
