"""The gallery's walks of the game types' rules at work: each picture shows a
rule's objective in view at the moment the rule acts on it (a tree taken, a
turkey held and its turn won, a pie taken, a bauble going off, the beach
ball going into a castle), with the rule's centre text where the rule shows
one.

The rules of the turkey and the bauble need a second player: a client joins
the host's lobby from the LAN list and stays, idle, until the host's
pictures are taken. The beach ball's goal needs one that pushes the ball
where it lies, played live (see BALL_HOST). The others are the host alone:
on Egypt 1 it walks from the right wall along the floor to the red tree and
takes it; on Icebox 1 it walks from the left wall through the pie lying on
the floor. Two more pictures show the map Egypt 1 and the rain."""
import re
import time

import walks as w
import walks_match

MAP_ICEBOX, MAP_EGYPT, MAP_BEACH = 0, 1, 2
TYPE_FFA, TYPE_CTT, TYPE_TURKEY, TYPE_BAUBLE, TYPE_PIE, TYPE_BALL = 1, 3, 4, 5, 6, 7
KEY_LEFT, KEY_RIGHT, KEY_JUMP = "a", "d", "w"
# A double jump now and then gets over the maps' hills and low platforms.
JUMP_WALK = ["key " + KEY_JUMP, "wait 8", "key " + KEY_JUMP, "wait 20"]
TO_RIGHT_WALL = ["hold " + KEY_RIGHT, *(JUMP_WALK * 22), "release " + KEY_RIGHT, "wait 45"]
TO_LEFT_WALL = ["hold " + KEY_LEFT, *(JUMP_WALK * 22), "release " + KEY_LEFT, "wait 45"]
SITE = {"/santa/my_internet_ip.php": b"127.0.0.1"}


def rule_setup(game_map, game_type, weather=1):
    """The host's remembered set-up: the one map, 5 seconds of warm-up and
    the weather (0 none, 1-3 snow, 4-6 rain)."""
    return ("[map_seq]\nmap0_active=1\nmap0_map=%d\nmap0_type=%d\n[lobby]\nname=rules\nwarm=0\nweather=%d\n" %
            (game_map, game_type, weather))


def to_play(wait_for_client):
    """The host's steps from the menu to its player in play: its form as
    remembered, MAKE IT, READY UP (once a client is in its lobby when the
    rule needs one), the pointer to where the view keeps the player in its
    middle."""
    steps = w.TO_BROWSER + w.click(760, 50, settle=60) + w.click(925, 600) + w.until("^lobby open as host$", 30)
    if wait_for_client:
        steps += w.until("^admitted client ", 30)
    return steps + w.click(885, 130) + walks_match.CENTRE_VIEW + w.until(r"^map room \d+ loaded as host$") + \
        w.until("^play started$")


# The client: joins from the LAN list and stays in the match, idle.
IDLE_CLIENT = w.LAN_ROW_JOIN + w.until("^lobby open as client$") + ["wait 9000"]

# The host plays for the green team, which starts in the left half of
# Egypt 1, left of the red tree (x 2224): on its way to the right wall it
# takes that tree, or jumps over it. Walking left from the wall it takes the
# tree if it has not, and captures it at its own (x 1984); the red tree is
# home again, and walking right the host takes it afresh, pictured while the
# centre text is shown. (A hold keeps the keys held down.)
CTT = to_play(False) + ["wait 30"] + TO_RIGHT_WALL + ["hold " + KEY_LEFT] + \
    w.until("^tree of the red team captured by player ") + ["release " + KEY_LEFT, "wait 15", "hold " + KEY_RIGHT] + \
    w.shot_on("^tree of the red team taken by player ", "hud_ctt_event", 5)
# The turkey: the first holder, then the end of his turn alive, his win,
# shown on the score board held open through the turn (its Wins column). The
# board puts its rows in order only when it rebuilds them, every 3 seconds:
# the picture is of the first rebuild after the win, the winner's row on
# top, the next holder's name in the centre over the board.
TURKEY = to_play(True) + w.shot_on("^turkey holder is player ", "hud_turkey_event", 5) + \
    ["hold " + walks_match.TAB] + w.until(r"^wins of player \d+ now 1 \+1$") + \
    w.shot_on("^score board rows: ", "hud_turkey_won", 0) + ["release " + walks_match.TAB]
# The pie lies on Icebox 1's floor at x 2000: from the left wall 134 frames
# right take the host through it.
PIE = to_play(False) + ["wait 30"] + TO_LEFT_WALL + ["hold " + KEY_RIGHT, "wait 134", "release " + KEY_RIGHT] + \
    w.shot_on("^mince pie taken by player ", "hud_pie_event", 5)
