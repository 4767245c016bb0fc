"""The walks of the screen gallery: each is one or more copies of the program,
each copy with its save folder and a script of input frames (the verbs of
tests/scenarios/input_script.cpp); "mark NAME" takes the picture NAME.png at
that frame. "until PATTERN" holds the copy's recording until the copy has
logged a line matching the pattern (after the line of its hold before), so
what follows it waits for the state it is made for however slowly the
machine runs. A picture of a state a line announces is taken by the program
itself a fixed number of its frames after the line (shot_on, the runner's
-screenshoton), wherever the recording is then.

Positions are window pixels of the 1024 x 650 view of the menus."""
import os


class WalkCopy:
    def __init__(self, steps, saves=None, after=None, args=None, env=None, window_manager=False, presses=None,
                 driver=None):
        self.steps = steps
        self.saves = saves or {}
        self.after = after  # (earlier copy, log line pattern) to wait for
        self.args = args or []
        self.env = env or {}
        # The copy's X server runs a window manager (openbox), as a desktop does.
        self.window_manager = window_manager
        # [(picture, [X key names])]: keys pressed together on the X
        # server's own keyboard once the picture is written, for what the
        # recording cannot carry (keys the window system handles, Alt+Enter).
        self.presses = presses or []
        # A copy with a driver takes no pictures and plays no steps: it runs
        # headless, played live (tests/scenarios/harness.py's Copy) by
        # driver(copy, copies), which reads the logs of the copy and of the
        # walk's copies started before it (name -> copy, each a
        # harness.LogReader), chooses the input as the game goes, and
        # returns its failures once done.
        self.driver = driver


class Walk:
    def __init__(self, name, copies, pages=None, checks=None, game_seconds=0):
        self.name = name
        self.copies = copies  # [(name, WalkCopy)], started in this order
        self.pages = pages or {}  # the web site stand-in's pages
        # checks(copies) -> failures, where copies maps a copy's name to
        # (its log text, its save folder), once the walk has ended.
        self.checks = checks
        # The time the game itself takes beyond the recording's frames (a
        # match played to its end while the recording holds).
        self.game_seconds = game_seconds

    def pictures(self):
        return [s.split()[1] for _, c in self.copies for s in c.steps if s.startswith(("mark ", "picture "))]

    def expected_seconds(self):
        """About how long the walk takes at 30 frames a second: its longest
        copy that takes pictures, to its last picture."""
        def frames(steps):
            last = max((i for i, s in enumerate(steps) if s.startswith(("mark ", "picture "))), default=-1)
            return sum(int(s.split()[1]) if s.startswith("wait ") else 0 if s.startswith("picture ") else 1
                       for s in steps[:last + 1])
        return max(frames(c.steps) for _, c in self.copies) / 30 + self.game_seconds


def shot(name, settle=20):
    """The picture NAME after `settle` frames without input."""
    return ["wait %d" % settle, "mark " + name]


def shot_on(pattern, name, settle=0, then=()):
    """The picture NAME `settle` frames of the program after the frame in
    which the copy logs the line that meets the hold `until pattern` (after
    the line of the hold before it), taken by the program itself wherever
    its recording is then (-screenshoton). Once the hold is met the
    recording plays `then` and waits the picture out, so the input after it
    comes later."""
    return ["wait 1", "until " + pattern, "picture %s %d" % (name, settle), *then, "wait %d" % (settle + 1)]


# The folder beside the pictures where the program puts each picture's
# text-less copy and the list of its texts (-screenshottexts).
TEXTS_FOLDER = "texts"


def click(x, y, settle=0):
    return ["click %d %d" % (x, y)] + (["wait %d" % settle] if settle else [])


def until(pattern, settle=0):
    """Holds the recording until the copy logs a line matching the pattern.
    A hold keeps back every picture marked at its frame: the frame before it
    keeps a picture marked just before the hold out of its way."""
    return ["wait 1", "until " + pattern] + (["wait %d" % settle] if settle else [])


# The pointer over a text field is the text pointer only while the last frame
# that saw it there is less than 100 ms old, which a busy machine overruns: a
# picture of a typed field takes the pointer away to the window's corner
# first, where the normal pointer shows and its sparks fall outside.
POINTER_AWAY = ["move 1010 600", "wait 10"]


# The message box of Inform_User, centred in the view.
BOX_CONTINUE = (381, 535)
BOX_RETRY = (529, 535)
BOX_CANCEL = (678, 535)

# The main menu's column: entries 60 pixels apart from y 260, 46 high.
def menu_row(n):
    return (512, 260 + 60 * n + 23)


BACK = (80, 600)  # the back button of the menu pages and the set-up form

# From the first room to the main menu: the rating splash, the loading
# screen, the intro and the quote, whose key press opens the menu; the update
# check then answers "no update" in a box.
UPDATE_ANSWERED = "^update check: "
BOOT_PICTURES = (shot_on("^boot: rating shown$", "boot_rating") +
                 shot_on("^boot: intro loading$", "boot_loading", 2) +
                 shot_on("^boot: intro playing$", "boot_intro", 60) +
                 shot_on("^boot: quote$", "boot_quote", 30) + ["key space"] +
                 shot_on(UPDATE_ANSWERED, "dialog_update_none", 20))
