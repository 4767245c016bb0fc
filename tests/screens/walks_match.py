"""The gallery's walks inside a match of several players: a Team Death Match
of a host and two clients, with a kill, the victim's death and respawn, the
team board, the console, chat, the host's taunt menu listing its three
taunts (titles and clips planted in its save folder), three in-match
menu pages, and the host's return to its lobby from the menu.
walks.py takes these walks, their steady regions and their texts in.

The staging is the one tests/scenarios use: the host (A, green) arms every
player from its console, walks to the right wall and a little back from it
and says in the chat that it stands clear; C (green) walks to the left wall and,
once the host has said it, says so in the chat; B (red) walks there too and, once C has
said it, 25 frames back right, and fires the submachine gun at the wall's
foot, through C. Every copy waits for what the others do on their lines."""
import math
import struct

import walks
from walks import Walk, WalkCopy, click, shot, shot_on, until

# The talk and console controls move to F9 and F10: the console's default
# key does not reach the game from a recording, and a T typed into the
# console would open the chat line.
CONTROLS = "[controls]\ntalk=120\nconsole=121\n"
TALK_KEY, CONSOLE_KEY, TAB, TAUNT_KEY = "120", "121", "tab", "space"
LEFT, RIGHT, JUMP = "a", "d", "w"
SUBMACHINE_GUN = "113"  # F2
DEBUG_WORD = "quietsleighbell"  # the console's debug word when player_info.ini names none


def player(name, team=0, taunts=""):
    return {"player_info.ini": "[player]\nname=%s\nteam=%d\n%s%s" % (name, team, CONTROLS, taunts)}


def tone(hertz, seconds=0.25):
    """A made-up taunt clip: a sine tone as the game's clips are kept, raw
    signed 16-bit little-endian mono samples at 16000 Hz, faded in and out so
    that it starts and ends without a click."""
    rate, count = 16000, int(16000 * seconds)
    fade = rate // 50
    return struct.pack("<%dh" % count, *(
        round(8000 * min(1, i / fade, (count - 1 - i) / fade) * math.sin(2 * math.pi * hertz * i / rate))
        for i in range(count)))


# The host's three taunts: their titles in player_info.ini and their clips
# beside it, each well within the clip size limit.
TAUNT_TITLES = ["Ho ho ho", "Snowball incoming", "Naughty list for you"]
HOST_TAUNTS = "[taunts]\n" + "".join("taunt%d=%s\n" % (n, t) for n, t in enumerate(TAUNT_TITLES, 1))
HOST_CLIPS = {"taunt%d.tnt" % n: tone(hertz) for n, hertz in ((1, 440), (2, 554), (3, 659))}

# Team Death Match on Icebox 1 for 20 minutes (the walk's pictures must all
# come before the match's end, on a busy machine too), no warm-up, no weather
# (its flakes fall at random over the HUD); taunts on, all three slots
# (taunt_num is the position in the 1-2-3 list).
TDM_SETUP = ("[map_seq]\nmap0_active=1\nmap0_map=0\nmap0_type=2\n"
             "[lobby]\nname=Team game\nwarm=0\ntime=6\nmax_vic=6\nweather=0\ntaunts=1\ntaunt_num=2\n")
KILL = r"^player \d+ killed player \d+ with weapon \d+$"
RED_SCORES = r"^score of the red team now 1 \+1$"
CENTRE_VIEW = walks.CENTRE_VIEW
PLAY = until(r"^map room \d+ loaded as (host|client)$") + until("^play started$")

# Walking (with a double jump now and then over the hills) long enough to
# cross the whole map: the player ends against the wall.
JUMP_WALK = ["key " + JUMP, "wait 8", "key " + JUMP, "wait 20"]


def to_wall(key):
    return ["hold " + key, *(JUMP_WALK * 22), "release " + key, "wait 45"]


# Every player starts near the room's left wall: the host walks away from
# it before it opens its console, so that the view shows it whole, away from
# the others and clear of the HUD's panels.
AWAY_FROM_SPAWN = ["hold " + RIGHT, *(JUMP_WALK * 2), "release " + RIGHT, "wait 30"]

# The view stops at the room's edge, so a player against the wall stands at
# the view's edge: the host walks back from the right wall far enough for the
# view to show it whole, clear of the minimap.
STEP_BACK = ["hold " + LEFT, "wait 35", "release " + LEFT, "wait 30"]


# The submachine gun's burst at the foot of the left wall, from 25 frames'
# walk right of it on the bottom floor: the view stands at the room's left
# edge, 1560 pixels down, so the point is (30, 1875) of the room. The trigger
# is held until the kill and no longer: the victim's respawn comes after a
# time on the clock, which on a busy machine passes in fewer frames, and a
# burst of a fixed count of frames could then meet it again and kill twice.
AIM = (30, 315)
BURST = ["key " + SUBMACHINE_GUN, "move %d %d" % AIM, "wait 15", "press %d %d" % AIM]