# The bauble goes off on its holder when his time runs out.
BAUBLE = to_play(True) + w.until("^bauble holder is player ") + \
    w.shot_on("^the bauble went off on player ", "hud_bauble_event", 3)

# The beach ball on Beach 1 lies on the sand in the middle of the map; no
# recording can know where a push sends it. The client B, red, is played
# live (ball_pusher): once in play it fires snowballs up in the air until
# the host has seen one, and the host, red too, then arms every player from
# its console (the grant goes to the players in play). B pushes the ball
# from its right with rockets, following it to where it comes to rest, into
# the green castle on the left. The host waits at the left wall meanwhile,
# behind the castle's goal line, where the rockets that miss spare it (a
# teammate's, without friendly fire), the castle and the sand before it in
# its view, the crosshair low so that the view shows the beach down to its
# foot; five frames' walk off the wall keep it clear of the window's edge and
# the HUD's slot column. It is pictured with the goal as a player sees it: red's lead in the
# centre, the scorer's row in the feed and on the plate at the bottom. The
# match runs 5 minutes (time=2): the pushes take one or two.
SNOWBALL_SEEN = r"^made the shot of client \d+ weapon 0 from "
GOAL_FOR_RED = "^goal for the red team by player "
BALL_HOST = to_play(True) + w.until(SNOWBALL_SEEN) + walks_match.GIVE_ALL + walks_match.CONSOLE_CLOSED + \
    TO_LEFT_WALL + ["hold " + KEY_RIGHT, "wait 5", "release " + KEY_RIGHT, "move 560 460", "wait 10"] + \
    w.shot_on(GOAL_FOR_RED, "hud_ball_goal", 5)
ROOM_BEACH = 5
SNOWBALL_GUN = "112"  # F1


# How long a driver waits for a line that must come (a guard against a
# copy that hangs, not a pace: every wait ends on the line).
LINE_GUARD = 600


def ball_pusher(b, copies):
    """B's part (see BALL_HOST): its failures. Every wait is for a line one
    of the copies logs: B's own, the host's, or the host's playback telling
    which hold it waits at."""
    import harness as h  # tests/scenarios, which the gallery puts on the path

    host = copies["A"]
    if not h.boot(b):
        return ["B did not reach the main menu"]
    h.to_browser(b)
    b.send("click " + h.BROWSER_NEXT_CONNECTION)
    if not b.wait_for(r"^server listed: ", LINE_GUARD):
        return ["B's LAN list never showed the host's game"]
    b.send("wait 10", "click " + h.BROWSER_FIRST_ROW, "wait 10", "click " + h.BROWSER_JOIN)
    for pattern in (r"^lobby open as client$", r"^play started$", r"^player \d+ respawned at "):
        if not b.wait_for(pattern, LINE_GUARD):
            return ["B logged no line %r" % pattern]
    number = h.own_number(b)
    # B's player is in play on the host once the host has seen it enter the map.
    if not host.wait_for(r"^client %s entered the map at " % number, LINE_GUARD):
        return ["the host never saw B's player enter the map"]
    seen = r"^made the shot of client %s weapon 0 from " % number
    since = len(host.text())
    b.send("key " + SNOWBALL_GUN, "wait 5", "click 512 100", "wait 10")
    if not host.wait_for(seen, LINE_GUARD, since):
        return ["the host saw none of B's snowballs: B's player is not in play on the host"]
    checks = h.Checks()
    if not h.arm_and_check(checks, "arming", host, b, tries=10, arm=False):
        return checks.failures
    # The host's picture is of its view at the left wall: B pushes once the
    # host's playback waits there for the goal.
    deadline = time.time() + LINE_GUARD
    while "waits for a line matching '%s'" % GOAL_FOR_RED not in host.errors():
        if time.time() > deadline or not host.running():
            return ["the host's playback never reached its hold on the goal"]
        time.sleep(0.2)
    goal = push_ball_to_goal(host, b)
    if not goal:
        checks.fail("the goal", "B's rockets did not push the ball into a goal")
    elif goal.group(1) != "red":
        # The host's picture waits for red's goal alone.
        checks.fail("the goal", "the ball went into the red castle: %r" % goal.group(0))
    return checks.failures


