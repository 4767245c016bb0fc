#!/usr/bin/env python3
"""Fails when the game's folders do not include one another in one order.

Each folder under game/ holds one thing of the game and includes only
folders below it (game/README.md). Its includes (an #include
"game/<folder>/..." or a relative path) are the edges of a graph over the
folders, which must have no cycle at all, of two folders or of more, so that
the folders can be listed bottom up, each after every folder it includes.
The folder table of game/README.md lists them so; on success the check
prints one such order.

A folder calls another folder's scripts through that folder's scripts.h,
which lists and declares them. A script declared anywhere else (listed in
another folder's macro list, or declared by hand or with
GAME_DECLARE_SCRIPT) is a call the includes do not show, an upward one in
disguise, and fails the check, as does a declared name that no folder's
scripts.h lists. Where a low folder has to reach a higher one, it runs a
hook the higher folder installs (game/common/hook.h).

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


def sources(game):
    """(folder, file name, text) of every file of the folders."""
    for folder in sorted(os.listdir(game)):
        directory = os.path.join(game, folder)
        if not os.path.isdir(directory) or folder in SHARED:
            continue
        for name in sorted(os.listdir(directory)):
            path = os.path.join(directory, name)
            if os.path.isfile(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield folder, name, f.read()


def includes(game):
    """{folder: {included folder: [file -> include, ...]}}, every folder a key."""
    edges = {}
    for folder, name, text in sources(game):
        edges.setdefault(folder, {})
        for match in INCLUDE.finditer(text):
            other = folder_of(match.group(1), folder, game)
            if other and other != folder and other not in SHARED:
                edges[folder].setdefault(other, []).append(f"{name} -> {match.group(1)}")
    return edges


def cycles(edges):
    """The strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, {})):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def ring(edges, component):
    """One cycle through the component's first folder, as a list of folders."""
    inside = set(component)
    start = component[0]
    path, seen = [start], {start}

    def walk(v):
        for w in sorted(edges.get(v, {})):
            if w == start:
                return True
            if w in inside and w not in seen:
                seen.add(w)
                path.append(w)
                if walk(w):
                    return True
                path.pop()
        return False

    walk(start)
    return path + [start]


def order(edges):
    """The folders bottom up: each after every folder it includes."""
    placed, result = set(), []
    remaining = sorted(edges)
    while remaining:
        ready = [f for f in remaining if all(d in placed for d in edges[f])]
        if not ready:
            break  # a cycle: reported by cycles()
        for f in ready:
            placed.add(f)
            result.append(f)
        remaining = [f for f in remaining if f not in placed]
    return result


# The ways a file declares a script: listed in a macro list, declared by the
# declaring macro (not its definition), or as its table entry; and by hand as
# its function, which is a script's only when a folder lists that name.
AS_SCRIPT = (
    LISTED,
    re.compile(r"(?<!define )\bGAME_DECLARE_SCRIPT\((\w+)\)"),
    re.compile(r"\bksc_Script_(\w+)\s*\(\s*CInstance\b"),
)
AS_FUNCTION = re.compile(r"\bValue\s+(\w+)\s*\(\s*(?:::)?(?:game::)?Args\b")


def definers(game):
    """{script name: the folder whose scripts.h lists it}."""
    definer = {}
    for folder in sorted(os.listdir(game)):
        scripts = os.path.join(game, folder, "scripts.h")
        if os.path.isfile(scripts):
            with open(scripts, encoding="utf-8") as f:
                for name in LISTED.findall(f.read()):
                    definer.setdefault(name, folder)
    return definer


def declared_elsewhere(game):
    """Faults for scripts declared outside the folder whose scripts.h lists them."""
    definer = definers(game)
    faults = []
    for folder in sorted(os.listdir(game)):
        directory = os.path.join(game, folder)
        if not os.path.isdir(directory):
            continue
        for name in sorted(os.listdir(directory)):
            path = os.path.join(directory, name)
            if not os.path.isfile(path) or name == "scripts.h":
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            as_script = {script for pattern in AS_SCRIPT for script in pattern.findall(text)}
            for script in sorted(as_script | set(AS_FUNCTION.findall(text))):
                home = definer.get(script)
                if home is None and script in as_script:
                    faults.append(f"{folder}/{name} declares {script}, which no folder's scripts.h lists")
                elif home is not None and home != folder:
                    faults.append(f"{folder}/{name} declares {script}, a script of {home}: include "
                                  f"game/{home}/scripts.h from above it, or run a hook {home} installs")
    return faults


ROW = re.compile(r"^\|\s*`(\w+)`\s*\|", re.M)


def listed_out_of_order(game, edges):
    """Folders the README's folder table lists before a folder they include."""
    readme = os.path.join(game, "README.md")
    if not os.path.exists(readme):
        return []
    with open(readme, encoding="utf-8") as f:
        rows = [r for r in ROW.findall(f.read()) if r in edges]
    place = {folder: i for i, folder in enumerate(rows)}
    faults = [f"game/README.md lists {folder}, which no row of its folder table names" for folder in sorted(edges)
              if folder not in place]
    for folder in rows:
        for below in sorted(edges[folder]):
            if below in place and place[below] > place[folder]:
                faults.append(f"game/README.md lists {folder} before {below}, which it includes")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    game = sys.argv[1]
    edges = includes(game)
    faults = 0
    for component in cycles(edges):
        faults += 1
        path = ring(edges, component)
        print("a cycle of includes: " + " -> ".join(path))
        for a, b in zip(path, path[1:]):
            for line in edges[a][b]:
                print(f"  {a}/{line}")
    for fault in listed_out_of_order(game, edges):
        faults += 1
        print(fault)
    for fault in declared_elsewhere(game):
        faults += 1
        print(fault)
    if faults:
        print(f"{faults} fault(s): include only folders below, and reach a higher folder through a hook it installs")
        return 1
    print("the folders bottom up: " + " ".join(order(edges)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
