#!/usr/bin/env python3
"""Copies of the real program on 127.0.0.1, each driven through the menus by
a recorded input: A hosts (PLAY, CREATE, MAKE IT), B finds A's game on the
LAN list and joins it. A readies up once B has had time to join; both load
the map, and B's player, walking right, moves on A's copy.

With "match", a third copy C joins too, B fires and A makes B's shot and C
replays it, and the Free For All (3 minutes, set in the host's remembered
set-up) plays to its end on every copy and the next map of the rotation
starts. During the match B plays a taunt from the in-game taunt menu: its
clip, seeded in B's save folder, reaches A and C byte for byte and both play
it. "objective" plays the same three-copy match as a beach-ball game on
the beach map (no shot is checked), followed by a tree capture.

usage: host_and_join.py <velmorant> <package> <input_script> [match|objective]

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
mode = sys.argv[4] if len(sys.argv) > 4 else "pair"
if mode not in ("pair", "match", "objective"):
    sys.exit("unknown mode %r" % mode)
full_match = mode != "pair"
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
    # The end-of-match board waits for the host's click to go on to the next
    # map: a 3-minute match with its warm-up lasts 5550 frames; clicks start
    # a little before its end and go on for five minutes.
    "wait 5250",
] + ["click 512 325", "wait 45"] * 200

JOIN = BOOT + TO_BROWSER + [
    "click " + BROWSER_NEXT_CONNECTION, "wait 120",  # LAN: three discovery rounds
    "click " + BROWSER_FIRST_ROW, "wait 10",
    "click " + BROWSER_JOIN,
    "wait %d" % (HOST_LOBBY_WAIT + 200),
]
# In the map, walk right (the default binding is D); in a match, also fire
# (the left button) at a point ahead now and then.
WALKER = JOIN + ["hold d", "wait 3000"]
# The taunt menu opens at the crosshair while the taunt control (the space
# bar) is held; letting go over the first row plays that taunt.
TAUNT_MENU = ["move 500 300", "wait 20", "hold space", "wait 15", "move 530 355", "wait 15", "release space"]
SHOOTER = (JOIN + ["hold d", "wait 90", "release d"] + ["click 900 300", "wait 30"] * 40 + ["wait 60"] + TAUNT_MENU +
           ["wait 3000"])
IDLE = JOIN + ["wait 3000"]

# The host's remembered set-up: a Free For All of 3 minutes (the shortest)
# with 5 seconds of warm-up on Icebox 1, then Egypt 1.
SHORT_MATCH = """[map_seq]
map0_active=1
map0_map=0
map0_type=1
map1_active=1
map1_map=1
map1_type=1
[lobby]
name=scenario
time=0
max_vic=6
warm=0
"""
# The same, as a beach-ball game on the beach map, then a tree capture on
# Icebox 1.
SHORT_OBJECTIVE_MATCH = SHORT_MATCH.replace("map0_map=0\nmap0_type=1", "map0_map=2\nmap0_type=7").replace(
    "map1_map=1\nmap1_type=1", "map1_map=0\nmap1_type=3")
GAME_TYPE = {"match": 1, "objective": 7}
# In "match", the host allows one taunt slot.
TAUNT_MATCH = SHORT_MATCH + "taunts=1\ntaunt_num=0\n"

# B's recorded taunt: slot 1's clip (raw signed 16-bit samples, a last chunk
# shorter than the others) and its title in player_info.ini.
TAUNT_CLIP = bytes((i * 37 + (i >> 8) * 11) & 0xFF for i in range(3202))
TAUNT_SAVES = {"taunt1.tnt": TAUNT_CLIP, "player_info.ini": b"[taunts]\ntaunt1=scenario taunt\n"}


class Copy:
    """One process of the program with its own save folder and log."""

    def __init__(self, name, script, saves=None):
        self.name = name
        self.folder = os.path.join(work, name)
        self.saves = os.path.join(self.folder, "data", "Velmorant")
        os.makedirs(self.saves)
        for file, content in (saves or {}).items():
            with open(os.path.join(self.saves, file), "wb") as f:
                f.write(content)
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


def join(step, host, client):
    """The number A admitted the client as, after it reached A's lobby."""
    joined = check(step, client.wait_for(r"^joined as client (\d+)$", 240),
                   "%s was not admitted to A's game" % client.name)
    if not joined:
        return None
    number = joined.group(1)
    check(step, host.wait_for(r"^admitted client %s$" % number, 30), "A did not admit %s as client %s" %
          (client.name, number))
    check(step, client.wait_for(r"^lobby open as client$", 30), "%s did not reach A's lobby" % client.name)
    return number


