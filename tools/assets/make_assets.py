#!/usr/bin/env python3
"""Makes the game's sounds, music, intro archive and colour grid from the
recipes in this folder and writes them into the repository:

  assets/sounds/<name>.wav, <name>.json   package sounds and their descriptions
  assets/sounds/sounds.txt                 index, name, kind and length of each
  assets/included/<name>.ogg               the four streamed music tracks
  assets/included/start_sequence/start_seq.zip
  assets/included/colour_grid/colours.ini  (needs the built velmorant-colour-grid)

Usage: make_assets.py [--only sounds|music|intro|colours] [--colour-tool PATH]
The output is the same on every run: sox runs in repeatable mode, the Ogg
streams carry fixed serial numbers and the archive fixed dates.
"""
import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import soundlib  # noqa: E402
import sounds  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
SOUND_DIR = os.path.join(ROOT, "assets", "sounds")
INCLUDED = os.path.join(ROOT, "assets", "included")


def write_json(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f, sort_keys=True)
        f.write("\n")


def make_sounds(index_of):
    made = []
    for name, recipe in sounds.SOUNDS:
        wav = os.path.join(SOUND_DIR, name + ".wav")
        recipe(wav)
        doc = {"index": index_of[name], "file": name + ".wav"}
        write_json(os.path.join(SOUND_DIR, name + ".json"), doc)
        made.append((index_of[name], name, 101, soundlib.duration(wav)))
        print("%3d  %-36s wav  %6.3f s" % (made[-1][0], name, made[-1][3]), flush=True)
    return made


def make_music(index_of):
    import music
    renderer = music.Renderer()
    made = []
    for name in sounds.STREAMED:
        tune = music.TUNES[name]
        wav = soundlib.tmp()
        renderer.render(tune, wav)
        ogg = os.path.join(INCLUDED, name + ".ogg")
        soundlib.ogg(wav, ogg, tune["serial"], quality=1)
        doc = {"index": index_of[name], "kind": 100, "file": "../included/" + name + ".ogg"}
        write_json(os.path.join(SOUND_DIR, name + ".json"), doc)
        made.append((index_of[name], name, 100, soundlib.duration(ogg)))
        print("%3d  %-36s ogg  %6.3f s" % (made[-1][0], name, made[-1][3]), flush=True)
    return made


def write_listing(made):
    path = os.path.join(SOUND_DIR, "sounds.txt")
    old = {}
    if os.path.exists(path):
        for line in open(path):
            if line.startswith("#") or not line.strip():
                continue
            i, n, k, s = line.split()
            old[n] = (int(i), n, int(k), float(s))
    for m in made:
        old[m[1]] = m
    with open(path, "w") as f:
        f.write("# index name kind seconds (written by tools/assets/make_assets.py)\n")
        for m in sorted(old.values()):
            f.write("%d %s %d %.3f\n" % m)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--only", choices=["sounds", "music", "intro", "colours"])
    ap.add_argument("--colour-tool", help="path of the built velmorant-colour-grid")
    args = ap.parse_args()
    os.makedirs(SOUND_DIR, exist_ok=True)
    os.makedirs(INCLUDED, exist_ok=True)
    index_of = dict((n, i) for i, n in sounds.slot_table())
    try:
        made = []
        if args.only in (None, "sounds"):
            made += make_sounds(index_of)
        if args.only in (None, "music"):
            made += make_music(index_of)
        if made:
            write_listing(made)
        if args.only in (None, "intro"):
            import intro
            intro.make(os.path.join(INCLUDED, "start_sequence", "start_seq.zip"))
        if args.only in (None, "colours"):
            if not args.colour_tool:
                print("colours.ini skipped: pass --colour-tool build/<preset>/tools/assets/velmorant-colour-grid")
            else:
                out = os.path.join(INCLUDED, "colour_grid", "colours.ini")
                os.makedirs(os.path.dirname(out), exist_ok=True)
                subprocess.run([args.colour_tool, out], check=True)
                print("colour_grid/colours.ini  %d bytes" % os.path.getsize(out))
    finally:
        soundlib.cleanup()


if __name__ == "__main__":
    main()
