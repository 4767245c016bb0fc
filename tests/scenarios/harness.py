"""The harness of the scenarios that play the game across processes: copies
of the real program, each with its own save folder and log, driven through
the menus and the maps by input that the scenario writes while the copy runs
(the program plays back a named pipe, see input_script.cpp --live), in a
network namespace of the scenario's own.

A scenario waits for the lines the copies log (a lobby open, a client
admitted, a kill) rather than counting frames, so a slow or loaded machine
plays the same steps, only later.
"""
import fcntl
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

from site_stand_in import SiteStandIn, read_text

# CTest counts a scenario that ends with this code as skipped.
SKIP = 77
_INSIDE = "VELMORANT_SCENARIO_NAMESPACE"

# Positions in the 1024 x 650 view of the menus.
BOX_CONTINUE = "381 535"  # CONTINUE of the centred message box
BOX_CANCEL = "678 535"  # CANCEL of the same box
MENU_PLAY = "512 283"
BROWSER_CREATE = "760 50"
BROWSER_NEXT_CONNECTION = "194 44"  # the right arrow of Internet / LAN / Specify
BROWSER_FIRST_ROW = "400 290"
BROWSER_JOIN = "910 50"
FORM_MAKE_IT = "925 600"
LOBBY_READY = "885 130"
BOARD_NEXT = "512 325"  # a click on the end-of-match board goes on

# The view of the maps (see aim_point).
VIEW_W, VIEW_H = 1024, 650

# Two controls move in every copy's settings: the talk control from T to F9
# (a T typed into the match's console would open the chat line, which takes
# the keyboard's last character, so the console word would lose its "t"),
# and the console from its default key 223 (the key left of 1 on a UK
# keyboard; a played-back 223 reaches the game as 192, which is not the
# console control) to F10.
CONTROLS = b"\n[controls]\ntalk=120\nconsole=121\n"