# The same without pictures, as fast as the boot chain allows.
BOOT = ["key space"] * 300 + until(UPDATE_ANSWERED, 30)
TO_MENU = BOOT + click(*BOX_CONTINUE, settle=30)

# The name every copy starts with (an empty save folder).
DEFAULT_NAME = "Rera Radiv"
# The menu's ducks swim a pixel a frame along its foot, from the window's
# right edge to its left and back. Once the last of them has turned at the
# left edge (the program logs it), the line is clear of BACK 210 frames
# later and stays clear for about 1500 frames more, until it comes back.
DUCKS_TURNED = "^ducks: the last turned at the left end$"
DUCKS_CLEAR_OF_BACK = until(DUCKS_TURNED, 210)
FRONT_END = BOOT_PICTURES + click(*BOX_CONTINUE) + shot("menu_main", 30) + [
    *click(*menu_row(1)), "move 1010 600", *shot("menu_player"),
    *click(*menu_row(0)), *shot("menu_player_name"),
    # Only a click gives the box the keys, and puts the caret after the name:
    # clicked, the hint under it goes. The name is erased and a new one
    # typed; the old one is then typed back, so the name stays as it was.
    *click(600, 360), *POINTER_AWAY, *shot("menu_player_name_clicked", 5),
    *["key backspace"] * len(DEFAULT_NAME), "type Rudolph", *POINTER_AWAY, *shot("menu_player_name_typed", 5),
    *["key backspace"] * len("Rudolph"), "type " + DEFAULT_NAME, "wait 5",
    "key escape",
    # By now the ducks are about to pass BACK: the pages from here on are
    # taken once they have turned at the window's edge and swum clear of it.
    *DUCKS_CLEAR_OF_BACK,
    *click(*menu_row(1)), "move 1010 600", *shot("menu_colour"),
    *click(512 + 155, 440), *shot("menu_colour_red", 10),
    *click(512, 440 + 155), *shot("menu_colour_green", 10),
    "key escape",
    *click(*menu_row(2)), *shot("menu_team"),
    "key escape",
    # The pointer leaves each tab it clicks for the window's corner, off the
    # key fields.
    *click(*menu_row(3)), "move 1010 600", *shot("menu_controls"),
    *click(510, 273), "move 1010 600", *shot("menu_controls_general"),
    *click(650, 273), "move 1010 600", *shot("menu_controls_weapons"),
    "key escape",
    *click(*menu_row(4)), *shot("menu_crosshair"),
    "key escape",
    *click(*menu_row(5)), "move 1010 600", *shot("menu_taunt_avatar", 40),
    "key escape", "wait 5", "key escape",
    *click(*menu_row(2)), "move 1010 600", *shot("menu_sound"),
    "key escape",
    *click(*menu_row(3)), *shot("menu_graphics"),
    "key escape",
    *click(*menu_row(4)), *shot("menu_extras"),
    "key escape",
    *click(*menu_row(5)), *shot("menu_quit"),
    # Back from the quit page, with the pointer off the entries.
    *click(*menu_row(1)), "move 1010 600", *shot("menu_main_again"),
]

# PLAY opens the server browser over its master-server check; the stand-in
# serves no master pages, so the check is cancelled into its failure box.
# Each picture of a box or the editor has the pointer on the empty panel
# beside it, off the box's text and the rows' arrows.
BROWSER = TO_MENU + click(*menu_row(0)) + ["move 150 120"] + shot("dialog_master_checking", 15) + [
    *click(*BOX_CANCEL), *shot("dialog_master_failed", 10),
    *click(*BOX_CONTINUE), *shot("browser_internet", 30),
    *click(194, 44), *shot("browser_lan", 100),
    *click(194, 44), *shot("browser_specify", 20),
    *click(480, 45), "type 12.34..5", *click(910, 50), *POINTER_AWAY, *shot("browser_specify_bad_address", 10),
    *click(40, 44), *click(40, 44), "wait 20",
    *click(760, 50), *shot("setup_form", 60),
    # The editor; the second row's game type stepped on to the longest name,
    # which fits between its arrows.
    *click(260, 205, settle=10), *click(752, 237), "move 860 260", *shot("setup_map_sequence", 20),
    "key escape", "wait 10",
    *click(925, 600), *shot("lobby_host_alone", 60),
    *click(885, 50), *shot("lobby_setup", 30),
    "key escape", "wait 10",
    "key escape", *shot("dialog_leave_lobby", 10),
    *click(*BOX_CANCEL), "wait 10",
]


def typed_shot(name, away):
    """The picture NAME of a field just typed into: the pointer moves off it
    to `away`, and Right (the caret is at the end, so it stays there) shows
    the blinking caret from the next frame on, so the picture has the caret
    after the text and not the text pointer where the click was."""
    return ["move %d %d" % away, "key right", *shot(name, 5)]


