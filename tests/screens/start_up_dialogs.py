#!/usr/bin/env python3
"""A game file that cannot be used stops the program with a message box in a
window, whether it is missing or malformed (random bytes, a cut "FORM"
header), and on standard error under -headless: the real program on an X
server without a screen (Xvfb), the box found among the server's windows.

usage: start_up_dialogs.py <velmorant>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from gallery import XServer  # noqa: E402

velmorant = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp(prefix="velmorant_start_up_dialogs_")
files = {
    "missing": os.path.join(work, "missing.win"),
    "random bytes": os.path.join(work, "random.win"),
    "cut header": os.path.join(work, "cut.win"),
}
with open(files["random bytes"], "wb") as f:
    f.write(bytes((i * 7919 + 13) % 251 for i in range(5000)))
with open(files["cut header"], "wb") as f:
    f.write(b"FORM\x10\x00\x00\x00GEN8")
failures = []


def shown_windows(display):
    """The mapped top-level windows of the X server: (width, height)."""
    out = subprocess.run(["xwininfo", "-root", "-children"], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, text=True).stdout
    return [(int(w), int(h)) for w, h in re.findall(r"^\s+0x[0-9a-f]+ .*?\s(\d+)x(\d+)\+", out, re.M)]


def in_a_window(kind, path):
    x = XServer()
    env = dict(os.environ, DISPLAY=x.display, XDG_DATA_HOME=os.path.join(work, "data"), ALSOFT_DRIVERS="null")
    program = subprocess.Popen([velmorant, "-game", path], cwd=work, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 30
        while time.time() < deadline and program.poll() is None:
            if any(w >= 100 and h >= 50 for w, h in shown_windows(x.display)):
                return
            time.sleep(0.2)
        if program.poll() is not None:
            failures.append("%s game file in a window: the program ended (%d) without a message box" %
                            (kind, program.returncode))
        else:
            failures.append("%s game file in a window: no message box came" % kind)
    finally:
        if program.poll() is None:
            program.kill()
        program.wait()
        x.stop()


def headless(kind, path, says):
    run = subprocess.run([velmorant, "-headless", "-game", path], cwd=work, capture_output=True, text=True,
                         env=dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data")), timeout=60)
    if run.returncode == 0:
        failures.append("%s game file under -headless: exit code 0" % kind)
    if says not in run.stderr:
        failures.append("%s game file under -headless: standard error lacks %r: %r" % (kind, says, run.stderr))
    if run.stdout:
        failures.append("%s game file under -headless: standard output is not empty: %r" % (kind, run.stdout))


def malformed_box_command_line():
    """A copy of the program asked for a box with too few words, or a button
    whose id is no number, ends at once with 2 and says why, showing nothing."""
    for words in (["--velmorant-message-box", "64"], ["--velmorant-message-box", "64", "t", "m", "0", "x", "OK"]):
        run = subprocess.run([velmorant, *words], cwd=work, capture_output=True, text=True, timeout=60,
                             env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        if run.returncode != 2 or "--velmorant-message-box:" not in run.stderr:
            failures.append("box command line %r: exit %d, standard error %r" % (words, run.returncode, run.stderr))


malformed_box_command_line()
for kind, path in files.items():
    in_a_window(kind, path)
    headless(kind, path, "Unable to find game!!" if kind == "missing" else "Failed to load the game: " + path)

if failures:
    print("\n".join(failures))
    print("(run folder kept: %s)" % work)
    sys.exit(1)
shutil.rmtree(work, ignore_errors=True)
print("missing and malformed game files: a message box in a window, standard error under -headless")
