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
    rule needs one)."""
    steps = w.TO_BROWSER + w.click(760, 50, settle=60) + w.click(925, 600) + w.until("^lobby open as host$", 30)
    if wait_for_client:
        steps += w.until("^admitted client ", 30)
    return steps + w.click(885, 130) + w.until(r"^map room \d+ loaded as host$") + w.until("^play started$", 30)


# The client: joins from the LAN list and stays in the match, idle.
IDLE_CLIENT = w.LAN_ROW_JOIN + w.until("^lobby open as client$") + ["wait 9000"]

# The host plays for the green team, which starts in the left half of
# Egypt 1, left of the red tree (x 2224): on its way to the right wall it
# takes that tree, or jumps over it. Walking left from the wall it takes the
# tree if it has not, and captures it at its own (x 1984); the red tree is
# home again, and walking right the host takes it afresh, pictured while the
# centre text is shown. (A hold keeps the keys held down.)
CTT = to_play(False) + TO_RIGHT_WALL + ["hold " + KEY_LEFT] + w.until("^tree of the red team captured by player ") + \
    ["release " + KEY_LEFT, "wait 15", "hold " + KEY_RIGHT] + w.until("^tree of the red team taken by player ") + \
    w.shot("hud_ctt_event", 5)
# The turkey: the first holder, then the end of his turn alive, his win.
TURKEY = to_play(True) + w.until("^turkey holder is player ") + w.shot("hud_turkey_event", 5) + \
    w.until(r"^wins of player \d+ now 1 \+1$") + w.shot("hud_turkey_won", 5)
# The pie lies on Icebox 1's floor at x 2000: from the left wall 134 frames
# right take the host through it.
PIE = to_play(False) + TO_LEFT_WALL + ["hold " + KEY_RIGHT, "wait 134", "release " + KEY_RIGHT] + \
    w.until("^mince pie taken by player ") + w.shot("hud_pie_event", 5)
# The bauble goes off on its holder when his time runs out.
BAUBLE = to_play(True) + w.until("^bauble holder is player ") + \
    w.until("^the bauble went off on player ") + w.shot("hud_bauble_event", 3)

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
# foot. It is pictured with the goal as a player sees it: red's lead in the
# centre, the scorer's row in the feed and on the plate at the bottom. The
# match runs 5 minutes (time=2): the pushes take one or two.
SNOWBALL_SEEN = r"^made the shot of client \d+ weapon 0$"
BALL_HOST = to_play(True) + w.until(SNOWBALL_SEEN) + walks_match.GIVE_ALL + walks_match.CONSOLE_CLOSED + \
    TO_LEFT_WALL + ["move 560 460", "wait 10"] + w.until("^goal for the red team by player ") + \
    w.shot("hud_ball_goal", 5)
ROOM_BEACH = 5
SNOWBALL_GUN = "112"  # F1


def ball_pusher(b, copies):
    """B's part (see BALL_HOST): its failures."""
    import harness as h  # tests/scenarios, which the gallery puts on the path

    host = copies["A"]
    if not h.join_game(b):
        return ["B did not reach the main menu"]
    for pattern in (r"^lobby open as client$", r"^play started$", r"^player \d+ respawned at "):
        if not b.wait_for(pattern, 300):
            return ["B logged no line %r" % pattern]
    seen = r"^made the shot of client %s weapon 0$" % h.own_number(b)
    for attempt in range(20):
        b.send("key " + SNOWBALL_GUN, "wait 5", "click 512 100", "wait 10")
        b.played_all(60)
        if host.wait_for(seen, 3):
            break
    else:
        return ["the host saw none of B's snowballs: B's player is not in play on the host"]
    checks = h.Checks()
    if not h.arm_and_check(checks, "arming", host, b, tries=10, arm=False):
        return checks.failures
    goal = h.push_ball_to_goal(b, b, ROOM_BEACH)
    if not goal:
        checks.fail("the goal", "B's rockets did not push the ball into a goal")
    elif goal.group(1) != "red":
        # The host's picture waits for red's goal alone.
        checks.fail("the goal", "the ball went into the red castle: %r" % goal.group(0))
    return checks.failures