# A host who chooses the match through the form's visible widgets: a name,
# a message, 20 minutes (four steps right from 5: the walk's pictures must
# all come before the match's end, on a busy machine too), 15 victories (one
# step right from 10) and a password; it then waits in its lobby for two
# players, chats and readies up.
PASSWORD = "sleigh"
HOST_FORM = [
    *click(300, 129), "type Gallery game",
    *click(400, 169), "type Hello from the gallery",
    *click(413, 253), *click(413, 253), *click(413, 253), *click(413, 253),
    *click(413, 293),
    *click(300, 409), "type " + PASSWORD,
]
# The lobby's rows as the copies log them.
JOINED_ROW = r"^lobby chat: .* joined the lobby\.$"
B_SAYS = "Hi from the LAN"
A_SAYS = "Merry Christmas, all"
B_DONE = "See you there"


def said(text):
    return "^lobby chat: .* says: %s$" % text


# Walking (with a double jump now and then over the hills) long enough to
# cross the whole map: the player ends against the wall, wherever he started.
SOLO_JUMP_WALK = ["key w", "wait 8", "key w", "wait 20"]
SOLO_TO_LEFT_WALL = ["hold a", *(SOLO_JUMP_WALK * 22), "release a", "wait 45"]


def walk_right(frames, settle=15):
    return ["hold d", "wait %d" % frames, "release d", "wait %d" % settle]


TO_BROWSER = TO_MENU + click(*menu_row(0), settle=20) + click(*BOX_CANCEL, settle=10) + \
    click(*BOX_CONTINUE, settle=30)
# The host's lobby: its own row, B's and C's arrivals, B's line, then its own.
HOST = TO_BROWSER + click(760, 50, settle=60) + HOST_FORM + typed_shot("setup_form_filled", (400, 540)) + [
    *click(925, 600), *until("^lobby open as host$"),
    *until(JOINED_ROW), *until(JOINED_ROW), *until(JOINED_ROW), *until(said(B_SAYS)),
    *click(500, 595), "type " + A_SAYS, "key enter", *until(said(A_SAYS)), *POINTER_AWAY,
    *shot("lobby_host", 30),
    # READY UP once B has taken its picture and said so, which shows on B's
    # board as the host's ready light.
    *until(said(B_DONE)),
    # READY UP starts the countdown; the picture shows its first step, with
    # the pointer away from the buttons. It then comes back where READY UP
    # was, which the match's view starts from.
    *click(885, 130), "move 1010 600", *shot_on(r"^lobby countdown: 4$", "lobby_countdown", 2), "move 885 130",
    # The map: 5 seconds of warm-up, then play.
    # The warm-up's clock and countdown run in real seconds from its start.
    # The view looks halfway to the pointer: with the pointer up and right,
    # clear of the plates, the warm-up's picture has the whole player above
    # the window's foot, his label clear of the crosshair.
    *until(r"^map room \d+ loaded as host$"), "move 700 210", *shot_on("^warm-up started$", "hud_warmup", 20),
    # In play the players stand where they spawned at random, the view
    # stopped at the map's edge when that is near: the host walks to the
    # left wall and from there right, the pointer right of him and low as in
    # the pie's picture (LOOK_DOWN_RIGHT), so that he stands clear of the
    # slot column and the weapon panel with the floor below him in view.
    # The board and the menu have the pointer back where READY UP was, clear
    # of the menu's page, and the later picture has it where the first one had.
    *until("^play started$"), *SOLO_TO_LEFT_WALL, *walk_right(90), "move 740 330", *shot("hud_ffa", 15),
    "move 885 130", "hold tab", *shot("hud_score_board", 10), "release tab",
    "key escape", *shot("menu_in_match", 20), "key escape",
    "move 740 330", *shot("hud_ffa_later", 60),
]
# The LAN list shows the host once the host has answered the list's call.
LISTED = "^server listed: Gallery game at "
# B joins first; once C has arrived it says its line, and its picture waits
# for the host's line after it.
LAN_JOIN = TO_BROWSER + click(194, 44) + until(LISTED, 10) + click(400, 290) + ["move 450 120"] + \
    shot("browser_lan_listed", 10) + [
    *click(910, 50), *shot("dialog_password", 20),
    "type " + PASSWORD, *shot("dialog_password_typed", 2), "key enter", "move 1010 600",
    *until("^lobby open as client$"), *shot_on(JOINED_ROW, "holding_area", 8),
    *until(JOINED_ROW), *click(500, 595), "type " + B_SAYS, "key enter", *until(said(B_SAYS)),
    *until(said(A_SAYS)), *POINTER_AWAY, *shot("lobby_client", 20),
    *click(500, 595), "type " + B_DONE, "key enter",
]
TYPED_JOIN = TO_BROWSER + click(194, 44) + click(194, 44, settle=20) + [
    *click(480, 45), "type 127.0.0.1",
    *click(720, 45), "key backspace", "key backspace", "key backspace", "key backspace", "key backspace",
    "type 27920",
    *click(500, 81), "type " + PASSWORD, *typed_shot("browser_specify_filled", (700, 150)),
    *click(910, 50),
]
# A join by address where nobody answers: the browser asks every two
# seconds, shows its joining box meanwhile, and gives up after ten seconds.
NOBODY_PORT = "27990"
JOIN_NOBODY = TO_BROWSER + click(194, 44) + click(194, 44, settle=20) + [
    *click(480, 45), "type 127.0.0.1",
    *click(720, 45), "key backspace", "key backspace", "key backspace", "key backspace", "key backspace",
    "type " + NOBODY_PORT, *click(910, 50),
    # The box's attempt count goes up every two seconds of real time: the
    # picture is the frame after the first request's line.
    *shot_on("^join request 1 sent to 127.0.0.1:%s$" % NOBODY_PORT, "dialog_joining"),
    *shot_on("^join failed: no response from 127.0.0.1:%s$" % NOBODY_PORT, "dialog_join_failed", 10),
]
HOSTING = ("A", r"^lobby open as host$")