def debug_command(command):
    """The host's console opened, debug mode turned on, and the command
    typed (Enter still to press)."""
    return ["key " + CONSOLE_KEY, "wait 10", "type " + DEBUG_WORD, "key enter", "wait 5", "type " + command]


# The host's console in debug mode gives every player every weapon, 200
# rounds each (the clients are told).
GIVE_ALL = debug_command("give_all_to_all")
CONSOLE_CLOSED = ["key enter", "wait 5", "key " + CONSOLE_KEY, "wait 10"]

CHAT_LINE = "Nice shot, Vixen"
# The host says when it stands clear of the burst, near the right wall, far
# from the left wall where the burst goes: C waits for it before it says its
# own line, which B's burst waits for.
CLEAR_OF_IT = "Clear of the burst"


def say(line):
    return ["key " + TALK_KEY, "wait 5", "type " + line, "key enter", "wait 5"]


# The taunt box's second row, and the host's line when its taunt plays.
TAUNT_ROW = (830, 231)
TAUNT_PLAYED = r"^played taunt 2 of client \d+$"

# The host: its lobby until both clients are in, READY UP, then the console
# (debug mode, then every weapon for every player), near the right wall, its
# line that it stands there, the kill in the feed,
# the chat line C says, the taunt menu, three of the menu's pages and the
# return to its lobby.
HOST = walks.HOSTING_ALONE + until(walks.JOINED_ROW) + until(walks.JOINED_ROW) + until(walks.JOINED_ROW) + [
    "wait 30", *click(885, 130), *PLAY, *CENTRE_VIEW, "wait 60", *AWAY_FROM_SPAWN,
    *GIVE_ALL, *shot("hud_console", 10), *CONSOLE_CLOSED,
    *to_wall(RIGHT), *STEP_BACK, *say(CLEAR_OF_IT),
    *shot_on(KILL, "hud_kill_feed", 10),
    *shot_on("^match chat: .* says: %s$" % CHAT_LINE, "hud_chat", 10),
    # The taunt menu opens where the pointer stands, right of the middle
    # where the pick-up texts stand and clear of the view's right edge; the
    # pointer then goes over its second row, which lights up, and letting go
    # there plays that taunt. The box stays where it opened in the view while
    # the player walks.
    "move 670 130", "wait 5", "hold " + TAUNT_KEY, "wait 10", "move %d %d" % TAUNT_ROW, *shot("hud_taunt_menu", 20),
    # With the box still open the host walks back to the wall, where the
    # menu's pages show the match behind them.
    "hold " + RIGHT, "wait 60", "release " + RIGHT, "wait 30",
    "release " + TAUNT_KEY, *until(TAUNT_PLAYED), "wait 10",
    # SOUNDS, the page's second entry; the pointer then leaves its texts.
    "key escape", "wait 20", *click(512, 248), "move 800 480", *shot("menu_in_match_sounds", 20),
    # Back to the menu, then its PLAYER and GRAPHICS pages.
    "key escape", "wait 20", *click(512, 188), "move 800 480", *shot("menu_in_match_player", 20),
    "key escape", "wait 20", *click(512, 308), "move 800 480", *shot("menu_in_match_graphics", 20),
    # Back to the menu, RETURN TO LOBBY and its YES: the match ends for all
    # three and the host is back in its lobby.
    "key escape", "wait 20", *click(512, 368), "move 800 480", *shot("menu_in_match_return", 20),
    *click(512, 188), *shot_on("^lobby open as host$", "lobby_after_match", 60),
]
# C tells everyone when it stands at the left wall, where B's burst finds it.
AT_THE_WALL = "Ready at the wall"
# B, red: in by the LAN list, to the left wall; once C has said it stands
# there, 25 frames back right and the burst; once the host's team scores
# have come (the board's title, and the lead text shown for 3 s from then)
# and after them its kill (the host sends the scores first), the team board,
# when that text has gone and the feed's "You killed" line has scrolled out
# of it (a line alone scrolls out in some 110 frames).
SHOOTER = walks.LAN_ROW_JOIN + until("^lobby open as client$") + [
    *PLAY, *to_wall(LEFT), *until("^match chat: .* says: %s$" % AT_THE_WALL), "hold " + RIGHT, "wait 24",
    "release " + RIGHT, "wait 15", *BURST,
    *until(RED_SCORES), *until(KILL), "lift", "wait 150", "hold " + TAB, *shot("hud_tdm_score_board", 10),
    "release " + TAB,
]
# C, green: in by the LAN list after B, to the left wall, where it says so
# once the host has said it stands clear; its death, its respawn, and its
# line to everyone.
VICTIM = walks.LAN_ROW_JOIN + until("^lobby open as client$") + [
    *PLAY, *CENTRE_VIEW, *to_wall(LEFT), *until("^match chat: .* says: %s$" % CLEAR_OF_IT), *say(AT_THE_WALL),
    *shot_on(r"^death scene of player \d+ death \d+ simulated here$", "hud_death", 5),
    *shot_on(r"^player \d+ respawned at ", "hud_respawn", 15),
    "key " + TALK_KEY, "wait 5", "type " + CHAT_LINE, "key enter", "wait 60",
]

