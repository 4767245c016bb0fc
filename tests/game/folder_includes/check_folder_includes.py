#!/usr/bin/env python3
"""Fails when two folders of the game's code include each other.

Each folder under game/ holds one thing of the game and includes only
folders below it (game/README.md), so no two folders may include each other,
directly (an #include "game/<folder>/...") or by a relative path. A script a
low folder calls in a higher one is declared in game/common/upper_scripts.h;
each name there must be a script some folder lists in its scripts.h.

usage: check_folder_includes.py <game directory>
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LISTED = re.compile(r"\bSCRIPT\((\w+)\)")
# Folders every folder may use, which include no folder themselves.
SHARED = {"common", "tools"}


def folder_of(path, folder, game):
    """The game folder an include names, or None for one outside game/."""
    if path.startswith("game/"):
        parts = path.split("/")
        return parts[1] if len(parts) > 2 else None
    if "/" in path and not path.startswith("."):
        return None  # runner/, assets/, a system header
    target = os.path.normpath(os.path.join(game, folder, path))
    rel = os.path.relpath(target, game).split(os.sep)
    return rel[0] if len(rel) > 1 and rel[0] != ".." else None


def includes(game):
    """{folder: {included folder: [file -> include, ...]}}"""
    edges = {}
    for folder in sorted(os.listdir(game)):
        directory = os.path.join(game, folder)
        if not os.path.isdir(directory) or folder in SHARED:
            continue
        for name in sorted(os.listdir(directory)):
            path = os.path.join(directory, name)
            if not os.path.isfile(path):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                other = folder_of(match.group(1), folder, game)
                if other and other != folder and other not in SHARED:
                    edges.setdefault(folder, {}).setdefault(other, []).append(f"{name} -> {match.group(1)}")
    return edges


def unlisted_upper_scripts(game):
    upper = os.path.join(game, "common", "upper_scripts.h")
    if not os.path.exists(upper):
        return []
    listed = set()
    for folder in os.listdir(game):
        scripts = os.path.join(game, folder, "scripts.h")
        if folder not in SHARED and os.path.isfile(scripts):
            with open(scripts, encoding="utf-8") as f:
                listed.update(LISTED.findall(f.read()))
    with open(upper, encoding="utf-8") as f:
        return sorted(set(LISTED.findall(f.read())) - listed)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    game = sys.argv[1]
    edges = includes(game)
    faults = 0
    for a in sorted(edges):
        for b in sorted(edges[a]):
            if a < b and a in edges.get(b, {}):
                faults += 1
                print(f"{a} and {b} include each other:")
                for line in edges[a][b]:
                    print(f"  {a}/{line}")
                for line in edges[b][a]:
                    print(f"  {b}/{line}")
    for name in unlisted_upper_scripts(game):
        faults += 1
        print(f"game/common/upper_scripts.h declares {name}, which no folder's scripts.h lists")
    if faults:
        print(f"{faults} fault(s): make the lower folder call up through game/common/upper_scripts.h or a hook")
        return 1
    print("no two folders of the game include each other")
    return 0


if __name__ == "__main__":
    sys.exit(main())