def named(name):
    """A save folder whose player is called `name`, so that the copies of a
    walk are told apart in the lobby, the feed and the boards."""
    return {"player_info.ini": "[player]\nname=%s\n" % name}

# C starts once B is in the lobby, so the two arrive in one order.
B_IN_LOBBY = ("B", r"^lobby open as client$")


def joined_with_the_chosen_setup(copies):
    """What the join walk must have done, as the copies' logs and saves tell:
    the host's form took the chosen name, time, victories and password; B
    (LAN list and password box) and C (typed address and password) were
    admitted and received that set-up; all three started the map."""
    import re
    failures = []
    host_log, host_saves = copies["A"]
    lobby = open(host_saves + "/last_lobby.ini").read() if os.path.exists(host_saves + "/last_lobby.ini") else ""
    for key, value in (("name", "Gallery game"), ("time", "6"), ("max_vic", "2"), ("pword", PASSWORD)):
        if '%s="%s"' % (key, value) not in lobby:
            failures.append("the host's last_lobby.ini lacks %s=%r (the form did not take it)" % (key, value))
    admitted = set(re.findall(r"^admitted client (\d+)$", host_log, re.M))
    for name, how in (("B", "the LAN list"), ("C", "a typed address")):
        log = copies[name][0]
        number = re.search(r"^joined as client (\d+)$", log, re.M)
        if not number or number.group(1) not in admitted:
            failures.append("%s, joining by %s with the password, was not admitted" % (name, how))
        if not re.search(r"^set-up received: game Gallery game, type 1, time 6, victories 2, players 3$", log, re.M):
            failures.append("%s did not receive the host's set-up (20 minutes, 15 victories)" % name)
        if not re.search(r"^map room \d+ loaded as client$", log, re.M):
            failures.append("%s did not start the map" % name)
    if not re.search(r"^map room \d+ loaded as host$", host_log, re.M):
        failures.append("the host did not start the map")
    return failures

# A match of each game type hosted alone: the map sequence starts with it,
# with 10 seconds of warm-up (warm=1; warm=0 is 5 seconds, which the
# software-drawn frames of a busy machine can outlast before the picture).
# The game's name stands over the map through the warm-up, so it is one a
# host would give such a game.
GAME_TYPES = {1: "ffa", 2: "tdm", 3: "ctt", 4: "turkey", 5: "bauble", 6: "pie", 7: "beachball"}


def solo_setup(game_type):
    game_map = 2 if game_type == 7 else 0
    return ("[map_seq]\nmap0_active=1\nmap0_map=%d\nmap0_type=%d\n[lobby]\nname=Solo practice\nwarm=1\n" %
            (game_map, game_type))


# Once READY UP is clicked in a match's lobby, the pointer goes to the
# window's top middle: the view, halfway between the player and the
# crosshair, then keeps the player in its middle, clear of the HUD's panels
# at its corners, with the centre texts above the name label.
CENTRE_VIEW = ["move 512 130"]


# Each solo picture in play is taken where it shows its game. The turkey
# alone has nobody to hold it: the host's "Waiting.." on its plate once it
# says so. The mince pie lies on Icebox 1's floor at x 2000, and the beach
# ball on the sand in the middle of Beach 1 (x 1984): from the left wall a
# walk right brings the player well short of it (a player who started
# right of the pie took it on his way to the wall, and it shows above his
# head instead), and the pointer at x 740 of the window
# moves the view, halfway between him and the crosshair, right of him: he
# stands 1024 - 740 = 284 pixels from its left edge, clear of the panels,
# the item in its right half. The pie lies on the floor below the ledge he
# stops on: six frames more bring it left of the minimap, and the pointer
# lower (LOOK_DOWN_RIGHT) the view down, the pie in open view above the
# minimap. The
# warm-up pictures of the tree game (whose green player starts anywhere in
# the left half), of Team Death Match and of the beach ball (whose player
# starts at the map's left edge, under the slot column and over the weapon
# panel) are taken after a few steps right, off the wall the view stops at,
# so that he stands clear of the slot column and the weapon panel; the
# warm-up's countdown still runs then.
LOOK_RIGHT = ["move 740 130"]
LOOK_DOWN_RIGHT = ["move 740 330"]
SOLO_IN_PLAY = {
    "turkey": shot_on("^turkey waits for players$", "hud_turkey", 10),
    "pie": until("^play started$") + SOLO_TO_LEFT_WALL + walk_right(96) + LOOK_DOWN_RIGHT + shot("hud_pie", 15),
    "beachball": until("^play started$") + SOLO_TO_LEFT_WALL + walk_right(90) + LOOK_RIGHT +
    shot("hud_beachball", 15),
}
SOLO_WARM_UP = {
    name: until("^warm-up started$") + walk_right(15) + shot("hud_%s_warmup" % name, 10)
    for name in ("tdm", "ctt", "beachball")
}