PAGES = {"/santa/my_internet_ip.php": b"127.0.0.1"}
WALKS = [
    Walk("tdm", [("A", WalkCopy(HOST, saves={"last_lobby.ini": TDM_SETUP, **player("Dasher", taunts=HOST_TAUNTS),
                                       **HOST_CLIPS})),
                 ("B", WalkCopy(SHOOTER, saves=player("Vixen", team=1), after=walks.HOSTING)),
                 ("C", WalkCopy(VICTIM, saves=player("Comet"), after=walks.B_IN_LOBBY))], pages=PAGES),
]

# What varies from run to run in these pictures: the order in which B and
# C finish loading the map (the feed's and the console's arrival rows, whose
# texts are compared wherever they stand), the clock, the frame counter, the
# pings and the times on the board, the players' spawn points (the view
# follows them) and the supply drops.
ARRIVALS = walks.ARRIVALS
LEAD = r"YOUR TEAM HAS (LOST|TAKEN) THE LEAD!|TEAMS ARE EVEN!"
FEED_ROWS = [r"Comet|Vixen|Dasher", r" says: %s" % AT_THE_WALL, r" says: %s" % CLEAR_OF_IT, r" was killed by Vixen's", r" bullet"]
# The taunt box inside its frame, 40 pixels a row under its title.
TAUNT_BOX = (671, 131, 313, 161)
# An in-match page's panel, and its BACK button as two bands that leave out
# the rounded corners, where the match shows behind (a supply drop may fall
# there).
PAGE_PANEL = (100, 100, 824, 450)
BACK_BUTTON = [(52, 502, 96, 62), (40, 514, 120, 38)]
# The board's title plate as two bands that leave out its rounded corners,
# where the match shows behind (a supply drop may fall there), and its frame
# with the rows, but the TIME and PING columns, and the ammo count, the
# rounds the burst fired.
BOARD = [(373, 82, 278, 28), (363, 89, 298, 15), (164, 125, 703, 149)]
BOARD_LIVE = [(715, 160, 115, 110), (150, 590, 70, 35)]
STEADY = {
    # The console over A at its spawn point, a random one: the console but
    # its frame counter and the rows of the arrivals in the map.
    "hud_console": walks.hud([(0, 0, 928, 56), (0, 112, 1024, 29)], [(940, 0, 84, 22)], moving=ARRIVALS,
                             varying=[r"fps \d+"]),
    # The kill's lead text stands for 3 s of real time from the scores'
    # arrival: a slow machine (a sanitizer build under load) may draw the
    # pictures taken after the kill, some frames on, once it has gone.
    "hud_kill_feed": walks.hud(moving=ARRIVALS, varying=[LEAD]),
    # C dead: the red of the death fades behind its line in real time, and
    # the body, its blood and the spent cases fall at random.
    "hud_death": walks.hud(moving=ARRIVALS, varying=[LEAD]),
    # Back in: the feed's rows of C's line and its death fade from the time
    # each came, which the walk of B to the kill leaves to the machine's pace.
    "hud_respawn": walks.hud(moving=ARRIVALS + FEED_ROWS),
    "hud_tdm_score_board": walks.hud(BOARD, BOARD_LIVE, moving=ARRIVALS),
    # The taunt box, its title and its three rows, the second lit under the
    # pointer (whose crosshair the box hides).
    "hud_chat": walks.hud(moving=ARRIVALS),
    "hud_taunt_menu": walks.hud([TAUNT_BOX], moving=ARRIVALS),
    # The pages over the dimmed match: each page's panel and BACK.
    "menu_in_match_sounds": walks.hud([PAGE_PANEL, *BACK_BUTTON], moving=ARRIVALS),
    "menu_in_match_player": walks.hud([PAGE_PANEL, *BACK_BUTTON], moving=ARRIVALS),
    "menu_in_match_graphics": walks.hud([PAGE_PANEL, *BACK_BUTTON], moving=ARRIVALS),
    "menu_in_match_return": walks.hud([PAGE_PANEL, *BACK_BUTTON], moving=ARRIVALS),
}