# A pick-up's text: the host alone in a rockets-only game on Icebox 1, its
# console's unlimited rounds in every gun, fires the submachine gun from the
# left wall to the right along the bottom floor; a drop that falls through
# the shot is the host's. The drop logs its one line as its star reaches the
# host, which is when the text starts (a drop the host walks into on its way
# to the wall says "picked up" instead, and is not waited for). The first
# drop shot down carries a rocket launcher or a health pack, and its text is
# the only one: it stands in the middle of the view, on its plates, when the
# picture is taken.
DROP_SHOT = r"^Supply drop \d+ released at x \d+ carrying item [26] shot down by \d+$"
GIVE_UNLIMITED = walks_match.debug_command("give_unlimited 1")
PICK_UP = to_play(False) + GIVE_UNLIMITED + walks_match.CONSOLE_CLOSED + ["key " + walks_match.SUBMACHINE_GUN] + \
    TO_LEFT_WALL + ["press 1010 350"] + w.until(DROP_SHOT) + ["lift"] + w.shot("hud_pick_up", 20)

# A Free For All on Egypt 1 without weather, and one in the heaviest rain
# ("drowned rat") on Icebox 1 once its streaks have filled the view.
MAP_PLAY = to_play(False) + w.shot("hud_egypt", 100)
RAIN_PLAY = to_play(False) + w.shot("hud_rain", 200)
RAIN = 6

HOSTING = ("A", r"^lobby open as host$")
WALKS = [
    w.Walk("rule_ctt", [("A", w.WalkCopy(CTT, saves={"last_lobby.ini": rule_setup(MAP_EGYPT, TYPE_CTT)}))],
           pages=SITE),
    w.Walk("rule_turkey", [("A", w.WalkCopy(TURKEY, saves={"last_lobby.ini": rule_setup(MAP_ICEBOX, TYPE_TURKEY)})),
                           ("B", w.WalkCopy(IDLE_CLIENT, after=HOSTING))], pages=SITE),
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
# at random points, so the map behind is not; the HUD's weapon panel is.
PICTURES = ("hud_turkey_event", "hud_turkey_won", "hud_pie_event", "hud_ctt_event", "hud_bauble_event", "hud_egypt",
            "hud_rain", "hud_ball_goal", "hud_pick_up")
STEADY = {p: {"only": w.WEAPON_PANEL} for p in PICTURES}
CONTRAST = {p: [w.HUD_CAPTION, w.HUD_CLOCK] + w.HUD_PANEL for p in PICTURES}
# The pick-up's weapon in the middle line, the rounds above it and the kind
# below it: the rocket launcher's red name over its blue rounds and kind, or
# the health pack's white name over its red ones.
BLUE = (0, 0, 255)
CONTRAST["hud_pick_up"] += [("pick-up's weapon", (385, 236, 256, 30), [w.RED1, w.WHITE], True),
                            ("pick-up's rounds", (486, 190, 52, 32), [BLUE, w.RED1], True),
                            ("pick-up's kind", (450, 282, 122, 30), [BLUE, w.RED1], True)]
# The tree's take is pictured 5 frames after it, in the 3 seconds its centre
# text is shown: the text, the game's yellow on its plate at the view's
# centre, is held against what is behind it (a supply drop or a pick-up's
# text may cross the plate, so its pixels are not compared). The pie's
# holder may be pictured seconds after the take (a player who starts on the
# far side of the pie takes it on the way to the wall, and only the holder's
# death frees it again), and the turkey's texts are not yet shown to be
# pictured in time: theirs are left out.
CONTRAST["hud_ctt_event"].append(("centre text", (320, 311, 384, 28), [w.YELLOW1], True))
# The goal is pictured 5 frames after it, from the host's fixed view at the
# left wall: the ball, the castle's flags, the supply drops and the map's
# dots move from run to run. Its texts do not: red's lead, the first goal's
# centre text, on its plate at the view's centre, and the feed's row of the
# goal under the rows of B's arrival, the scorer's name on its plate. They
# are compared on their letters (and the name's plate), and held against
# their plates.
BALL_CENTRE_TEXT = (424, 311, 176, 28)
BALL_FEED_ROW = (3, 42, 262, 20)
BALL_INFO_LINE = (410, 602, 201, 14)  # the goal's line at the view's foot, on its opaque plate
STEADY["hud_ball_goal"]["glyphs"] = [(BALL_CENTRE_TEXT, [w.YELLOW1]), (BALL_FEED_ROW, walks_match.FEED_COLOURS)]
CONTRAST["hud_ball_goal"] += [("centre text", BALL_CENTRE_TEXT, [w.YELLOW1], True),
                              ("scorer in the feed", (6, 45, 44, 13), [walks_match.RED_FEED], False),
                              ("goal in the info line", BALL_INFO_LINE, [(255, 0, 0)], False)]