# The feed's first line, "Welcome!", stands at the foot of the view's middle
# through the warm-up, where a player centred in the view stands on the
# floor: for the warm-up's picture the pointer goes right of the middle (as
# in the join's warm-up), which stands the player 1024 - 700 = 324 pixels
# from the view's left edge, clear of the line, of the weapon panel and of
# the slot column, his gun raised away from his name label; the view is
# centred on him again before the play starts.
WARM_UP_VIEW = ["move 700 130"]


def solo_walk(game_type, name):
    warm_up = SOLO_WARM_UP.get(name, shot_on("^warm-up started$", "hud_%s_warmup" % name, 30))
    in_play = SOLO_IN_PLAY.get(name, shot_on("^play started$", "hud_%s" % name, 100))
    steps = TO_BROWSER + click(760, 50, settle=60) + click(925, 600) + until("^lobby open as host$", 30) + \
        click(885, 130) + WARM_UP_VIEW + warm_up + CENTRE_VIEW + in_play
    return Walk("solo_" + name, [("A", WalkCopy(steps, saves={"last_lobby.ini": solo_setup(game_type)}))],
                pages={"/santa/my_internet_ip.php": b"127.0.0.1"})


# Full screen from the graphics page on an X server without a window
# manager: the window takes the whole screen (the picture is the screen's
# size, 1280 x 800), the page's tick says so, and unticking it gives the
# window back; Alt+Enter on the X server's keyboard then switches it on and
# off again, and the open page's tick follows.
FULLSCREEN_TICK = (590, 290)
ALT_ENTER = ["Alt_L", "Return"]
# Each switch is pictured once the device has been reset to the new size
# (the runner logs every reset) and has drawn a few frames at it.
FULL_SCREEN_RESET = "^display reset: 1280 x 800, full screen$"
WINDOW_RESET = "^display reset: 1024 x 650, windowed$"


# Once the window has taken the screen, the pointer goes to the sky left of
# the menu's column, off its entries and the graphics page's rows.
SKY_LEFT = ["move 250 250"]


def to_full_screen(name, settle):
    return shot_on(FULL_SCREEN_RESET, name, settle, then=SKY_LEFT)


def to_window(name, settle):
    return shot_on(WINDOW_RESET, name, settle)


def on_screen(x, y):
    """A point of the 1024 x 650 view in the window that fills the screen
    (the picture is stretched over it)."""
    return (round(x * 1280 / 1024), round(y * 800 / 650))


FULL_SCREEN = TO_MENU + [
    *DUCKS_CLEAR_OF_BACK,
    *click(*menu_row(3)), *click(*FULLSCREEN_TICK), "key escape", *to_full_screen("menu_full_screen", 30),
    *click(*on_screen(*menu_row(3)), settle=10), *shot("menu_graphics_full_screen", 10),
    *click(*on_screen(*FULLSCREEN_TICK)), "key escape", *to_window("menu_windowed_again", 30),
    *click(*menu_row(3)), *shot("menu_graphics_windowed", 10),
    *to_full_screen("menu_graphics_full_screen_by_alt_enter", 20),
    *to_window("menu_graphics_windowed_by_alt_enter", 20),
]
FULL_SCREEN_PRESSES = [("menu_graphics_windowed", ALT_ENTER), ("menu_graphics_full_screen_by_alt_enter", ALT_ENTER)]

# Full screen under a window manager: the graphics page's tick, applied on
# leaving the page, asks for it and the window manager gives the window the
# whole screen; Alt+Enter on the X server's keyboard switches it back, then on
# again, and the open page's tick follows each change; unticking it gives
# the window back.
FULL_SCREEN_WM = TO_MENU + [
    *DUCKS_CLEAR_OF_BACK,
    *click(*menu_row(3)), *click(*FULLSCREEN_TICK), "key escape", *to_full_screen("wm_menu_full_screen", 40),
    *click(*on_screen(*menu_row(3))), *shot("wm_graphics_full_screen", 10),
    *to_window("wm_graphics_windowed_by_alt_enter", 30),
    *to_full_screen("wm_graphics_full_screen_by_alt_enter", 30),
    *click(*on_screen(*FULLSCREEN_TICK)), "key escape", *to_window("wm_menu_windowed", 40),
]
FULL_SCREEN_WM_PRESSES = [("wm_graphics_full_screen", ALT_ENTER), ("wm_graphics_windowed_by_alt_enter", ALT_ENTER)]

# A pick-up's text lives this many frames (it spins in, stands and fades
# out); the supply drops keep falling to the match's last second, so the end
# board is pictured once the text of the last pick-up before it is gone.
PICK_UP_TEXT_FRAMES = 90

