"""The gallery's walks inside a match of several players: a Team Death Match
of a host and two clients, with a kill, the victim's death and respawn, the
team board, the console, chat, the host's taunt menu listing its three
taunts (titles and clips planted in its save folder), three in-match
menu pages, and the host's return to its lobby from the menu.
walks.py takes these walks, their steady regions and their texts in.

The staging is the one tests/scenarios use: the host (A, green) arms every
player from its console and walks to the right wall; C (green) walks to the
left wall; B (red) walks there too, 25 frames back right, and fires the
submachine gun at the wall's foot, through C."""
import math
import struct

import walks
from walks import HUD_CAPTION, HUD_CLOCK, HUD_PANEL, WEAPON_PANEL, WHITE, Walk, WalkCopy, click, shot, until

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

# Team Death Match on Icebox 1 for 5 minutes, no warm-up, no weather (its
# flakes fall at random over the HUD); taunts on, all three slots
# (taunt_num is the position in the 1-2-3 list).
TDM_SETUP = ("[map_seq]\nmap0_active=1\nmap0_map=0\nmap0_type=2\n"
             "[lobby]\nname=Team game\nwarm=0\ntime=2\nmax_vic=6\nweather=0\ntaunts=1\ntaunt_num=2\n")
KILL = r"^player \d+ killed player \d+ with weapon \d+$"
PLAY = until(r"^map room \d+ loaded as (host|client)$") + until("^play started$")

# Walking (with a double jump now and then over the hills) long enough to
# cross the whole map: the player ends against the wall.
JUMP_WALK = ["key " + JUMP, "wait 8", "key " + JUMP, "wait 20"]


def to_wall(key):
    return ["hold " + key, *(JUMP_WALK * 22), "release " + key, "wait 45"]


# The submachine gun's burst at the foot of the left wall, from 25 frames'
# walk right of it on the bottom floor: the view stands at the room's left
# edge, 1560 pixels down, so the point is (30, 1875) of the room.
AIM = (30, 315)
BURST = ["key " + SUBMACHINE_GUN, "move %d %d" % AIM, "wait 15", "press %d %d" % AIM, "wait 120", "lift", "wait 5"]


def debug_command(command):
    """The host's console opened, debug mode turned on, and the command
    typed (Enter still to press)."""
    return ["key " + CONSOLE_KEY, "wait 10", "type " + DEBUG_WORD, "key enter", "wait 5", "type " + command]


# The host's console in debug mode gives every player every weapon, 200
# rounds each (the clients are told).
GIVE_ALL = debug_command("give_all_to_all")
CONSOLE_CLOSED = ["key enter", "wait 5", "key " + CONSOLE_KEY, "wait 10"]

CHAT_LINE = "Nice shot, Vixen"
# The taunt box's second row, and the host's line when its taunt plays.
TAUNT_ROW = (860, 231)
TAUNT_PLAYED = r"^played taunt 2 of client \d+$"

