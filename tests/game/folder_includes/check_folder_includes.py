#!/usr/bin/env python3
"""Fails when the game's folders do not include one another in one order.

Each folder under game/ holds one thing of the game and includes only
folders below it (game/README.md). Its includes (an #include
"game/<folder>/..." or a relative path) are the edges of a graph over the
folders, which must have no cycle at all, of two folders or of more, so that
the folders can be listed bottom up, each after every folder it includes.
The folder table of game/README.md lists them so; on success the check
prints one such order.

The scripts of higher folders that game/common/upper_scripts.h still
declares for a lower one are called without an include; the check lists
each with the folders that call it, and fails on a name there that no
folder's scripts.h lists.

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


def upper_scripts(game):
    """{declared name: folders that call it} and the names no scripts.h lists."""
    upper = os.path.join(game, "common", "upper_scripts.h")
    if not os.path.exists(upper):
        return {}, []
    definer = {}
    for folder in os.listdir(game):
        scripts = os.path.join(game, folder, "scripts.h")
        if folder not in SHARED and os.path.isfile(scripts):
            with open(scripts, encoding="utf-8") as f:
                for name in LISTED.findall(f.read()):
                    definer[name] = folder
    listed = set(definer)
    with open(upper, encoding="utf-8") as f:
        declared = LISTED.findall(f.read())
    callers = {name: set() for name in declared}
    for folder, _, text in sources(game):
        if "upper_scripts.h" not in text:
            continue
        for name in declared:
            if definer.get(name) != folder and re.search(r"\b" + name + r"\b", text):
                callers[name].add(folder)
    return callers, sorted(set(declared) - listed)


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
    callers, unlisted = upper_scripts(game)
    for name in unlisted:
        faults += 1
        print(f"game/common/upper_scripts.h declares {name}, which no folder's scripts.h lists")
    if faults:
        print(f"{faults} fault(s): include only folders below, and reach a higher folder through a hook it installs")
        return 1
    print("the folders bottom up: " + " ".join(order(edges)))
    for name in sorted(callers):
        print(f"still called upward through game/common/upper_scripts.h: {name} by {' '.join(sorted(callers[name]))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