# A host alone plays a 3-minute Free For All with rockets only to its end:
# the end-of-match board. He starts at the map's left wall, where the view
# stops, under the slot column and over the weapon panel: the picture in
# play is taken after a few steps right, as the solo warm-ups' are.
ROCKETS_ALONE = ("[map_seq]\nmap0_active=1\nmap0_map=0\nmap0_type=1\n"
                 "[lobby]\nname=rockets\nwarm=0\ntime=0\nrockets=1\n")
MATCH_END = TO_BROWSER + click(760, 50, settle=60) + click(925, 600) + until("^lobby open as host$", 30) + \
    click(885, 130) + CENTRE_VIEW + until("^play started$") + walk_right(15) + WARM_UP_VIEW + \
    shot("hud_rockets_only", 70) + \
    shot_on("^MATCH END ", "hud_match_end", PICK_UP_TEXT_FRAMES)

# MAKE IT while the site has not told the Internet address (the stand-in
# serves no address page; the form's LAN search has ended by then): the
# address check asks whether to go on without it, and CONTINUE opens the lobby.
ADDRESS_CHECK = TO_BROWSER + click(760, 50, settle=360) + click(925, 600) + shot("dialog_address_check", 10) + \
    click(*BOX_CONTINUE) + shot("lobby_host_offline", 60)

# The connection-end dialogs: a client whose address is on the host's ban
# list (a ban holds for every port of the address), and a client whose host
# leaves the lobby.
LAN_ROW_JOIN = TO_BROWSER + click(194, 44) + until("^server listed: ", 10) + click(400, 290, settle=10) + \
    click(910, 50)
HOSTING_ALONE = TO_BROWSER + click(760, 50, settle=60) + click(925, 600) + until("^lobby open as host$", 60)
# The host leaves once the client is in its lobby, and stays until the
# client has been told.
LEAVING_HOST = HOSTING_ALONE + until("^admitted client", 60) + [
    *click(885, 200), *shot("dialog_leave_lobby_host", 10), *click(*BOX_CONTINUE), "wait 600"]
BANNED = LAN_ROW_JOIN + shot_on("^join refused: .* banned ", "dialog_banned", 40)
# The site's message for the running version, longer than its box holds and
# with an address no line can hold whole: the box wraps it, breaks the
# address between two parts of it and cuts the rest above the upgrade link.
UPGRADE_REPLY = (b"1.02|Read all about it on http://127.0.0.1/santa/news/the-next-version-brings-sleigh-races.html "
                 b"and tell your friends: two new maps, a snowball fight for up to eight players and a sleigh race "
                 b"are coming soon.")
UPDATE_UPGRADE = BOOT + shot("dialog_update_upgrade", 10)
# The site answers the update check with a page that is not its reply (an
# error page, a proxy's notice): the check has failed, and its box offers a
# retry, as after a check that no server answers.
UPDATE_FAILED = ["key space"] * 300 + shot_on(UPDATE_ANSWERED, "dialog_update_failed", 20)
HOST_LEFT = LAN_ROW_JOIN + shot_on("^connection ended: the host dropped the connection$", "dialog_host_left", 40)
# The join refusals a player meets in the list: a game for two players that
# already has them (C comes once B is in the lobby), and a listed game's
# password answered with a wrong one, which the password box says.
FULL_ALONE = "[lobby]\nname=Full game\nmax_play=0\n"
SERVER_FULL = LAN_ROW_JOIN + shot_on(r"^join refused: .* full\.$", "dialog_server_full", 40)
PASSWORD_ALONE = "[lobby]\nname=Locked game\npword=%s\n" % PASSWORD
WRONG_PASSWORD = LAN_ROW_JOIN + ["wait 20", "type reindeer", "key enter"] + \
    shot_on("^password refused by the host$", "dialog_password_wrong", 10)