# The host: its lobby until both clients are in, READY UP, then the console
# (debug mode, then every weapon for every player), the right wall, the kill
# in the feed, the chat line C says, the taunt menu, three of the menu's pages
# and the return to its lobby.
HOST = walks.HOSTING_ALONE + until(walks.JOINED_ROW) + until(walks.JOINED_ROW) + until(walks.JOINED_ROW) + [
    "wait 240", *click(885, 130), *PLAY, "wait 60",
    *GIVE_ALL, *shot("hud_console", 10), *CONSOLE_CLOSED,
    *to_wall(RIGHT),
    *until(KILL), *shot("hud_kill_feed", 10),
    *until("^match chat: .* says: %s$" % CHAT_LINE), *shot("hud_chat", 10),
    # The taunt menu opens where the pointer stands (it moved there for READY
    # UP), pushed left into the view; the pointer then goes over its second
    # row, which lights up, and letting go there plays that taunt.
    "hold " + TAUNT_KEY, "wait 10", "move %d %d" % TAUNT_ROW, *shot("hud_taunt_menu", 20),
    "release " + TAUNT_KEY, *until(TAUNT_PLAYED), "wait 10",
    # SOUNDS, the page's second entry; the pointer then leaves its texts.
    "key escape", "wait 20", *click(512, 248), "move 800 480", *shot("menu_in_match_sounds", 20),
    # Back to the menu, then its PLAYER and GRAPHICS pages.
    "key escape", "wait 20", *click(512, 188), "move 800 480", *shot("menu_in_match_player", 20),
    "key escape", "wait 20", *click(512, 308), "move 800 480", *shot("menu_in_match_graphics", 20),
    # Back to the menu, RETURN TO LOBBY and its YES: the match ends for all
    # three and the host is back in its lobby.
    "key escape", "wait 20", *click(512, 368), "move 800 480", *shot("menu_in_match_return", 20),
    *click(512, 188), *until("^lobby open as host$"), *shot("lobby_after_match", 60),
]
# B, red: in by the LAN list; once its burst has killed, the team board.
SHOOTER = walks.LAN_ROW_JOIN + until("^lobby open as client$") + [
    *PLAY, "wait 200", *to_wall(LEFT), "hold " + RIGHT, "wait 24", "release " + RIGHT, "wait 15", *BURST,
    *until(KILL), "wait 30", "hold " + TAB, *shot("hud_tdm_score_board", 10), "release " + TAB,
]
# C, green: in by the LAN list after B, to the left wall; its death, its
# respawn, and its line to everyone.
VICTIM = walks.LAN_ROW_JOIN + until("^lobby open as client$") + [
    *PLAY, *to_wall(LEFT),
    *until(r"^death scene of player \d+ death \d+ simulated here$"), *shot("hud_death", 5),
    *until(r"^player \d+ respawned at "), *shot("hud_respawn", 15),
    "key " + TALK_KEY, "wait 5", "type " + CHAT_LINE, "key enter", "wait 60",
]

PAGES = {"/santa/my_internet_ip.php": b"127.0.0.1"}
WALKS = [
    Walk("tdm", [("A", WalkCopy(HOST, saves={"last_lobby.ini": TDM_SETUP, **player("Dasher", taunts=HOST_TAUNTS),
                                       **HOST_CLIPS})),
                 ("B", WalkCopy(SHOOTER, saves=player("Vixen", team=1), after=walks.HOSTING)),
                 ("C", WalkCopy(VICTIM, saves=player("Comet"), after=walks.B_IN_LOBBY))], pages=PAGES),
]

