#!/usr/bin/env python3
"""Runs the real program headless through its menus as a player who hosts a
match alone, with a stand-in of the web site on 127.0.0.1: main menu PLAY,
CREATE in the server browser, MAKE IT in the set-up, READY UP in the lobby.
In the map the host's supply scheduler must release a parachute that falls
until a player picks it up or it leaves the room, as the game's own debug
lines tell. It runs in a network namespace of its own (harness.py).

usage: solo_host_supply_drop.py <velmorant> <package> <input_script>
"""
import os
import re
import subprocess
import sys
import tempfile

from harness import isolate
from site_stand_in import SiteStandIn, finish, read_text, run_until, start_headless

velmorant, package, input_script = sys.argv[1:4]
# A host answers discovery broadcasts: in a network namespace of its own.
isolate()
work = tempfile.mkdtemp(prefix="velmorant_supply_drop_")

# Frames of the space bar that get the boot chain (rating splash, intro,
# quote) to the main menu, then the clicks through the menus (window pixels of
# the 1024 x 650 view), each followed by frames for the next screen. The boxes
# of the update check and of the master-server check (whose pages the
# stand-in does not serve, so it gives up after three tries of 5 s) are
# closed with their CONTINUE button.
BOOT_FRAMES = 900
CONTINUE = "click 381 535"
STEPS = [
    (CONTINUE, 30),            # "No new updates available"
    ("click 512 283", 750),    # PLAY: the server browser and its master-server check
    (CONTINUE, 60),            # "Connection unsuccessful": play on without the master
    ("click 760 53", 150),     # CREATE: the game set-up
    ("click 925 603", 150),    # MAKE IT: the addresses are checked and the lobby opens
    ("click 885 133", 3000),   # READY UP: the countdown, then the map runs with no more input
]
lines = ["key space"] * (BOOT_FRAMES // 2) + ["wait 60"]
for action, frames in STEPS:
    lines += [action, "wait %d" % frames]
script = os.path.join(work, "input.txt")
with open(script, "w") as f:
    f.write("\n".join(lines) + "\n")
recording = os.path.join(work, "input.rec")
subprocess.run([input_script, script, recording], check=True, stdout=subprocess.DEVNULL)

# The public address the set-up asks the site for.
site = SiteStandIn({"/santa/my_internet_ip.php": b"127.0.0.1"})
program, out = start_headless(velmorant, package, recording, work, site)

# A drop logs one line, when it ends.
RELEASED = re.compile(r"Supply drop (\d+) released at x (\d+) carrying item (\d+) (fell out of the room|picked up by \d+)")


def drop_ended(log):
    """The spawn id of the first drop that has ended, else None."""
    m = RELEASED.search(log)
    return m.group(1) if m else None


ended = run_until(program, site, lambda: drop_ended(read_text(out)) is not None, 180)

log = read_text(out)
failures = []
if ended is not None:
    failures.append("the program ended by itself with %d" % ended)
released = RELEASED.search(log)
if not released:
    failures.append("no supply drop was released in the hosted match")
else:
    x, item = int(released.group(2)), int(released.group(3))
    if x < 200:
        failures.append("the drop was released at x %d, left of the scheduler's margin" % x)
    if not 1 <= item <= 6:
        failures.append("the drop carries item %d, not a weapon or health" % item)
spawn = drop_ended(log)
if spawn is None:
    failures.append("no released drop was picked up or fell out of the room")
finish(failures, log, work, "hosted alone; supply drop %s released and ended" % spawn)