WALKS = [
    Walk("front_end", [("A", WalkCopy(FRONT_END))]),
    Walk("banned", [("A", WalkCopy(HOSTING_ALONE, saves={"list.ban": "127.0.0.1:27921\n"})),
                    ("B", WalkCopy(BANNED, after=HOSTING))], pages={"/santa/my_internet_ip.php": b"127.0.0.1"}),
    Walk("server_full", [("A", WalkCopy(HOSTING_ALONE, saves={"last_lobby.ini": FULL_ALONE})),
                         ("B", WalkCopy(LAN_ROW_JOIN + until("^lobby open as client$"), saves=named("Vixen"),
                                        after=HOSTING)),
                         ("C", WalkCopy(SERVER_FULL, saves=named("Comet"), after=B_IN_LOBBY))],
         pages={"/santa/my_internet_ip.php": b"127.0.0.1"}),
    Walk("wrong_password", [("A", WalkCopy(HOSTING_ALONE, saves={"last_lobby.ini": PASSWORD_ALONE})),
                            ("B", WalkCopy(WRONG_PASSWORD, after=HOSTING))],
         pages={"/santa/my_internet_ip.php": b"127.0.0.1"}),
    Walk("host_left", [("A", WalkCopy(LEAVING_HOST)), ("C", WalkCopy(HOST_LEFT, after=HOSTING))],
         pages={"/santa/my_internet_ip.php": b"127.0.0.1"}),
    Walk("match_end", [("A", WalkCopy(MATCH_END, saves={"last_lobby.ini": ROCKETS_ALONE}))],
         pages={"/santa/my_internet_ip.php": b"127.0.0.1"}, game_seconds=180),
    Walk("full_screen", [("A", WalkCopy(FULL_SCREEN, presses=FULL_SCREEN_PRESSES))]),
    Walk("full_screen_wm", [("A", WalkCopy(FULL_SCREEN_WM, window_manager=True, presses=FULL_SCREEN_WM_PRESSES))]),
    Walk("browser", [("A", WalkCopy(BROWSER))], pages={"/santa/my_internet_ip.php": b"127.0.0.1"}),
    Walk("address_check", [("A", WalkCopy(ADDRESS_CHECK))]),
    Walk("join_nobody", [("A", WalkCopy(JOIN_NOBODY))], pages={"/santa/my_internet_ip.php": b"127.0.0.1"}),
    Walk("join", [("A", WalkCopy(HOST, saves=named("Dasher"))),
                  ("B", WalkCopy(LAN_JOIN, saves=named("Vixen"), after=HOSTING)),
                  ("C", WalkCopy(TYPED_JOIN, saves=named("Comet"), after=B_IN_LOBBY))],
         pages={"/santa/my_internet_ip.php": b"127.0.0.1"}, checks=joined_with_the_chosen_setup),
    Walk("update_upgrade", [("A", WalkCopy(UPDATE_UPGRADE))], pages={"/santa/check_updates.php": UPGRADE_REPLY}),
    Walk("update_failed", [("A", WalkCopy(UPDATE_FAILED))],
         pages={"/santa/check_updates.php": b"Service temporarily unavailable"}),
] + [solo_walk(t, n) for t, n in sorted(GAME_TYPES.items()) if t != 1]


def all_pictures():
    return [p for w in WALKS for p in w.pictures()]


# What the comparison with the references holds each picture to
# (compare.py): its regions, each over its whole rectangle (x, y, width,
# height[, share]) with a threshold of its own, or the whole picture; the
# "ignore" boxes, what truly moves, masked from every region; the texts'
# rules. In a map the players start at random points, the weather and the
# supply drops are random and the clock runs in real time, so a map's
# picture is compared on its HUD, its boards and its boxes, and on every text
# it draws; the quote is picked at random. The intro counts steps, not time:
# the picture 60 frames after "boot: intro playing" is the same frame of its
# animation every run, and is compared whole.
#
# The HUD of a match: the clock's plate in the top right corner (its caption
# and the plate; the clock's digits run in real time and the stopwatch's
# hand turns with them), the weapon panel's mine and weapon squares at the
# bottom left (its shade lets the scene through, and its name and counts
# are compared as texts); the weapon slots down the left edge light up as
# drops are taken at random, and the minimap's dots and dashes move with
# the players: they are not compared.
CLOCK_PLATE = (802, 0, 222, 65)
CLOCK_MOVES = [(858, 14, 52, 50), (925, 14, 92, 38)]
WEAPON_PANEL = [(10, 602, 36, 44), (110, 602, 36, 44)]
CLOCK = r"\d\d:\d\d"
# The texts that stand in the scene and move with it: the name labels over
# the players, the signpost, the bauble's countdown over its holder; and the
# texts of the supply drops that fall at random.
SCENE_FONTS = ["fnt_name_tag", "fnt_dimbo_signpost", "fnt_bomb_countdown"]
DROP_FONTS = ["fnt_powerup"]
# The texts on plates of their own: the centre texts and the line at the
# view's foot. (The feed's plates scroll and fade with its rows.)
PLATED_FONTS = ["fnt_possession_mask", "fnt_player_info"]
# The centre text's plate steps aside from the local player, who may stand
# anywhere (the turkey and the bauble start the players at random points):
# its texts are compared wherever they stand.
CENTRE_FONTS = ["fnt_possession_mask"]
# The feed's rows of the players' arrivals, which come in the order the
# copies load the map: compared wherever they stand.
ARRIVALS = [r"Rera Radiv|Dasher|Vixen|Comet", r" entered the map\.", r" joined the ", r"(RED|GREEN) ", r"team",
            r"(Rera Radiv|Vixen|Comet)( connected\.| joined the lobby\.| entered the map\.| joined the (RED|GREEN) team)",
            r" connected\.", r" joined the lobby\."]
# At a match's start the game's name and message show and fade out, and
# the warm-up counts down (its last seconds in the middle), in real time.
WARM_UP = [r"Starts in \d+", r"\d", r"Solo practice|rules|Gallery game|Team game", r"Hello from the gallery"]
# The welcome line fades out in real time in every match's first seconds,
# and a text field's cursor blinks in real time.
WELCOME, CURSOR = r"Welcome!", "\u2588"
ALWAYS_VARYING = [CURSOR]


