#!/usr/bin/env python3
"""Two copies of the real program on 127.0.0.1, each driven through the menus
by a recorded input: A hosts (PLAY, CREATE, MAKE IT), B finds A's game on the
LAN list and joins it. A readies up once B has had time to join; both load
the map, and B's player, walking right, moves on A's copy.

usage: host_and_join.py <velmorant> <package> <input_script>

The copies are synchronised on the lines they log: B starts once A's lobby
is open, and every wait of a recording is counted in frames, so a slower
build (the sanitiser's) plays the same steps, only later.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from site_stand_in import SiteStandIn, read_text

velmorant, package, input_script = sys.argv[1:4]
work = tempfile.mkdtemp(prefix="velmorant_mp_")
site = SiteStandIn()

# Positions in the 1024 x 650 view of the menus.
UPDATE_BOX_CONTINUE = "381 535"  # CONTINUE of the centred message box
BOX_CANCEL = "678 535"  # CANCEL of the same box
MENU_PLAY = "512 283"
BROWSER_CREATE = "760 50"
BROWSER_NEXT_CONNECTION = "194 44"  # the right arrow of Internet / LAN / Specify
BROWSER_FIRST_ROW = "400 290"
BROWSER_JOIN = "910 50"
FORM_MAKE_IT = "925 600"
LOBBY_READY = "885 130"

# From the first room to the main menu, whose update check answers "no
# update" in a box: the space bar skips what can be skipped.
BOOT = ["key space"] * 300 + ["wait 30", "click " + UPDATE_BOX_CONTINUE, "wait 30"]
# PLAY opens the server browser, whose master-server check is cancelled and
# its failure box continued: a LAN game needs no master server.
TO_BROWSER = ["click " + MENU_PLAY, "wait 20", "click " + BOX_CANCEL, "wait 20",
              "click " + UPDATE_BOX_CONTINUE, "wait 20"]

# Frames the host waits in its lobby before READY UP: the client's boot and
# menus take about 800 frames from its start.
HOST_LOBBY_WAIT = 1500

HOST = BOOT + TO_BROWSER + [
    "click " + BROWSER_CREATE, "wait 90",
    # MAKE IT; the address check asks whether to go on without an Internet
    # address (there is none here).
    "click " + FORM_MAKE_IT, "wait 15", "click " + UPDATE_BOX_CONTINUE,
    "wait %d" % HOST_LOBBY_WAIT,
    "click " + LOBBY_READY,
    "wait 3000",
]

CLIENT = BOOT + TO_BROWSER + [
    "click " + BROWSER_NEXT_CONNECTION, "wait 120",  # LAN: three discovery rounds
    "click " + BROWSER_FIRST_ROW, "wait 10",
    "click " + BROWSER_JOIN,
    # Into the map, then walk right (the default binding is D).
    "wait %d" % (HOST_LOBBY_WAIT + 200),
    "hold d",
    "wait 3000",
]


class Copy:
    """One process of the program with its own save folder and log."""

    def __init__(self, name, script):
        self.name = name
        self.folder = os.path.join(work, name)
        os.makedirs(self.folder)
        text = os.path.join(self.folder, "input.txt")
        with open(text, "w") as f:
            f.write("\n".join(script) + "\n")
        recording = os.path.join(self.folder, "input.rec")
        subprocess.run([input_script, text, recording], check=True, stdout=subprocess.DEVNULL)
        self.log = os.path.join(self.folder, "out.log")
        env = dict(os.environ)
        env["XDG_DATA_HOME"] = os.path.join(self.folder, "data")
        site.environment(env)
        self.process = subprocess.Popen(
            [velmorant, "-headless", "-game", package, "-playback", recording, "-output", self.log],
            cwd=self.folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def text(self):
        return read_text(self.log)

    def wait_for(self, pattern, seconds):
        """The first match of the pattern in the log, None when it did not
        come in time or the program ended."""
        deadline = time.time() + seconds
        while True:
            found = re.search(pattern, self.text(), re.MULTILINE)
            if found or time.time() > deadline or self.process.poll() is not None:
                return found
            time.sleep(0.2)

    def stop(self):
        ended = self.process.poll()
        self.process.kill()
        self.process.wait()
        return ended


copies = []
failures = []


def check(step, found, what):
    if not found:
        failures.append("%s: %s" % (step, what))
    return found


def run():
    host = Copy("host", HOST)
    copies.append(host)
    step = "host and join"
    if not check(step, host.wait_for(r"^lobby open as host$", 240), "A's lobby did not open"):
        return
    client = Copy("client", CLIENT)
    copies.append(client)
    joined = check(step, client.wait_for(r"^joined as client (\d+)$", 240), "B was not admitted to A's game")
    if not joined:
        return
    number = joined.group(1)
    check(step, host.wait_for(r"^admitted client %s$" % number, 30), "A did not admit B as client " + number)
    check(step, client.wait_for(r"^lobby open as client$", 30), "B did not reach A's lobby")
    if failures:
        return
    step = "the match starts"
    host_map = check(step, host.wait_for(r"^map room (\d+) loaded as host$", 240), "A did not load the map")
    client_map = check(step, client.wait_for(r"^map room (\d+) loaded as client$", 60), "B did not load the map")
    if not host_map or not client_map:
        return
    check(step, host_map.group(1) == client_map.group(1),
          "A and B loaded different maps (%s, %s)" % (host_map.group(1), client_map.group(1)))
    step = "B moves on A's copy"
    check(step, host.wait_for(r"^client %s entered the map at" % number, 60), "B's player never reached A")
    check(step, host.wait_for(r"^client %s moved to" % number, 120), "B's player did not move on A's copy")


try:
    run()
finally:
    for c in copies:
        ended = c.stop()
        if ended is not None:
            failures.append("%s ended by itself with %d" % (c.name, ended))
    site.shutdown()

if failures:
    print("\n".join(failures))
    for c in copies:
        print("--- %s output ---\n%s" % (c.name, c.text()))
    print("(run folder kept: %s)" % work)
    sys.exit(1)
shutil.rmtree(work, ignore_errors=True)
print("B joined A's lobby, both loaded the map and B's player moved on A's copy")
