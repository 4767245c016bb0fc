"""The gallery's walks of the game types' rules at work: each picture shows a
rule's objective in view at the moment the rule acts on it (a tree taken, a
turkey held and its turn won, a pie taken, a bauble going off), with the
rule's centre text where the rule shows one.

The rules of the turkey and the bauble need a second player: a client joins
the host's lobby from the LAN list and stays, idle, until the host's
pictures are taken. The others are the host alone: on Egypt 1 it walks from
the right wall along the floor to the red tree and takes it; on Icebox 1 it
walks from the left wall through the pie lying on the floor. Two more
pictures show the map Egypt 1 and the rain."""
import walks as w

MAP_ICEBOX, MAP_EGYPT = 0, 1
TYPE_FFA, TYPE_CTT, TYPE_TURKEY, TYPE_BAUBLE, TYPE_PIE = 1, 3, 4, 5, 6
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
    w.Walk("map_egypt", [("A", w.WalkCopy(MAP_PLAY, saves={"last_lobby.ini": rule_setup(MAP_EGYPT, TYPE_FFA, 0)}))],
           pages=SITE),
    w.Walk("rain", [("A", w.WalkCopy(RAIN_PLAY, saves={"last_lobby.ini": rule_setup(MAP_ICEBOX, TYPE_FFA, RAIN)}))],
           pages=SITE),
]

# What is steady in a rule's picture: the weather and the supply drops are
# random, the clock runs in real time and (turkey, bauble) the players start
# at random points, so the map behind is not; the HUD's weapon panel is.
PICTURES = ("hud_turkey_event", "hud_turkey_won", "hud_pie_event", "hud_ctt_event", "hud_bauble_event", "hud_egypt",
            "hud_rain")
STEADY = {p: {"only": w.WEAPON_PANEL} for p in PICTURES}
CONTRAST = {p: [w.HUD_CAPTION, w.HUD_CLOCK] + w.HUD_PANEL for p in PICTURES}
# The tree's take is pictured 5 frames after it, in the 3 seconds its centre
# text is shown: the text, the game's yellow on its plate at the view's
# centre, is held against what is behind it (a supply drop or a pick-up's
# text may cross the plate, so its pixels are not compared). The pie's
# holder may be pictured seconds after the take (a player who starts on the
# far side of the pie takes it on the way to the wall, and only the holder's
# death frees it again), and the turkey's texts are not yet shown to be
# pictured in time: theirs are left out.
CONTRAST["hud_ctt_event"].append(("centre text", (320, 311, 384, 28), [w.YELLOW1], True))