def push_ball_to_goal(host, b, tries=15):
    """B, armed with rockets, follows the beach ball to where its copy logs
    the ball came to rest, stands to its right where the host sees it (see
    harness.stand_at) and fires a rocket at it,
    until the ball goes into a goal: from the right, into the left (green)
    castle. Each shot ends with the rocket's explosion in B's log, and a
    push with the ball at rest after its last push. B starts from the right
    wall, and again after a blast of its own has killed it. The goal's line,
    or None when `tries` shots scored none."""
    import harness as h

    h.to_wall(b, h.KEY_RIGHT)
    at = (h.wall_x(ROOM_BEACH, "right"), h.FLOOR_Y[ROOM_BEACH])
    number = h.own_number(b)
    exploded = r"^explosion of weapon 2 fired by player %s at " % number
    respawned = r"^player %s respawned at" % number
    since = None
    for attempt in range(tries):
        if since is not None and b.wait_for(h.GOAL, 0, since):
            break
        resting = h.lines(b, h.BALL_AT_REST)
        if not resting:
            return None
        spot = tuple(int(n) for n in resting[-1])
        if since is not None and b.wait_for(respawned, 0, since):
            # Caught in a blast: it starts again from the right wall.
            h.to_wall(b, h.KEY_RIGHT)
            at = (h.wall_x(ROOM_BEACH, "right"), h.FLOOR_Y[ROOM_BEACH])
        stand = min(spot[0] + (480, 400, 560)[attempt % 3], h.wall_x(ROOM_BEACH, "right"))
        at = h.stand_at(host, b, stand, at)
        if at is None or not b.played_all(LINE_GUARD):
            return None
        since = len(b.text())
        h.fire_at(b, ROOM_BEACH, at, spot, 2, 3)
        if not b.wait_for(exploded, LINE_GUARD, since):
            return None
        # The pushes of the blast are logged in its frame; the ball rolls
        # until it lies still again.
        b.send("wait 5")
        b.played_all(LINE_GUARD)
        while True:
            text = b.text()
            last_push = max((m.end() for m in re.finditer(h.BALL_PUSHED, text[since:], re.M)), default=None)
            if last_push is None or re.search(h.GOAL, text[since:], re.M):
                break
            if not b.wait_for(h.BALL_AT_REST + "|" + h.GOAL, LINE_GUARD, since + last_push):
                return None
            if not re.search(h.BALL_PUSHED, b.text()[since + last_push:], re.M):
                break
    return b.wait_for(h.GOAL, 0, since or 0)


# A pick-up's text: the host alone in a rockets-only game on Icebox 1, its
# console's unlimited rounds in every gun, fires the submachine gun from the
# left wall to the right along the bottom floor; a drop that falls through
# the shot is the host's. He fires until the first drop is shot down (its
# parachute's line) and stops at once, so no other drop's star follows the
# first: the first carries a rocket launcher or a health pack, and its text,
# started as its star reaches the host (the drop's one line; a drop the host
# walks into says "picked up" instead, and is not waited for), is the only
# one. It stands in the middle of the view, on its plates, when the picture
# is taken, the first frames it stands whole.
# Each shot's kick throws the host back against the wall, and the view,
# halfway between him and the crosshair, keeps him 1024 - x pixels from its
# left edge for a crosshair at x of the window. Once the drop is down the
# pointer goes to x 724 and he walks 12 frames right, off the wall the view
# stops at: pictured, he stands clear of the slot column, left of the
# pick-up's text in the view's middle.
STEP_OFF_THE_WALL = ["move 724 350", "hold " + KEY_RIGHT, "wait 12", "release " + KEY_RIGHT]
PARACHUTE_SHOT = r"^supply parachute \d+ shot by \d+$"
DROP_SHOT = r"^Supply drop \d+ released at x \d+ carrying item [26] shot down by \d+$"
GIVE_UNLIMITED = walks_match.debug_command("give_unlimited 1")
PICK_UP = to_play(False) + GIVE_UNLIMITED + walks_match.CONSOLE_CLOSED + ["key " + walks_match.SUBMACHINE_GUN] + \
    TO_LEFT_WALL + ["press 1010 350"] + w.until(PARACHUTE_SHOT) + ["lift"] + \
    w.shot_on(DROP_SHOT, "hud_pick_up", 14, then=STEP_OFF_THE_WALL)

# A Free For All on Egypt 1 without weather, and one in the heaviest rain
# ("drowned rat") on Icebox 1.
MAP_PLAY = to_play(False)[:-2] + w.shot_on("^play started$", "hud_egypt", 130)
# The player starts anywhere: from the left wall a walk right stands him in
# the view's middle, away from the walls the view stops at.
RAIN_PLAY = to_play(False) + TO_LEFT_WALL + w.walk_right(40) + w.shot("hud_rain", 10)
RAIN = 6