# What varies from run to run in these pictures, region by region (x, y,
# width, height): the order in which B and C finish loading the map (the
# feed's first four rows and the console's arrival rows, left out), the
# clock's digits, the frame counter, the pings and the times on the board,
# the players' spawn points (the view follows them) and the supply drops.
KILL_ROW, CHAT_ROW = (5, 80, 265, 20), (5, 100, 265, 20)
# The feed's texts stand on the scene, where the drops fall behind them:
# its rows are compared on their letters and plates alone.
FEED_COLOURS = [WHITE, (255, 248, 225), (217, 0, 0)]
KILL_GLYPHS, CHAT_GLYPHS = (KILL_ROW, FEED_COLOURS), (CHAT_ROW, FEED_COLOURS)
# The clock's plaque but its digits and its stopwatch, whose hand turns.
PLAQUE = [(803, 0, 221, 15), (803, 15, 57, 51), (803, 62, 221, 4)]
# The taunt box inside its frame, 40 pixels a row under its title.
TAUNT_BOX = (711, 131, 313, 161)
STEADY = {
    # The console over A at its spawn point, a random one: the console but
    # its frame counter and the arrival rows of its history.
    "hud_console": {"only": [(0, 0, 928, 50), (0, 112, 1024, 29)] + WEAPON_PANEL},
    # Supply drops fall at random through every view below: the match
    # pictures compare their HUD, boards and boxes.
    # A at the right wall: the kill's row. The announcer's line in the
    # middle is left out: some runs picture the frames after the kill without
    # the game's centre texts.
    "hud_kill_feed": {"only": PLAQUE + WEAPON_PANEL, "glyphs": [KILL_GLYPHS]},
    # C dead: the kill's row. The death's line at the bottom is left out:
    # the red of the death fades behind it in real time, and the body, its
    # blood and the spent cases fall over it at random.
    "hud_death": {"only": PLAQUE + WEAPON_PANEL, "glyphs": [KILL_GLYPHS]},
    # C respawns at a random point of its half: the view moves with it, and
    # the feed's rows fade out in the seconds the respawn takes.
    "hud_respawn": {"only": PLAQUE + WEAPON_PANEL},
    # The team board but its TIME (since each player joined, in real time)
    # and PING columns; the weapon panel but its ammo count, the rounds the
    # burst fired before the kill.
    "hud_tdm_score_board": {"only": [(362, 80, 300, 19), (164, 99, 551, 175), (765, 99, 10, 175),
                                     (855, 99, 38, 175), (164, 157, 729, 8), (0, 560, 150, 90)]},
    # Supply drops land at random around A: the feed's kill and chat rows,
    # the plaque and the weapon panel; then the same with the taunt box, its
    # title and its three rows, the second lit under the pointer (whose
    # crosshair the box hides).
    "hud_chat": {"only": PLAQUE + WEAPON_PANEL, "glyphs": [KILL_GLYPHS, CHAT_GLYPHS]},
    "hud_taunt_menu": {"only": [TAUNT_BOX] + PLAQUE + WEAPON_PANEL, "glyphs": [KILL_GLYPHS, CHAT_GLYPHS]},
    # The page's title, its two sliders and its BACK button over the dimmed
    # match (a drop may fall behind the page).
    "menu_in_match_sounds": {"only": [(380, 100, 270, 45), (400, 195, 230, 60), (400, 315, 230, 60),
                                      (38, 500, 124, 66)]},
    # The PLAYER page's title, its five entries and BACK; the GRAPHICS
    # page's title, its three options and BACK.
    "menu_in_match_player": {"only": [(375, 100, 275, 45), (385, 160, 260, 290), (38, 500, 124, 66)]},
    "menu_in_match_graphics": {"only": [(350, 100, 325, 45), (390, 178, 315, 135), (38, 500, 124, 66)]},
    # The return page keeps the main page's title over its YES and NO.
    "menu_in_match_return": {"only": [(375, 100, 275, 45), (440, 160, 150, 120), (38, 500, 124, 66)]},
}

# The texts at fixed places: the kill and chat rows of the feed, the
# console's input line, the HUD's corner and panel, the board's rows and the
# taunt box's title and rows (the second on the lit row's blue).
RED_FEED = (217, 0, 0)
KILL_TEXT = ("kill row", (60, 84, 198, 12), [RED_FEED], False)
CHAT_TEXT = ("chat row", (5, 103, 220, 14), [WHITE], False)
CONTRAST = {
    "hud_kill_feed": [KILL_TEXT, HUD_CAPTION, HUD_CLOCK] + HUD_PANEL,
    "hud_chat": [KILL_TEXT, CHAT_TEXT, HUD_CAPTION, HUD_CLOCK] + HUD_PANEL,
    "hud_respawn": [HUD_CAPTION, HUD_CLOCK] + HUD_PANEL,
    "hud_console": [("typed command", (3, 124, 140, 14), [WHITE], False)],
    "hud_taunt_menu": [("taunt box title", (716, 138, 302, 26), [(255, 255, 0)], True)] + [
        ("taunt row %d" % n, (716, 176 + 40 * (n - 1), 200, 22), [WHITE], False) for n in (1, 2, 3)],
    "hud_tdm_score_board": [("board row", (222, 172, 600, 18), [WHITE], False)],
    "menu_in_match_player": [("page entries", (385, 170, 260, 275), [WHITE], True)],
    "menu_in_match_graphics": [("option labels", (395, 185, 160, 120), [WHITE], False)],
    "menu_in_match_return": [("YES and NO", (465, 165, 100, 105), [WHITE], True)],
}
