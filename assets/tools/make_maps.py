#!/usr/bin/env python3
"""Sketches the four map grids (assets/maps/*.txt) from a few layout rules:
a solid floor, staggered tiers of floating ledges and ridges one jump apart,
ledges under the props that stand still, and spawn points on the ledges.

The grids are the sources the package builder reads; this script only made
their first draft, and a grid may be edited by hand afterwards (the builder
checks every grid it packs).

    # free   # block (4x4)   = slab (4x2)   / \\ ramps (4x2)
    R spawn point   T torch   D elf doorway   s S d J jump locators
"""
import os
import random

RIDGES = 0.35
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Grid:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.cols, self.rows = -(-w // 32), -(-h // 32)
        self.c = [["."] * self.cols for _ in range(self.rows)]
        self.tile_cols = w // 32  # a tile must end inside the room
        self.tile_rows = h // 32

    def free(self, c0, r0, w, h):
        return all(0 <= c < self.cols and 0 <= r < self.rows and self.c[r][c] == "."
                   for r in range(r0, r0 + h) for c in range(c0, c0 + w))

    def put(self, ch, c0, r0, w, h):
        assert c0 + w <= self.tile_cols and r0 + h <= self.tile_rows, (ch, c0, r0)
        for r in range(r0, r0 + h):
            for c in range(c0, c0 + w):
                self.c[r][c] = ch

    def slab_row(self, c0, r0, slabs):
        for k in range(slabs):
            self.put("=", c0 + 4 * k, r0, 4, 2)

    def text(self, title):
        return f"; {title}: {self.cols} x {self.rows} cells of 32 px\n" + "\n".join("".join(r) for r in self.c) + "\n"


def build(name, w, h, floor_top, floor_blocks, seed, reserved, ledges, spawns, torches=0, test=False, hills=(),
          pyramids=()):
    rng = random.Random(seed)
    g = Grid(w, h)
    # The floor: 128 x 128 blocks, with slabs below where rows remain.
    last = (g.tile_cols // 4) * 4
    for r in range(floor_top, floor_top + 4 * floor_blocks, 4):
        for c in range(0, last, 4):
            g.put("#", c, r, 4, 4)
    rest = g.tile_rows - (floor_top + 4 * floor_blocks)
    if rest >= 2:
        for c in range(0, last, 4):
            g.put("=", c, floor_top + 4 * floor_blocks, 4, 2)
    # Hills on the floor: a ramp up, a flat top of slabs, a ramp down.
    for c, slabs in hills:
        g.put("/", c, floor_top - 2, 4, 2)
        g.slab_row(c + 4, floor_top - 2, slabs)
        g.put("\\", c + 4 + 4 * slabs, floor_top - 2, 4, 2)
    # Stepped pyramids: each layer two cells high and one tile narrower at
    # each end, its ends ramps.
    for c, layers in pyramids:
        for k in range(layers):
            top = floor_top - 2 * (k + 1)
            left, right = c + 4 * k, c + 4 * (2 * layers - k)
            g.put("/", left, top, 4, 2)
            g.slab_row(left + 4, top, (right - left - 4) // 4)
            g.put("\\", right, top, 4, 2)
    # Ledges the props stand on.
    for c, r, slabs in ledges:
        g.slab_row(c, r, slabs)
    keep = set()
    for x, y, pw, ph in reserved:
        for r in range(y // 32 - 1, (y + ph) // 32 + 1):
            for c in range(x // 32 - 1, (x + pw) // 32 + 1):
                keep.add((c, r))
    # Tiers of ledges nine cells apart: the player (seven cells tall) walks
    # under a ledge and reaches it with a double jump. Widths, gaps and the
    # ridges (ledges with ramp ends) vary.
    platforms = []
    tier = 1
    while floor_top - 9 * tier >= 9:
        top = floor_top - 9 * tier
        c = rng.randrange(2, 12)
        while True:
            ridge = rng.random() < RIDGES
            slabs = rng.randrange(1, 3) if ridge else rng.randrange(2, 5)
            width = 4 * slabs + (8 if ridge else 0)
            if c + width > last - 2:
                break
            cells = {(x, y) for x in range(c - 1, c + width + 1) for y in range(top - 7, top + 2)}
            if not cells & keep and g.free(c - 1, top - 7, width + 2, 16):
                if ridge:
                    g.put("/", c, top, 4, 2)
                    g.slab_row(c + 4, top, slabs)
                    g.put("\\", c + 4 + 4 * slabs, top, 4, 2)
                    platforms.append((c + 4, top, 4 * slabs))
                else:
                    g.slab_row(c, top, slabs)
                    platforms.append((c, top, width))
            c += width + rng.randrange(6, 13)
        tier += 1
    # Spawn points stand three cells above the middle of a ledge or of an open
    # stretch of floor, half of them on each side of the room.
    spots = [(c + wd // 2, top - 4) for c, top, wd in platforms if top >= floor_top - 9]
    spots += [(c + 4 + 2 * slabs, floor_top - 6) for c, slabs in hills]
    spots += [(c + 4 * layers + 2, floor_top - 2 * layers - 4) for c, layers in pyramids]
    for c in range(4, last - 4, 2):
        if g.free(c - 1, floor_top - 7, 3, 7):
            spots.append((c, floor_top - 4))
    spots = [(c, r) for c, r in spots if g.c[r][c] == "." and (c, r) not in keep]
    mid = w / 2
    left = sorted([s for s in spots if s[0] * 32 + 16 < mid])
    right = sorted([s for s in spots if s[0] * 32 + 16 > mid])
    nl, nr = spawns
    assert len(left) >= nl and len(right) >= nr, (name, len(left), len(right))
    pick = lambda xs, n: [xs[round(i * (len(xs) - 1) / max(1, n - 1))] for i in range(n)]
    for c, r in pick(left, nl) + pick(right, nr):
        g.c[r][c] = "R"
    if torches:
        step = max(1, len(platforms) // torches)
        for c, top, wd in platforms[::step][:torches]:
            g.c[top - 2][c] = "T"
    if test:
        for k, c in enumerate(range(5, last - 5, 8)[:7]):
            if g.c[floor_top - 1][c] == ".":
                g.c[floor_top - 1][c] = "D"
        # Sixteen jump locators: at ledge ends, then along the floor.
        places = [(c + wd - 1, top - 1) for c, top, wd in platforms]
        places += [(c, floor_top - 1) for c in range(3, last - 3, 2) if g.c[floor_top - 1][c] == "."]
        for k, (c, r) in enumerate(places[:16]):
            g.c[r][c] = "sSdJ"[k % 4]
    with open(os.path.join(ROOT, "maps", name + ".txt"), "w") as fh:
        fh.write(g.text(name))
    return g


def main():
    os.makedirs(os.path.join(ROOT, "maps"), exist_ok=True)
    build("map_test", 2024, 2000, 58, 1, 4, [(1056 - 34, 832 - 30, 76, 61), (416 - 77, 640 - 112, 155, 224),
                                          (1664 - 77, 1824 - 112, 155, 224), (416, 448, 32, 32)], [], (7, 6),
          test=True)
    build("map_icebox1", 4000, 2242, 62, 2, 1, [(2016 - 34, 640 - 30, 76, 61), (768 - 77, 1856 - 112, 155, 224),
                                               (3264 - 77, 1056 - 112, 155, 224), (2256, 1632, 206, 192)],
          [(70, 57, 2)], (7, 7), hills=((30, 3), (84, 2)))
    build("map_egypt1", 4256, 2242, 62, 2, 2, [(2112 - 34, 608 - 30, 76, 61), (1984 - 77, 1864 - 112, 155, 224),
                                              (2224 - 77, 1864 - 112, 155, 224), (2016, 1152, 206, 192),
                                              (904, 600, 114, 232), (3208, 600, 114, 232)],
          [(28, 26, 1), (100, 26, 1), (63, 42, 2)], (12, 12), torches=11, pyramids=((14, 3), (92, 3)))
    build("map_beach1", 3968, 1536, 42, 1, 3, [(1984 - 48, 224 - 48, 96, 96), (224, 1202, 92, 138),
                                              (3648, 1202, 92, 138), (1112, 1152, 206, 192), (2656, 1152, 206, 192)],
          [], (10, 10), hills=((20, 2), (90, 2)))


if __name__ == "__main__":
    main()