HOSTING = ("A", r"^lobby open as host$")
WALKS = [
    w.Walk("rule_ctt", [("A", w.WalkCopy(CTT, saves={"last_lobby.ini": rule_setup(MAP_EGYPT, TYPE_CTT)}))],
           pages=SITE),
    # Each copy's player has a name of his own, so the board tells who won.
    w.Walk("rule_turkey", [("A", w.WalkCopy(TURKEY, saves={"last_lobby.ini": rule_setup(MAP_ICEBOX, TYPE_TURKEY),
                                                           **w.named("Dasher")})),
                           ("B", w.WalkCopy(IDLE_CLIENT, saves=w.named("Vixen"), after=HOSTING))], pages=SITE),
    w.Walk("rule_bauble", [("A", w.WalkCopy(BAUBLE, saves={"last_lobby.ini": rule_setup(MAP_ICEBOX, TYPE_BAUBLE)})),
                           ("B", w.WalkCopy(IDLE_CLIENT, after=HOSTING))], pages=SITE),
    w.Walk("rule_pie", [("A", w.WalkCopy(PIE, saves={"last_lobby.ini": rule_setup(MAP_ICEBOX, TYPE_PIE)}))],
           pages=SITE),
    w.Walk("rule_ball", [("A", w.WalkCopy(BALL_HOST, saves={"last_lobby.ini": rule_setup(MAP_BEACH, TYPE_BALL, 0) +
                                                         "time=2\n", **walks_match.player("Dasher", team=1)})),
                         ("B", w.WalkCopy([], saves={"player_info.ini": "[player]\nname=Vixen\nteam=1\n"},
                                          after=HOSTING, driver=ball_pusher))], pages=SITE, game_seconds=120),
    w.Walk("pick_up", [("A", w.WalkCopy(PICK_UP, saves={"last_lobby.ini": rule_setup(MAP_ICEBOX, TYPE_FFA, 0) +
                                                         "rockets=1\n", **walks_match.player("Dasher")}))],
           pages=SITE),
    w.Walk("map_egypt", [("A", w.WalkCopy(MAP_PLAY, saves={"last_lobby.ini": rule_setup(MAP_EGYPT, TYPE_FFA, 0)}))],
           pages=SITE),
    w.Walk("rain", [("A", w.WalkCopy(RAIN_PLAY, saves={"last_lobby.ini": rule_setup(MAP_ICEBOX, TYPE_FFA, RAIN)}))],
           pages=SITE),
]

# What is steady in a rule's picture: the weather and the supply drops are
# random, the clock runs in real time and (turkey, bauble) the players start
# at random points, so the map behind is not; the HUD, the centre texts on
# their plates and the line at the view's foot are, and every text but the
# clock's and the scene's. The pick-up's text of hud_pick_up is rated for
# its contrast but not compared: the first drop shot down carries a rocket
# launcher or a health pack, and its text says which.
PICTURES = ("hud_turkey_event", "hud_turkey_won", "hud_pie_event", "hud_ctt_event", "hud_bauble_event", "hud_egypt",
            "hud_rain", "hud_ball_goal", "hud_pick_up")
STEADY = {p: w.hud() for p in PICTURES}
# A client arrives in the map as the host's rule starts: its rows in the feed
# (the turkey's and the bauble's pictures below say the same and more).
STEADY["hud_ball_goal"] = w.hud(moving=w.ARRIVALS)
# The host names the bauble's next holder a second after the blast, by the
# clock; on a busy machine the picture's three frames can take longer than
# that, and the new holder's centre text ("Rera Radiv HAS THE BAUBLE": both
# copies keep the default name) is then in the picture as well.
STEADY["hud_bauble_event"] = w.hud(moving=w.ARRIVALS, varying=["Rera Radiv ", "HAS THE BAUBLE"])
# The turkey's holders are drawn at random: the centre text may name either
# player.
TURKEY_HOLDER = r"(Dasher|Vixen) "
STEADY["hud_turkey_event"] = w.hud(moving=w.ARRIVALS, varying=[TURKEY_HOLDER])
# The turkey's win on the board held open: its frame and two rows, but the TIME
# and PING columns, which run in real time, and the WINS figures: the hold
# meets the first "now 1" line after the holder's, and on a busy machine that
# can be a later turn's (the board then reads 2 and 1, not 1 and 0).
# Only the frame's top and the column heads are compared: which player took
# the turkey first is a race between the copies, and the rows stand in the
# order of the holder's win. The next holder, chosen in the frame after the
# win, is announced over the board unless the rebuild falls in the win's own
# frame.
STEADY["hud_turkey_won"] = w.hud([(164, 125, 703, 35)], [(715, 160, 115, 76), (470, 165, 45, 68)],
                                 moving=w.ARRIVALS, varying=[TURKEY_HOLDER, "HAS THE TURKEY"])