def map_loaded(step, copy, role, count=1):
    """The room of the count-th map the copy loaded."""
    pattern = r"^map room (\d+) loaded as %s$" % role
    deadline = time.time() + 400
    while time.time() < deadline:
        rooms = re.findall(pattern, copy.text(), re.MULTILINE)
        if len(rooms) >= count:
            return rooms[count - 1]
        if copy.process.poll() is not None:
            break
        time.sleep(0.5)
    failures.append("%s: %s did not load map %d" % (step, copy.name, count))
    return None


def run():
    setup = {"match": TAUNT_MATCH, "objective": SHORT_OBJECTIVE_MATCH}.get(mode)
    host = Copy("A", HOST, {"last_lobby.ini": setup.encode()} if setup else None)
    copies.append(host)
    step = "step 1, host and join"
    if not check(step, host.wait_for(r"^lobby open as host$", 240), "A's lobby did not open"):
        return
    clients = [Copy("B", SHOOTER, TAUNT_SAVES) if mode == "match" else Copy("B", WALKER)]
    if full_match:
        clients.append(Copy("C", IDLE))
    copies.extend(clients)
    numbers = [join(step, host, c) for c in clients]
    if failures:
        return
    rooms = [map_loaded(step, host, "host")] + [map_loaded(step, c, "client") for c in clients]
    if failures:
        return
    check(step, len(set(rooms)) == 1, "the copies loaded different maps: %r" % rooms)
    b = numbers[0]
    check(step, host.wait_for(r"^client %s entered the map at" % b, 60), "B's player never reached A")
    check(step, host.wait_for(r"^client %s moved to" % b, 120), "B's player did not move on A's copy")
    if not full_match or failures:
        return

    if mode == "match":
        step = "step 2, a shot of B"
        check(step, host.wait_for(r"^made the shot of client %s weapon" % b, 120), "A did not make B's shot")
        check(step, clients[1].wait_for(r"^replayed the shot of client %s weapon" % b, 60),
              "C did not replay B's shot")

    if mode == "match":
        step = "step 3, B's taunt"
        for c in (host, clients[1]):
            got = check(step, c.wait_for(r"^received taunt 1 of client %s as (\S+)$" % b, 120),
                        "%s did not receive B's taunt" % c.name)
            if got:
                path = os.path.join(c.saves, got.group(1))
                stored = open(path, "rb").read() if os.path.isfile(path) else None
                check(step, stored == TAUNT_CLIP, "%s's copy of B's taunt differs from B's clip" % c.name)
            check(step, c.wait_for(r"^played taunt 1 of client %s$" % b, 120), "%s did not play B's taunt" % c.name)

    step = "step 4, the match to its end"
    ends = []
    for c in copies:
        end = check(step, c.wait_for(r"^MATCH END .*$", 400), "no MATCH END on " + c.name)
        if end:
            ends.append(end.group(0))
    if len(ends) == len(copies):
        # Each copy lists the players in the order it learned of them.
        kills = [sorted(re.findall(r"player (\d+) kills (\S+)", e)) for e in ends]
        check(step, all(k == kills[0] for k in kills), "the copies disagree on the scores:\n" + "\n".join(ends))
        check(step, all(len(k) == 3 for k in kills), "not every player is on the score line:\n" + ends[0])
        types = [re.search(r" type (\S+) ", e).group(1) for e in ends]
        check(step, all(t == str(GAME_TYPE[mode]) for t in types),
              "the match ended as game type %r, not %d" % (types, GAME_TYPE[mode]))
    nexts = [map_loaded(step, host, "host", 2)] + [map_loaded(step, c, "client", 2) for c in clients]
    if None not in nexts:
        check(step, len(set(nexts)) == 1 and nexts[0] != rooms[0],
              "the next map is not the rotation's next on every copy: %r after %s" % (nexts, rooms[0]))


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
if mode == "match":
    print("three copies: joined, B's shot made by A and replayed by C, B's taunt reached A and C and played there, "
          "the match ended alike, the next map started")
elif mode == "objective":
    print("three copies: joined, the beach-ball match ended alike, the next map started")
else:
    print("B joined A's lobby, both loaded the map and B's player moved on A's copy")