def hud(regions=(), ignore=(), moving=(), varying=(), fonts=()):
    """A match picture's rules: the HUD and `regions`, less CLOCK_MOVES and
    `ignore`, its plated texts, and its texts but the clock's, the welcome
    line's, the scene's and the drops' (and `moving`, `varying`, `fonts`)."""
    return {"regions": [CLOCK_PLATE] + WEAPON_PANEL + list(regions),
            "ignore": CLOCK_MOVES + list(ignore), "plates": PLATED_FONTS,
            "texts": {"moving": list(moving), "varying": [CLOCK, WELCOME] + list(varying),
                      "moving_fonts": CENTRE_FONTS, "fonts": SCENE_FONTS + DROP_FONTS + list(fonts)}}


STEADY = {
    # The loading bar fills as the worker threads decode the texture pages,
    # as fast as the machine lets them: its frame and caption are steady,
    # its fill is not.
    "boot_loading": {"ignore": [(363, 286, 299, 19)]},
    "boot_quote": {"ignore": [(180, 240, 664, 200)], "texts": {"varying": [".*"]}},
    # The board's frame with its rows, but the TIME (since the player
    # joined, in real time) and PING columns; at the match's end the rockets
    # left, as many as the host took at random.
    "hud_score_board": hud([(164, 125, 703, 149)], [(715, 160, 115, 110)], moving=ARRIVALS),
    # (The end's title alternates with its prompt in real time.)
    "hud_match_end": hud([(164, 125, 703, 81)], [(715, 160, 115, 45), (150, 590, 70, 35)],
                         varying=["END OF MATCH|LEFT CLICK TO START"]),
    # The menu over the dimmed match: its page and BACK.
    "menu_in_match": hud([(100, 100, 824, 450)], moving=ARRIVALS),
}
# Live parts of the lobby and the LAN list: the pings, the lobby's countdown
# ring and its pulsing Send button. Their lists of players, the chat and the
# game's box are regions of their own as well: a row less fails them.
LOBBY_LIVE = [(215, 180, 115, 240), (800, 430, 190, 190), (720, 575, 60, 32)]
LOBBY_LISTS = [(40, 172, 290, 262, 0.002), (334, 438, 376, 140, 0.002), (334, 240, 444, 150, 0.002)]
LIST_PING = [(840, 270, 70, 45)]
for _picture in ("lobby_host", "lobby_host_alone", "lobby_host_offline", "lobby_client", "lobby_countdown", "holding_area",
                 "dialog_leave_lobby", "dialog_leave_lobby_host", "dialog_host_left", "lobby_after_match"):
    STEADY[_picture] = {"regions": LOBBY_LISTS, "whole": True, "ignore": LOBBY_LIVE}
# Back from the match, the two clients come into the lobby in either order:
# the chat's second and third rows (17 pixels apart from y 465, each 18
# high) are left out, their pixels and their texts.
STEADY["lobby_after_match"]["ignore"] = LOBBY_LIVE + [(338, 462, 200, 40)]
STEADY["lobby_after_match"]["texts"] = {"moving": ARRIVALS}
for _picture in ("browser_lan_listed", "dialog_password", "dialog_password_typed", "dialog_banned", "dialog_server_full",
                 "dialog_password_wrong"):
    STEADY[_picture] = {"ignore": LIST_PING}
for _picture in all_pictures():
    if _picture.startswith("hud_") and _picture not in STEADY:
        STEADY[_picture] = hud(varying=WARM_UP if _picture.endswith("warmup") else ())
# A game type hosted alone: its rule's centre texts (waiting for players,
# the first holder) come at times the rule sets in real time.
for _type, _name in GAME_TYPES.items():
    for _picture in ("hud_%s" % _name, "hud_%s_warmup" % _name):
        if _type != 1 and _picture in STEADY:
            STEADY[_picture]["texts"]["fonts"].append("fnt_possession_mask")
# The join's match: the clients' rows come as they load the map.
for _picture in ("hud_warmup", "hud_ffa", "hud_ffa_later"):
    STEADY[_picture]["texts"]["moving"] = ARRIVALS
# The front end's menu falls with snow in front of it (compared as snow, see
# compare.py) and the ducks swim along its foot from the moment it opens, as
# far as the walk's holds took: their band is not compared (in the window, and
# in the full screen's 1280 x 800).
MENU_DUCKS = {(1024, 650): [(0, 596, 1024, 54)], (1280, 800): [(0, 732, 1280, 68)]}
for _picture in all_pictures():
    if _picture.startswith("dialog_update_") or _picture.startswith("wm_") or (
            _picture.startswith("menu_") and not _picture.startswith("menu_in_match")):
        STEADY[_picture] = {"snow": True, "ignore_by_size": MENU_DUCKS}

# The texts contrast.py does not fail on: those no player needs to read,
# and those known to read too low until the looks are mended.
from readability import DECORATION, UNREADABLE  # noqa: E402

# The game types' rules at work and a match of several players, walked in
# modules of their own.
import walks_match  # noqa: E402
import walks_rules  # noqa: E402

for _module in (walks_match, walks_rules):
    WALKS += _module.WALKS
    STEADY.update(_module.STEADY)
