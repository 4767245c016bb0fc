#!/usr/bin/env python3
"""Holds the order of the life cycle's steps.

usage: lifecycle_order.py <velmorant> <bytecode package maker> <expected> [--write]

Runs the program under gdb on a package that starts another game as its child
and ends once it is back (two games, a restart and the return in one
process), records every step the life cycle (runner/app/lifecycle.cpp) calls
from initialisation to the last teardown (lifecycle_trace.py), and compares
the list with the expected one, line by line. --write puts the list recorded
in place of the expected one (after a deliberate change of the order).
"""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

velmorant, make_packages, expected_path = (os.path.abspath(a) for a in sys.argv[1:4])
write = "--write" in sys.argv[4:]
here = os.path.dirname(os.path.abspath(__file__))

work = tempfile.mkdtemp(prefix="velmorant_lifecycle_")
try:
    subprocess.run([make_packages, work], check=True, stdout=subprocess.DEVNULL)
    trace = os.path.join(work, "trace.txt")
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), LIFECYCLE_TRACE=trace)
    run = subprocess.run(["gdb", "-q", "-batch", "-nx", "-x", os.path.join(here, "lifecycle_trace.py"), "--args",
                          velmorant, "-headless", "-game", os.path.join(work, "launch.win"),
                          "-output", os.path.join(work, "out.txt"), "-debugoutput", os.path.join(work, "debug.log")],
                         cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    recorded = printed = []
    if os.path.exists(trace):
        with open(trace) as f:
            recorded = f.read().splitlines()
    if os.path.exists(os.path.join(work, "out.txt")):
        with open(os.path.join(work, "out.txt")) as f:
            printed = f.read().splitlines()
finally:
    shutil.rmtree(work, ignore_errors=True)

if printed != ["launching", "hello", "from script", "from script", "from script", "back"]:
    sys.exit("the program did not run both games:\n%s\n%s" % ("\n".join(printed), run.stdout[-4000:]))
if write:
    with open(expected_path, "w") as f:
        f.write("\n".join(recorded) + "\n")
    print("%d steps written to %s" % (len(recorded), expected_path))
    sys.exit(0)
with open(expected_path) as f:
    expected = f.read().splitlines()
if recorded != expected:
    diff = difflib.unified_diff(expected, recorded, "expected", "recorded", lineterm="")
    sys.exit("the life cycle's steps changed order:\n" + "\n".join(diff))
print("%d steps in their order" % len(recorded))