# Keys of the default bindings.
KEY_LEFT, KEY_RIGHT, KEY_JUMP = "a", "d", "w"
CONSOLE_KEY = "121"  # F10 opens and closes the console (see CONTROLS)


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def _loopback_up():
    """Brings up lo in this namespace (the ioctl that `ip link set lo up`
    makes), so 127.0.0.1 and 127.255.255.255 work inside it."""
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH14x", b"lo", 0)
        flags = struct.unpack("16sH14x", fcntl.ioctl(s, siocgifflags, request))[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sH14x", b"lo", flags | iff_up))


# Loss and duplication of the game's datagrams on loopback, where every
# datagram passes once: each direction of every link loses `drop` percent and
# doubles `dup` percent of its datagrams.
LOSS_RULES = """table netdev scenario_loss {
  chain lo_in {
    type filter hook ingress device "lo" priority 0; policy accept;
    meta l4proto udp numgen random mod 100 < %(drop)d drop
    meta l4proto udp numgen random mod 100 < %(dup)d dup to "lo"
  }
}
"""


def isolate(drop=0, dup=0):
    """Runs the rest of the calling scenario in a network namespace of its
    own: the script starts itself again under unshare (as root `--net`,
    otherwise `--net --map-root-user`) and brings up its loopback there, so
    broadcasts on 127.255.255.255 reach only this scenario's copies. With
    drop or dup, nftables on that loopback loses and doubles UDP datagrams.
    Where no namespace (or no loss rule) can be made, the scenario is
    skipped with the reason."""
    if os.environ.get(_INSIDE) != "1":
        command = ["unshare", "--net"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
        try:
            probe = subprocess.run(command + ["true"], capture_output=True, text=True)
        except FileNotFoundError:
            skip("unshare is not installed, so the scenario cannot have a network namespace of its own")
        if probe.returncode != 0:
            skip("no network namespace can be made here (%s): %s" % (" ".join(command), probe.stderr.strip()))
        os.environ[_INSIDE] = "1"
        sys.stdout.flush()
        os.execvp(command[0], command + [sys.executable] + sys.argv)
    _loopback_up()
    if drop or dup:
        try:
            made = subprocess.run(["nft", "-f", "-"], input=LOSS_RULES % {"drop": drop, "dup": dup},
                                  capture_output=True, text=True)
        except FileNotFoundError:
            skip("nft (Debian's nftables) is not installed, so no datagram can be lost on purpose")
        if made.returncode != 0:
            skip("the namespace takes no nftables rule: " + made.stderr.strip())


class LogReader:
    """What a copy of the program has logged so far: its log file (`log`)
    read while it runs, and its process (`process`)."""

    def text(self):
        return read_text(self.log)

    def running(self):
        return self.process.poll() is None

    def wait_for(self, pattern, seconds, start=0):
        """The first match of the pattern in the log from offset `start`;
        None when it did not come in time or the program ended."""
        deadline = time.time() + seconds
        regex = re.compile(pattern, re.MULTILINE)
        while True:
            found = regex.search(self.text(), start)
            if found or time.time() > deadline or not self.running():
                return found
            time.sleep(0.2)

    def wait_count(self, pattern, count, seconds):
        """All matches once there are `count` of them; None when not in time."""
        deadline = time.time() + seconds
        regex = re.compile(pattern, re.MULTILINE)
        while True:
            found = list(regex.finditer(self.text()))
            if len(found) >= count:
                return found
            if time.time() > deadline or not self.running():
                return None
            time.sleep(0.2)


class Copy(LogReader):
    """One process of the program with its own save folder, log, stand-in of
    the web site and live input; `options` are command-line options added to
    the program's."""

    def __init__(self, run, name, saves=None, late_pages=None, options=()):
        self.run = run
        self.name = name
        self.folder = os.path.join(run.work, name)
        self.saves = os.path.join(self.folder, "data", "Velmorant")
        os.makedirs(self.saves)
        saves = dict(saves or {})
        info = saves.get("player_info.ini", b"")
        saves["player_info.ini"] = (info if isinstance(info, bytes) else info.encode()) + CONTROLS
        for file, content in saves.items():
            with open(os.path.join(self.saves, file), "wb") as f:
                f.write(content if isinstance(content, bytes) else content.encode())
        self.site = SiteStandIn(late=late_pages)
        pipe = os.path.join(self.folder, "input.pipe")
        os.mkfifo(pipe)
        self.feeder = subprocess.Popen([run.input_script, "--live", pipe], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True)
        self.sent = 0
        self.played = 0
        threading.Thread(target=self._count_played, daemon=True).start()
        self.log = os.path.join(self.folder, "out.log")
        env = dict(os.environ)
        env["XDG_DATA_HOME"] = os.path.join(self.folder, "data")
        # The program's temporary files go with the run's folder.
        env["TMPDIR"] = self.folder
        # Discovery broadcasts stay on the loopback network (of the namespace).
        env["VELMORANT_BROADCAST"] = "127.255.255.255"
        # Each supply drop's end is logged, which the drop checks read.
        env["VELMORANT_LOG_DROPS"] = "1"
        self.site.environment(env)
        self.process = subprocess.Popen(
            [run.velmorant, "-headless", "-game", run.package, "-playback", pipe, "-output", self.log] + list(options),
            cwd=self.folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _count_played(self):
        for line in self.feeder.stdout:
            if line.strip().isdigit():
                self.played = int(line)

    def send(self, *lines):
        """Input lines (input_script.cpp's script), played after the lines
        sent before them."""
        try:
            self.feeder.stdin.write("".join(line + "\n" for line in lines))
            self.feeder.stdin.flush()
            self.sent += len(lines)
        except (BrokenPipeError, ValueError):
            pass

    def played_all(self, seconds=120):
        """Waits until the program has played every line sent so far."""
        deadline = time.time() + seconds
        while self.played < self.sent:
            if time.time() > deadline or not self.running():
                return False
            time.sleep(0.1)
        return True

    def stop(self):
        """Ends the copy; its exit code when it had ended by itself."""
        ended = self.process.poll()
        self.process.kill()
        self.process.wait()
        self.feeder.kill()
        self.feeder.wait()
        self.site.shutdown()
        return ended


class Checks:
    """The failures of a run's steps, each named by its step."""

    def __init__(self):
        self.failures = []

    def check(self, step, found, what):
        if not found:
            self.failures.append("%s: %s" % (step, what))
        return found

    def fail(self, step, what):
        self.failures.append("%s: %s" % (step, what))


class Run(Checks):
    """One scenario: its copies, its failures and its report."""

    def __init__(self, velmorant, package, input_script, prefix):
        super().__init__()
        self.velmorant, self.package, self.input_script = velmorant, package, input_script
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.copies = []

    def copy(self, name, saves=None, late_pages=None, options=()):
        c = Copy(self, name, saves, late_pages, options)
        self.copies.append(c)
        return c

    def finish(self, body, success):
        """Runs the scenario's body, stops every copy and reports: the
        failures with every copy's output (the run's folder kept), else the
        success line."""
        try:
            body()
        finally:
            for c in self.copies:
                ended = c.stop()
                if ended is not None:
                    self.failures.append("%s ended by itself with %d" % (c.name, ended))
        if self.failures:
            print("\n".join(self.failures))
            for c in self.copies:
                print("--- %s output ---\n%s" % (c.name, c.text()))
            print("(run folder kept: %s)" % self.work)
            # Named again last, where the end of a long log shows them.
            print("\n".join("failed step: " + f for f in self.failures))
            sys.exit(1)
        shutil.rmtree(self.work, ignore_errors=True)
        print(success)


# ---- the menus ----

UPDATE_CHECKED = re.compile(r"^update check: ", re.MULTILINE)
SERVER_LISTED = r"^server listed: "


def at_main_menu(copy):
    """The main menu's update check has its answer: its box now shows the
    result, which CONTINUE closes. Until then the box shows only CANCEL,
    however many frames have passed: the answer comes from the copy's site
    in real time, late on a loaded machine."""
    return UPDATE_CHECKED.search(copy.text()) is not None


def boot(*copies):
    """From the first room to the main menu, for every copy at once: the
    space bar skips what can be skipped until the menu's update check has
    its answer, whose box is then continued. False when a copy did not get
    there."""
    deadline = time.time() + 400
    waiting = list(copies)
    while waiting:
        for c in waiting:
            c.send(*["key space"] * 10)
        for c in waiting:
            c.played_all()
        for c in [c for c in waiting if at_main_menu(c)]:
            c.send("wait 45", "click " + BOX_CONTINUE, "wait 20")
            waiting.remove(c)
        if time.time() > deadline or any(not c.running() for c in waiting):
            return False
    return True


def to_browser(copy):
    """PLAY opens the server browser, whose master-server check is cancelled
    and its failure box continued: a LAN game needs no master server."""
    copy.send("click " + MENU_PLAY, "wait 20", "click " + BOX_CANCEL, "wait 20", "click " + BOX_CONTINUE,
              "wait 20")


def host_game(copy):
    """The host's way to its lobby: PLAY, CREATE, MAKE IT; the address check
    asks whether to go on without an Internet address (there is none)."""
    if not boot(copy):
        return False
    to_browser(copy)
    copy.send("click " + BROWSER_CREATE, "wait 90", "click " + FORM_MAKE_IT, "wait 15", "click " + BOX_CONTINUE)
    return copy.wait_for(r"^lobby open as host$", 180) is not None


def join_game(*copies):
    """The clients' way into the host's lobby: PLAY, the LAN list, and once
    the copy's list shows a server (the host's answer to its discovery comes
    in real time), the first row and JOIN. The copies whose list showed no
    server, or None when the copies did not reach the main menu."""
    if not boot(*copies):
        return None
    for c in copies:
        to_browser(c)
        c.send("click " + BROWSER_NEXT_CONNECTION)
    unlisted = []
    for c in copies:
        if c.wait_for(SERVER_LISTED, 90) is None:
            unlisted.append(c)
        else:
            c.send("wait 10", "click " + BROWSER_FIRST_ROW, "wait 10", "click " + BROWSER_JOIN)
    return unlisted


def admitted(run, step, host, client):
    """The number the host admitted the client as, once it is in the lobby."""
    joined = run.check(step, client.wait_for(r"^joined as client (\d+)$", 300),
                       "%s was not admitted to %s's game" % (client.name, host.name))
    if not joined:
        return None
    number = joined.group(1)
    run.check(step, host.wait_for(r"^admitted client %s$" % number, 60),
              "%s did not admit %s as client %s" % (host.name, client.name, number))
    run.check(step, client.wait_for(r"^lobby open as client$", 60), "%s did not reach the lobby" % client.name)
    return number


def own_number(copy):
    """This copy's computer number: a copy logs the respawns of its own
    player only."""
    found = re.search(r"^player (\d+) respawned at", copy.text(), re.MULTILINE)
    return found.group(1) if found else None


def map_loaded(run, step, copy, count=1, seconds=400):
    """The room of the count-th map the copy loaded."""
    found = copy.wait_count(r"^map room (\d+) loaded as \w+$", count, seconds)
    if not found:
        run.fail(step, "%s did not load map %d" % (copy.name, count))
        return None
    return found[count - 1].group(1)


def start_match(run, host, clients, setup, extra_saves=None):
    """The host opens its lobby with the remembered set-up `setup` (the text
    of last_lobby.ini), every client joins, the host readies up and every
    copy loads the first map. The client numbers, or None after a failure."""
    step = "joining"
    if not run.check(step, host_game(host), "%s's lobby did not open" % host.name):
        return None
    unlisted = join_game(*clients)
    if unlisted is None:
        run.fail(step, "the clients did not reach the main menu")
        return None
    for c in unlisted:
        run.fail(step, "%s's LAN list never showed %s's game" % (c.name, host.name))
    if run.failures:
        return None
    numbers = [admitted(run, step, host, c) for c in clients]
    if run.failures:
        return None
    # The lobby's exchanges (rosters, taunt titles) settle before READY UP.
    time.sleep(8)
    host.send("wait 30", "click " + LOBBY_READY)
    rooms = [map_loaded(run, step, c) for c in [host] + clients]
    if run.failures:
        return None
    run.check(step, len(set(rooms)) == 1, "the copies loaded different maps: %r" % rooms)
    return numbers


# ---- what the logs say ----

MATCH_END = r"^MATCH END .*$"


def score_rows(line):
    """The score rows of a MATCH END line, sorted by player."""
    return sorted(re.findall(r"player (\d+) kills (\S+) wins (\S+) deaths (\S+) team (\S+)", line))


def match_ends(run, step, copies, seconds=600):
    """Every copy's MATCH END line, once each has one."""
    ends = []
    for c in copies:
        end = run.check(step, c.wait_for(MATCH_END, seconds), "no MATCH END on " + c.name)
        if end:
            ends.append(end.group(0))
    return ends if len(ends) == len(copies) else None


def same_score_rows(run, step, ends, players):
    rows = [score_rows(e) for e in ends]
    run.check(step, all(r == rows[0] for r in rows), "the copies disagree on the score rows:\n" + "\n".join(ends))
    run.check(step, len(rows[0]) == players, "not every player is on the score rows:\n" + ends[0])
    return rows[0]


def lines(copy, pattern):
    return re.findall(pattern, copy.text(), re.MULTILINE)


def aim_point(player, target, room_w, room_h):
    """The window point of the crosshair that puts it on room point `target`
    while the local player stands at room point `player`: the view follows
    the point halfway between the two, kept inside the room. None when the
    target is too far away to be on the screen."""
    point = []
    for p, t, view, room in ((player[0], target[0], VIEW_W, room_w), (player[1], target[1], VIEW_H, room_h)):
        start = min(max((p + t) / 2 - view / 2, 0), room - view)
        point.append(int(round(t - start)))
    if not (0 <= point[0] < VIEW_W and 0 <= point[1] < VIEW_H):
        return None
    return tuple(point)


# ---- the match ----

def setup(maps, **lobby):
    """The text of a host's remembered set-up (last_lobby.ini): the map
    rotation as (map, game type) pairs and the [lobby] settings. By default
    the shortest match (3 minutes) with 5 seconds of warm-up and the largest
    victory limit (50)."""
    text = "[map_seq]\n"
    for n, (map_index, game_type) in enumerate(maps):
        text += "map%d_active=1\nmap%d_map=%d\nmap%d_type=%d\n" % (n, n, map_index, n, game_type)
    settings = {"name": "scenario", "time": 0, "max_vic": 6, "warm": 0}
    settings.update(lobby)
    return text + "[lobby]\n" + "".join("%s=%s\n" % item for item in settings.items())


ICEBOX, EGYPT, BEACH = 0, 1, 2
# The map rooms by the room number the copies log, and their sizes.
ROOM_SIZE = {2: (4000, 2242), 3: (4256, 2242), 5: (3968, 1536)}
# A standing player's y on the bottom floor of each map, and its x at the
# left and the right wall.
FLOOR_Y = {2: 1895, 3: 1895, 5: 1255}
PLAYER_SIDE = 30
RUN_PER_FRAME = 16  # the walking speed at room speed 30

# Weapons: the key that selects each gun (F1 to F6), the mine's button.
WEAPON_KEY = {0: "112", 1: "113", 2: "114", 3: "115", 4: "116", 5: "117"}
MINE = 20
DEBUG_WORD = "quietsleighbell"

# Walking with a double jump now and then gets over the maps' hills and low
# platforms.
JUMP_WALK = ["key " + KEY_JUMP, "wait 8", "key " + KEY_JUMP, "wait 20"]


def arm_everybody(host):
    """The host's console: the debug word, then every weapon with 200 rounds
    for every player (the clients are told)."""
    host.send("key " + CONSOLE_KEY, "wait 10", "type " + DEBUG_WORD, "key enter", "wait 5",
              "type give_all_to_all", "key enter", "wait 5", "key " + CONSOLE_KEY, "wait 10")


def arm_and_check(run, step, host, client, tries=4, arm=True):
    """Arms every player from the host's console (see arm_everybody) until
    the client's player holds the submachine gun: a shot of it up in the
    air, made by the host, shows the grant arrived. The console takes keys
    only while the host's player is in play, so the first try may come too
    early after a respawn. Without `arm` the host's own input arms them
    (a recording): the client's shots wait for the grant."""
    number = own_number(client)
    made = r"^made the shot of client %s weapon 1 from " % number
    for attempt in range(tries):
        if arm:
            arm_everybody(host)
            host.played_all(60)
        client.send("wait 30", "key " + WEAPON_KEY[1], "wait 5", "click 512 100", "wait 10")
        client.played_all(60)
        if host.wait_for(made, 8):
            return True
        time.sleep(2)
    run.fail(step, "the host's console did not arm %s's player" % client.name)
    return False


def to_wall(copy, key):
    """Walks (and jumps) towards one side of the room long enough to cross
    the whole map: the player ends against the wall, wherever it started."""
    copy.send("hold " + key, *(JUMP_WALK * 22), "release " + key, "wait 45")


def walk(copy, key, frames):
    """Walks `frames` + 1 frames: RUN_PER_FRAME pixels each on a free floor."""
    copy.send("hold " + key, "wait %d" % frames, "release " + key, "wait 15")


def wall_x(room, side):
    width = ROOM_SIZE[room][0]
    return PLAYER_SIDE if side == "left" else width - PLAYER_SIDE - 1


def fire_at(copy, room, player, target, weapon, frames):
    """Selects the weapon and holds the fire button with the crosshair on
    room point `target`, the player standing at `player`."""
    aim = aim_point(player, target, *ROOM_SIZE[room])
    # The view moves halfway to where the crosshair asks each frame: the
    # crosshair settles on the target within a few frames.
    copy.send("key " + WEAPON_KEY[weapon], "move %d %d" % aim, "wait 15", "press %d %d" % aim, "wait %d" % frames,
              "lift", "wait 5")


def seen_at(watcher, shooter):
    """Where the host's copy `watcher` sees the player of the client copy
    `shooter` stand: the shooter fires a snowball straight up, and the host's
    line of that shot names the position it knew the shooter at. None when
    the host logged no such shot."""
    since = len(watcher.text())
    shooter.send("key " + WEAPON_KEY[0], "wait 5", "click 512 100", "wait 10")
    shot = watcher.wait_for(r"^made the shot of client %s weapon 0 from (-?\d+) (-?\d+)$" % own_number(shooter), 60,
                            since)
    return (int(shot.group(1)), int(shot.group(2))) if shot else None


def stand_at(watcher, walker, x, at, tries=4):
    """Walks the client copy `walker`'s player from `at` (its position as
    last seen) until it stands within two steps of room x `x`, as the host's
    copy `watcher` sees it (see seen_at): a walk over the sand's slopes, or
    against a hill, covers less than RUN_PER_FRAME a frame. Where it stands
    in the end; None when the host logged none of its shots."""
    for _ in range(tries):
        frames = round(abs(x - at[0]) / RUN_PER_FRAME)
        if frames > 1:
            walk(walker, KEY_LEFT if x < at[0] else KEY_RIGHT, frames - 1)
        at = seen_at(watcher, walker)
        if at is None or abs(at[0] - x) <= 2 * RUN_PER_FRAME:
            break
    return at


BALL_PUSHED = r"^ball pushed with weapon (\d+) at (\d+) (\d+)$"
BALL_AT_REST = r"^ball at rest at (\d+) (\d+)$"
GOAL = r"^goal for the (green|red) team by player (\d+)$"


def ball_rest(watcher, since, seconds=20, start=0):
    """Where the ball lies, as the watcher's copy logs it from its log
    offset `start` on, once a shot fired at its log offset `since` has
    played out: where it came to rest after the shot's last push, or, when
    the shot pushed nothing within 5 s, where it lay before. Without `since`
    (no shot yet), where it came to rest after the last push since `start`.
    (x, y), or None when it did not come to rest in time."""
    deadline = time.time() + seconds
    if since is not None and not watcher.wait_for(BALL_PUSHED, 5, since):
        lying = [m for m in re.finditer(BALL_AT_REST, watcher.text(), re.MULTILINE) if m.start() >= start]
        return (int(lying[-1].group(1)), int(lying[-1].group(2))) if lying else None
    while time.time() < deadline:
        text = watcher.text()
        last_push = max((m.end() for m in re.finditer(BALL_PUSHED, text, re.MULTILINE) if m.start() >= start),
                        default=start)
        found = watcher.wait_for(BALL_AT_REST, deadline - time.time(), last_push)
        if not found:
            return None
        # A blast may push the ball again after it seemed to lie still.
        if not re.search(BALL_PUSHED, watcher.text()[found.end():], re.MULTILINE):
            return int(found.group(1)), int(found.group(2))
    return None


def push_ball_to_goal(watcher, pusher, room, tries=15, start=0):
    """The pusher's player, armed with rockets, follows the beach ball to
    where the watcher's copy logs it came to rest (it lies on the sand in
    the middle of the map at first, and again after each kick-off), stands
    to its right and fires a rocket at it, until the ball goes in a goal:
    from the right, into the left (green) castle. Each rocket sends the ball
    hundreds of pixels left; a burst of the submachine gun barely moves it,
    and as often to the right as to the left. The pusher starts from the
    right wall, and again after a blast of its own has killed it. Only what
    the watcher logged from its log offset `start` on counts (after a
    kick-off, its line's offset). The goal as the watcher logged it, None
    when there was none after `tries` shots."""
    to_wall(pusher, KEY_RIGHT)
    at = (wall_x(room, "right"), FLOOR_Y[room])
    respawned = r"^player %s respawned at" % own_number(pusher)
    since = since_pusher = None
    for attempt in range(tries):
        spot = ball_rest(watcher, since, start=start)
        if watcher.wait_for(GOAL, 1, start) or not spot:
            break
        if since is not None and pusher.wait_for(respawned, 0, since_pusher):
            # Caught in a blast: it starts again from the right wall.
            to_wall(pusher, KEY_RIGHT)
            at = (wall_x(room, "right"), FLOOR_Y[room])
        stand = min(spot[0] + (480, 400, 560)[attempt % 3], wall_x(room, "right"))
        at = stand_at(watcher, pusher, stand, at)
        if at is None:
            break
        pusher.played_all(60)
        since, since_pusher = len(watcher.text()), len(pusher.text())
        fire_at(pusher, room, at, spot, 2, 3)
        pusher.played_all(60)
    return watcher.wait_for(GOAL, 10, start)


KILL = r"^player (\d+) killed player (\d+) with weapon (\d+)$"


def kill_across(run, step, room, shooter, victim, everyone, tries=3, side="left"):
    """The shooter's copy kills a player of another copy with the
    submachine gun: the victim walks to the wall on `side`, the shooter too
    and then 25 frames back, so they stand 400 pixels apart on the bottom
    floor, and the shooter fires at the victim (a player of a third copy
    standing in between takes the shots as well). Tried again when no kill
    came. The kill as (killer, victim, victim's copy, weapon; the snowball
    gun when the grant of weapons had not arrived yet) once every copy
    logged it; None otherwise."""
    killer = own_number(shooter)
    floor = FLOOR_Y[room]
    wanted = r"^player %s killed player (\d+) with weapon (\d+)$" % killer
    wall, back = (KEY_LEFT, KEY_RIGHT) if side == "left" else (KEY_RIGHT, KEY_LEFT)
    at = wall_x(room, side)
    stand = at + (25 if side == "left" else -25) * RUN_PER_FRAME
    for attempt in range(tries):
        since = len(shooter.text())
        to_wall(victim, wall)
        to_wall(shooter, wall)
        shooter.played_all(120)
        walk(shooter, back, 24)
        victim.played_all(120)
        shooter.played_all(60)
        fire_at(shooter, room, (stand, floor), (at, floor - 20), 1, 90)
        shooter.played_all(60)
        kill = shooter.wait_for(wanted, 20, since)
        if kill and kill.group(1) != killer:
            dead = kill.group(1)
            line = r"^player %s killed player %s with weapon %s$" % (killer, dead, kill.group(2))
            missing = [c.name for c in everyone if not c.wait_for(line, 30)]
            run.check(step, not missing, "the kill of %s by %s is not logged on %s" % (dead, killer, ", ".join(missing)))
            owner = [c for c in everyone if own_number(c) == dead]
            return killer, dead, owner[0] if owner else None, kill.group(2)
        # Nobody stood in the line of fire: wait for respawns and go again.
        time.sleep(6)
    run.fail(step, "%s's player %s killed nobody in %d tries" % (shooter.name, killer, tries))
    return None


def death_scene(run, step, owner, victim_number, everyone):
    """Every copy shows the death scene of the victim; the copies that do
    not own it show it from poses the owner's copy sent (a client's through
    the host, message 118, and every copy's on to the clients, 144)."""
    for c in everyone:
        scene = c.wait_for(r"^death scene of player %s death (\d+) (simulated here|shown from the owner's poses)$" %
                           victim_number, 30)
        if not run.check(step, scene, "%s shows no death scene of player %s" % (c.name, victim_number)):
            continue
        own = scene.group(2) == "simulated here"
        run.check(step, own == (c is owner), "%s %s the ragdoll of player %s" %
                  (c.name, "simulates" if own else "does not simulate", victim_number))
        if c is not owner:
            run.check(step, c.wait_for(r"^ragdoll pose of player %s death %s received$" % (victim_number,
                                                                                          scene.group(1)), 30),
                      "%s received no ragdoll pose of player %s's death" % (c.name, victim_number))


def next_map(run, step, host, everyone):
    """The host's click on the end-of-match board goes on to the rotation's
    next map; every copy loads it. The rooms of the first and the next map
    on every copy, None after a failure."""
    deadline = time.time() + 300
    while len(lines(host, r"^map room \d+ loaded")) < 2 and time.time() < deadline and host.running():
        host.send("click " + BOARD_NEXT, "wait 30")
        host.played_all(30)
    first = lines(host, r"^map room (\d+) loaded")[0]
    nexts = [map_loaded(run, step, c, 2) for c in everyone]
    if None in nexts:
        return None
    run.check(step, len(set(nexts)) == 1 and nexts[0] != first,
              "the next map is not the rotation's next on every copy: %r after %s" % (nexts, first))
    return first, nexts[0]


# ---- hits and health ----

SNOWBALL, SUBMACHINE, ROCKET, ROD, CROSSBOW, BOLT = range(6)
# What a hit takes off the victim's health: per gun, by the struck zone
# (forehead, lower head, body, legs); per blast (the rocket's and the
# mine's), once for each pass of the blast that reaches the victim. A hit
# never takes health below 0.
DAMAGE = {weapon: dict(enumerate(zones)) for weapon, zones in {
    SNOWBALL: (5, 4, 3, 2),
    SUBMACHINE: (10, 6, 5, 3),
    ROCKET: (20, 15, 10, 5),
    ROD: (8, 7, 5, 3),
    CROSSBOW: (40, 30, 25, 20),
    BOLT: (4, 3, 2, 1),
}.items()}
BLAST = {ROCKET: 4, MINE: 15}
WEAPON_NAMES = {SNOWBALL: "snowball gun", SUBMACHINE: "submachine gun", ROCKET: "rocket launcher", ROD: "rod",
                CROSSBOW: "crossbow", BOLT: "bolt gun", MINE: "mine"}
FULL_HEALTH = 100

HIT = r"^player (\d+) hit by player (\d+) with weapon (\d+) (?:zone (\d+)|blast) health (\S+) to (\S+)$"
# A supply drop's end: a health parcel it carried may have healed its taker.
DROP_END = r"^Supply drop \d+ released at x .*$"


def hits_on(copy, victim):
    """(shooter, weapon, zone or None for a blast, before, after) of every
    hit on the victim the copy logged, in order."""
    return [(s, int(w), None if z == "" else int(z), float(b), float(a))
            for v, s, w, z, b, a in lines(copy, HIT) if v == victim]


def expected_after(weapon, zone, before):
    """The health a hit leaves; None for a hit no weapon row makes."""
    taken = BLAST.get(weapon) if zone is None else DAMAGE.get(weapon, {}).get(zone)
    if taken is None:
        return None
    return max(before - taken, 0) if before > 0 else 0


def health_faults(host, victim):
    """The hits on the victim, as the host logged them, that do not start
    from the health the host's copy of the victim had: full health at first
    and after each of its deaths (its respawn refills it), else what the
    hit before left (or more, once a supply drop may have healed it)."""
    pattern = r"%s|^player \d+ killed player %s with weapon \d+$|%s" % (HIT, victim, DROP_END)
    faults, health, healed = [], FULL_HEALTH, False
    for m in re.finditer(pattern, host.text(), re.MULTILINE):
        line = m.group(0)
        if line.startswith("Supply drop"):
            healed = True
        elif " killed player " in line:
            health, healed = FULL_HEALTH, False
        elif m.group(1) == victim:
            before, after = float(m.group(5)), float(m.group(6))
            if not (before == health or (healed and health < before <= FULL_HEALTH)):
                faults.append("%s (the health was %g)" % (line, health))
            health, healed = after, False
    return faults


class Stage:
    """A shooter's copy and a victim's copy on the bottom floor of the map,
    400 pixels apart at one wall, and what the host decides of the
    shooter's hits on the victim."""

    # How far above the victim's middle the shooter aims: the snowball falls
    # on its way, the other shots fly straight. Tried in turn until one hits.
    RISES = {SNOWBALL: (110, 60, 160, 20)}
    STRAIGHT = (0, 40, -30)

    def __init__(self, run, host, shooter, victim):
        self.run, self.host, self.b, self.c = run, host, shooter, victim
        self.shooter, self.victim = own_number(shooter), own_number(victim)
        self.room = int(lines(host, r"^map room (\d+) loaded")[0])
        self.floor = FLOOR_Y[self.room]
        self.left = wall_x(self.room, "left")
        self.shooter_x = self.left + 25 * RUN_PER_FRAME
        # Bursts fired so far (see shots_made).
        self.bursts = 0

    def shots_made(self, weapon):
        """How many of the shooter's shots of the weapon the host made."""
        return len(lines(self.host, r"^made the shot of client %s weapon %d from " % (self.shooter, weapon)))

    def host_hits(self, weapon=None):
        return [x for x in hits_on(self.host, self.victim)
                if x[0] == self.shooter and (weapon is None or x[1] == weapon)]

    def kills(self, weapon=None):
        return [w for k, v, w in lines(self.host, KILL)
                if k == self.shooter and v == self.victim and (weapon is None or int(w) == weapon)]

    def health(self):
        """The victim's health as the host last decided it: full after a
        death."""
        text = self.host.text()
        last = None
        for m in re.finditer(r"^(?:player %s hit by player \d+ with weapon \d+ \S+(?: \d+)? health \S+ to (\S+)|"
                             r"player \d+ killed player %s with weapon \d+)$" % (self.victim, self.victim),
                             text, re.MULTILINE):
            last = FULL_HEALTH if m.group(1) is None else float(m.group(1))
        return FULL_HEALTH if last is None else last

    def place(self):
        """The victim to the left wall, the shooter to it and back 25 frames
        to the right."""
        to_wall(self.c, KEY_LEFT)
        to_wall(self.b, KEY_LEFT)
        self.b.played_all(120)
        walk(self.b, KEY_RIGHT, 24)
        self.c.played_all(120)
        self.b.played_all(60)

    def after_death(self, deaths_before):
        """Once the victim died: its respawn (the victim's copy logs it),
        then the victim back at the left wall."""
        if len(self.kills()) == deaths_before:
            return
        respawned = self.c.wait_count(r"^player %s respawned at" % self.victim,
                                      len(lines(self.host, r"^player \d+ killed player %s with" % self.victim)) + 1,
                                      60)
        self.run.check("%s's respawn" % self.c.name, respawned,
                       "%s's player did not respawn after its death" % self.c.name)
        to_wall(self.c, KEY_LEFT)
        self.c.played_all(120)

    def shoot(self, weapon, rise, frames=1):
        """One shot (or a short burst) at the victim; True when the host
        decided a hit of it. The victim steps back to the wall where the hit
        pushed it."""
        seen, dead = len(self.host_hits(weapon)), len(self.kills())
        target = (self.left, self.floor - 20 - rise)
        fire_at(self.b, self.room, (self.shooter_x, self.floor), target, weapon, frames)
        self.bursts += 1
        self.b.send("wait 20")
        self.b.played_all(60)
        hit = self.more_hits(weapon, seen, 4)
        self.c.send("hold " + KEY_LEFT, "wait 10", "release " + KEY_LEFT)
        self.c.played_all(60)
        self.after_death(dead)
        return hit

    def more_hits(self, weapon, seen, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if len(self.host_hits(weapon)) > seen:
                return True
            time.sleep(0.2)
        return False

    def hit_with(self, weapon, until, tries=24, burst=1):
        """Shots (bursts of `burst` frames) of the weapon until `until()`
        holds; re-placed now and then when the shots miss."""
        rises = self.RISES.get(weapon, self.STRAIGHT)
        misses = 0
        for attempt in range(tries):
            if until():
                return True
            if self.shoot(weapon, rises[misses % len(rises)], burst):
                continue
            misses += 1
            if misses % 6 == 0:
                self.place()
        return until()
