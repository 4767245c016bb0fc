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
import struct
import sys
import zlib

import walks

CHANNEL = 40
SHARE = 0.002
MIN_PIXELS = 30


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG file" % path)
    at, idat, header = 8, b"", None
    while at < len(data):
        (n,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + n]
        at += 12 + n
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("%s: only 8-bit RGB or RGBA PNG files without interlacing are read" % path)
    bpp = 4 if colour == 6 else 3
    raw, stride = zlib.decompress(idat), width * bpp
    rows, previous, p = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        if kind == 2:
            line = bytearray((v + u) & 255 for v, u in zip(line, previous))
        elif kind != 0:  # unfiltered rows, the most, are taken as they are
            for x in range(stride):
                a = line[x - bpp] if x >= bpp else 0
                b = previous[x]
                c = previous[x - bpp] if x >= bpp else 0
                if kind == 1:
                    line[x] = (line[x] + a) & 255
                elif kind == 3:
                    line[x] = (line[x] + (a + b) // 2) & 255
                elif kind == 4:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if bpp == 3:
            rows.append(bytes(line))
        else:
            rgb = bytearray(width * 3)
            for channel in range(3):
                rgb[channel::3] = line[channel::4]
            rows.append(bytes(rgb))
        previous = line
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def compared(name, width, height):
    """A function telling whether pixel (x, y) of the picture is compared."""
    steady = walks.STEADY.get(name, {})
    only, ignore = steady.get("only"), steady.get("ignore", [])

    def inside(x, y, boxes):
        return any(bx <= x < bx + bw and by <= y < by + bh for bx, by, bw, bh in boxes)
    return lambda x, y: (only is None or inside(x, y, only)) and not inside(x, y, ignore)


def row_counter(name, width, use):
    """A function giving how many pixels of row y are compared: the same for
    every row that the same boxes of walks.STEADY cross, counted once."""
    steady = walks.STEADY.get(name, {})
    boxes = steady.get("only", []) + steady.get("ignore", [])
    counts = {}

    def count(y):
        crossing = tuple(i for i, (_, by, _, bh) in enumerate(boxes) if by <= y < by + bh)
        if crossing not in counts:
            counts[crossing] = sum(1 for x in range(width) if use(x, y))
        return counts[crossing]
    return count


def compare(name, reference, picture, diff_path):
    """None when the picture matches, else the reason."""
    w, h, want = read_png(reference)
    w2, h2, got = read_png(picture)
    if (w, h) != (w2, h2):
        return "is %dx%d, the reference %dx%d" % (w2, h2, w, h)
    use = compared(name, w, h)
    compared_in_row = row_counter(name, w, use)
    total = differing = 0
    marks = [bytearray(r) for r in got]
    for y in range(h):
        a, b = want[y], got[y]
        if a == b:  # most rows: count the compared pixels only
            total += compared_in_row(y)
            continue
        for x in range(w):
            if not use(x, y):
                continue
            total += 1
            i = 3 * x
            if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > CHANNEL:
                differing += 1
                marks[y][i:i + 3] = b"\xff\x00\x00"
    if differing <= max(MIN_PIXELS, SHARE * total):
        return None
    write_png(diff_path, w, h, [bytes(r) for r in marks])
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
