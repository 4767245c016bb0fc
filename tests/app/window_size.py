#!/usr/bin/env python3
"""Runs the real program -headless on copies of a game package whose header
asks for a window no display can show: it refuses the package, says why on
standard error with the loader's message, and ends with a failure code.

usage: window_size.py <velmorant> <package>
"""
import os
import struct
import subprocess
import sys
import tempfile

velmorant, package = sys.argv[1:3]
work = tempfile.mkdtemp(prefix="velmorant_window_size_")
data = open(package, "rb").read()


def gen8_body(image):
    at = 8  # after "FORM" and its length
    while at + 8 <= len(image):
        tag, length = image[at:at + 4], struct.unpack_from("<I", image, at + 4)[0]
        if tag == b"GEN8":
            return at + 8
        at += 8 + length
    sys.exit("no GEN8 chunk in " + package)


body = gen8_body(data)
failures = []
for what, offset, value in [("width of all bits set", 60, 0xFFFFFFFF), ("width of 9,110,304", 60, 9110304),
                            ("height of 16,385", 64, 16385)]:
    image = bytearray(data)
    struct.pack_into("<I", image, body + offset, value)
    path = os.path.join(work, "bad.win")
    with open(path, "wb") as f:
        f.write(image)
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), TMPDIR=work)
    run = subprocess.run([velmorant, "-headless", "-game", path], cwd=work, env=env, capture_output=True, text=True,
                         timeout=60)
    said = run.stderr
    if run.returncode == 0:
        failures.append(f"{what}: exit code 0")
    if f"Failed to load the game: {path}: GEN8: window size " not in said or "is larger than any display" not in said:
        failures.append(f"{what}: standard error does not say why: {said!r}")
    if run.stdout:
        failures.append(f"{what}: -headless wrote to standard output: {run.stdout!r}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("refused with the loader's message")
