"""The walks of the screen gallery: each is one or more copies of the program,
each copy with its save folder and a script of input frames (the verbs of
tests/scenarios/input_script.cpp); "mark NAME" takes the picture NAME.png at
that frame. "until PATTERN" holds the copy's recording until the copy has
logged a line matching the pattern (after the line of its hold before), so a
picture that follows it waits for the state it shows however slowly the
machine runs.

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
        return [s.split()[1] for _, c in self.copies for s in c.steps if s.startswith("mark ")]

    def expected_seconds(self):
        """About how long the walk takes at 30 frames a second: its longest
        copy that takes pictures, to its last picture."""
        def frames(steps):
            last = max((i for i, s in enumerate(steps) if s.startswith("mark ")), default=-1)
            return sum(int(s.split()[1]) if s.startswith("wait ") else 1 for s in steps[:last + 1])
        return max(frames(c.steps) for _, c in self.copies) / 30 + self.game_seconds


def shot(name, settle=20):
    """The picture NAME after `settle` frames without input."""
    return ["wait %d" % settle, "mark " + name]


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
BOOT_PICTURES = (until("^boot: rating shown$") + ["mark boot_rating"] +
                 until("^boot: intro loading$", 2) + ["mark boot_loading"] +
                 until("^boot: intro playing$") + shot("boot_intro", 60) +
                 until("^boot: quote$") + shot("boot_quote", 30) + ["key space"] +
                 until(UPDATE_ANSWERED) + shot("dialog_update_none", 20))
# The same without pictures, as fast as the boot chain allows.
BOOT = ["key space"] * 300 + until(UPDATE_ANSWERED, 30)
TO_MENU = BOOT + click(*BOX_CONTINUE, settle=30)

FRONT_END = BOOT_PICTURES + click(*BOX_CONTINUE) + shot("menu_main", 30) + [
    *click(*menu_row(1)), *shot("menu_player"),
    *click(*menu_row(0)), *shot("menu_player_name"),
    "type Rudolph", *shot("menu_player_name_typed", 5),
    # Clicked, the box takes the typing and the hint under it goes; the
    # typing is then taken back so the name stays as it was.
    *click(600, 360), "type Rudolph", *POINTER_AWAY, *shot("menu_player_name_clicked", 5),
    *["key backspace"] * 7, "wait 5",
    "key escape",
    *click(*menu_row(1)), *shot("menu_colour"),
    *click(512 + 155, 440), *shot("menu_colour_red", 10),
    *click(512, 440 + 155), *shot("menu_colour_green", 10),
    "key escape",
    *click(*menu_row(2)), *shot("menu_team"),
    "key escape",
    *click(*menu_row(3)), *shot("menu_controls"),
    *click(510, 273), *shot("menu_controls_general"),
    *click(650, 273), *shot("menu_controls_weapons"),
    "key escape",
    *click(*menu_row(4)), *shot("menu_crosshair"),
    "key escape",
    *click(*menu_row(5)), *shot("menu_taunt_avatar", 40),
    "key escape", "wait 5", "key escape",
    *click(*menu_row(2)), *shot("menu_sound"),
    "key escape",
    *click(*menu_row(3)), *shot("menu_graphics"),
    "key escape",
    *click(*menu_row(4)), *shot("menu_extras"),
    "key escape",
    *click(*menu_row(5)), *shot("menu_quit"),
    *click(*menu_row(1)), *shot("menu_main_again"),
]

# PLAY opens the server browser over its master-server check; the stand-in
# serves no master pages, so the check is cancelled into its failure box.
BROWSER = TO_MENU + click(*menu_row(0)) + shot("dialog_master_checking", 15) + [
    *click(*BOX_CANCEL), *shot("dialog_master_failed", 10),
    *click(*BOX_CONTINUE), *shot("browser_internet", 30),
    *click(194, 44), *shot("browser_lan", 100),
    *click(194, 44), *shot("browser_specify", 20),
    *click(480, 45), "type 12.34..5", *click(910, 50), *shot("browser_specify_bad_address", 10),
    *click(40, 44), *click(40, 44), "wait 20",
    *click(760, 50), *shot("setup_form", 60),
    *click(260, 205), *shot("setup_map_sequence", 20),
    "key escape", "wait 10",
    *click(925, 600), *shot("lobby_host_alone", 60),
    *click(885, 50), *shot("lobby_setup", 30),
    "key escape", "wait 10",
    "key escape", *shot("dialog_leave_lobby", 10),
    *click(*BOX_CANCEL), "wait 10",
]

# A host who chooses the match through the form's visible widgets: a name,
# a message, 3 minutes (two steps left from 5), 15 victories (one step right
# from 10) and a password; it then waits in its lobby for two players, chats
# and readies up.
PASSWORD = "sleigh"
HOST_FORM = [
    *click(300, 129), "type Gallery game",
    *click(400, 169), "type Hello from the gallery",
    *click(203, 253), *click(203, 253),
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
TO_BROWSER = TO_MENU + click(*menu_row(0), settle=20) + click(*BOX_CANCEL, settle=10) + \
    click(*BOX_CONTINUE, settle=30)
# The host's lobby: its own row, B's and C's arrivals, B's line, then its own.
HOST = TO_BROWSER + click(760, 50, settle=60) + HOST_FORM + shot("setup_form_filled", 5) + [
    *click(925, 600), *until("^lobby open as host$"),
    *until(JOINED_ROW), *until(JOINED_ROW), *until(JOINED_ROW), *until(said(B_SAYS)),
    *click(500, 595), "type " + A_SAYS, "key enter", *until(said(A_SAYS)), *POINTER_AWAY,
    *shot("lobby_host", 30),
    # READY UP once B has taken its picture and said so, which shows on B's
    # board as the host's ready light.
    *until(said(B_DONE)),
    # The countdown runs in real time: the picture is taken soon after READY UP.
    *click(885, 130), *shot("lobby_countdown", 10),
    # The map: 5 seconds of warm-up, then play.
    *until(r"^map room \d+ loaded as host$"), *shot("hud_warmup", 60), *until("^play started$"),
    *shot("hud_ffa", 100),
    "hold tab", *shot("hud_score_board", 10), "release tab",
    "key escape", *shot("menu_in_match", 20), "key escape",
    *shot("hud_ffa_later", 60),
]
# The LAN list shows the host once the host has answered the list's call.
LISTED = "^server listed: Gallery game at "
# B joins first; once C has arrived it says its line, and its picture waits
# for the host's line after it.
LAN_JOIN = TO_BROWSER + click(194, 44) + until(LISTED, 10) + click(400, 290) + shot("browser_lan_listed", 10) + [
    *click(910, 50), *shot("dialog_password", 20),
    "type " + PASSWORD, *shot("dialog_password_typed", 2), "key enter",
    *until("^lobby open as client$"), *until(JOINED_ROW), *shot("holding_area", 8),
    *until(JOINED_ROW), *click(500, 595), "type " + B_SAYS, "key enter", *until(said(B_SAYS)),
    *until(said(A_SAYS)), *POINTER_AWAY, *shot("lobby_client", 20),
    *click(500, 595), "type " + B_DONE, "key enter",
]
TYPED_JOIN = TO_BROWSER + click(194, 44) + click(194, 44, settle=20) + [
    *click(480, 45), "type 127.0.0.1",
    *click(720, 45), "key backspace", "key backspace", "key backspace", "key backspace", "key backspace",
    "type 27920",
    *click(500, 81), "type " + PASSWORD, *shot("browser_specify_filled", 5),
    *click(910, 50),
]
# A join by address where nobody answers: the browser asks every two
# seconds, shows its joining box meanwhile, and gives up after ten seconds.
NOBODY_PORT = "27990"
JOIN_NOBODY = TO_BROWSER + click(194, 44) + click(194, 44, settle=20) + [
    *click(480, 45), "type 127.0.0.1",
    *click(720, 45), "key backspace", "key backspace", "key backspace", "key backspace", "key backspace",
    "type " + NOBODY_PORT, *click(910, 50),
    *until("^join request 1 sent to 127.0.0.1:%s$" % NOBODY_PORT), *shot("dialog_joining", 10),
    *until("^join failed: no response from 127.0.0.1:%s$" % NOBODY_PORT), *shot("dialog_join_failed", 10),
]
HOSTING = ("A", r"^lobby open as host$")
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
    for key, value in (("name", "Gallery game"), ("time", "0"), ("max_vic", "2"), ("pword", PASSWORD)):
        if '%s="%s"' % (key, value) not in lobby:
            failures.append("the host's last_lobby.ini lacks %s=%r (the form did not take it)" % (key, value))
    admitted = set(re.findall(r"^admitted client (\d+)$", host_log, re.M))
    for name, how in (("B", "the LAN list"), ("C", "a typed address")):
        log = copies[name][0]
        number = re.search(r"^joined as client (\d+)$", log, re.M)
        if not number or number.group(1) not in admitted:
            failures.append("%s, joining by %s with the password, was not admitted" % (name, how))
        if not re.search(r"^set-up received: game Gallery game, type 1, time 0, victories 2, players 3$", log, re.M):
            failures.append("%s did not receive the host's set-up (3 minutes, 15 victories)" % name)
        if not re.search(r"^map room \d+ loaded as client$", log, re.M):
            failures.append("%s did not start the map" % name)
    if not re.search(r"^map room \d+ loaded as host$", host_log, re.M):
        failures.append("the host did not start the map")
    return failures

# A match of each game type hosted alone: the map sequence starts with it,
# with 10 seconds of warm-up (warm=1; warm=0 is 5 seconds, which the
# software-drawn frames of a busy machine can outlast before the picture).
GAME_TYPES = {1: "ffa", 2: "tdm", 3: "ctt", 4: "turkey", 5: "bauble", 6: "pie", 7: "beachball"}


def solo_setup(game_type):
    game_map = 2 if game_type == 7 else 0
    return ("[map_seq]\nmap0_active=1\nmap0_map=%d\nmap0_type=%d\n[lobby]\nname=solo\nwarm=1\n" %
            (game_map, game_type))


def solo_walk(game_type, name):
    steps = TO_BROWSER + click(760, 50, settle=60) + click(925, 600) + until("^lobby open as host$", 30) + \
        click(885, 130) + until("^warm-up started$") + shot("hud_%s_warmup" % name, 30) + \
        until("^play started$") + shot("hud_%s" % name, 100)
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
TO_FULL_SCREEN = until("^display reset: 1280 x 800, full screen$", 10)
TO_WINDOW = until("^display reset: 1024 x 650, windowed$", 10)


def on_screen(x, y):
    """A point of the 1024 x 650 view in the window that fills the screen
    (the picture is stretched over it)."""
    return (round(x * 1280 / 1024), round(y * 800 / 650))


FULL_SCREEN = TO_MENU + [
    *click(*menu_row(3)), *click(*FULLSCREEN_TICK), "key escape", *TO_FULL_SCREEN, *shot("menu_full_screen", 20),
    *click(*on_screen(*menu_row(3)), settle=10), *shot("menu_graphics_full_screen", 10),
    *click(*on_screen(*FULLSCREEN_TICK)), "key escape", *TO_WINDOW, *shot("menu_windowed_again", 20),
    *click(*menu_row(3)), *shot("menu_graphics_windowed", 10),
    *TO_FULL_SCREEN, *shot("menu_graphics_full_screen_by_alt_enter", 10),
    *TO_WINDOW, *shot("menu_graphics_windowed_by_alt_enter", 10),
]
FULL_SCREEN_PRESSES = [("menu_graphics_windowed", ALT_ENTER), ("menu_graphics_full_screen_by_alt_enter", ALT_ENTER)]

# Full screen under a window manager: the graphics page's tick, applied on
# leaving the page, asks for it and the window manager gives the window the
# whole screen; Alt+Enter on the X server's keyboard switches it back, then on
# again, and the open page's tick follows each change; unticking it gives
# the window back.
FULL_SCREEN_WM = TO_MENU + [
    *click(*menu_row(3)), *click(*FULLSCREEN_TICK), "key escape", *TO_FULL_SCREEN, *shot("wm_menu_full_screen", 30),
    *click(*on_screen(*menu_row(3))), *shot("wm_graphics_full_screen", 10),
    *TO_WINDOW, *shot("wm_graphics_windowed_by_alt_enter", 20),
    *TO_FULL_SCREEN, *shot("wm_graphics_full_screen_by_alt_enter", 20),
    *click(*on_screen(*FULLSCREEN_TICK)), "key escape", *TO_WINDOW, *shot("wm_menu_windowed", 30),
]
FULL_SCREEN_WM_PRESSES = [("wm_graphics_full_screen", ALT_ENTER), ("wm_graphics_windowed_by_alt_enter", ALT_ENTER)]

# A host alone plays a 3-minute Free For All with rockets only to its end:
# the end-of-match board.
ROCKETS_ALONE = ("[map_seq]\nmap0_active=1\nmap0_map=0\nmap0_type=1\n"
                 "[lobby]\nname=rockets\nwarm=0\ntime=0\nrockets=1\n")
MATCH_END = TO_BROWSER + click(760, 50, settle=60) + click(925, 600) + until("^lobby open as host$", 30) + \
    click(885, 130) + until("^play started$") + shot("hud_rockets_only", 100) + until("^MATCH END ") + \
    shot("hud_match_end", 60)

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
BANNED = LAN_ROW_JOIN + until("^join refused: .* banned ", 30) + shot("dialog_banned", 10)
HOST_LEFT = LAN_ROW_JOIN + until("^connection ended: the host dropped the connection$", 30) + \
    shot("dialog_host_left", 10)

WALKS = [
    Walk("front_end", [("A", WalkCopy(FRONT_END))]),
    Walk("banned", [("A", WalkCopy(HOSTING_ALONE, saves={"list.ban": "127.0.0.1:27921\n"})),
                    ("B", WalkCopy(BANNED, after=HOSTING))], pages={"/santa/my_internet_ip.php": b"127.0.0.1"}),
    Walk("host_left", [("A", WalkCopy(LEAVING_HOST)), ("C", WalkCopy(HOST_LEFT, after=HOSTING))],
         pages={"/santa/my_internet_ip.php": b"127.0.0.1"}),
    Walk("match_end", [("A", WalkCopy(MATCH_END, saves={"last_lobby.ini": ROCKETS_ALONE}))],
         pages={"/santa/my_internet_ip.php": b"127.0.0.1"}, game_seconds=180),
    Walk("full_screen", [("A", WalkCopy(FULL_SCREEN, presses=FULL_SCREEN_PRESSES))]),
    Walk("full_screen_wm", [("A", WalkCopy(FULL_SCREEN_WM, window_manager=True, presses=FULL_SCREEN_WM_PRESSES))]),
    Walk("browser", [("A", WalkCopy(BROWSER))], pages={"/santa/my_internet_ip.php": b"127.0.0.1"}),
    Walk("address_check", [("A", WalkCopy(ADDRESS_CHECK))]),
    Walk("join_nobody", [("A", WalkCopy(JOIN_NOBODY))], pages={"/santa/my_internet_ip.php": b"127.0.0.1"}),
    Walk("join", [("A", WalkCopy(HOST)), ("B", WalkCopy(LAN_JOIN, after=HOSTING)),
                  ("C", WalkCopy(TYPED_JOIN, after=B_IN_LOBBY))], pages={"/santa/my_internet_ip.php": b"127.0.0.1"},
         checks=joined_with_the_chosen_setup),
] + [solo_walk(t, n) for t, n in sorted(GAME_TYPES.items()) if t != 1]


def all_pictures():
    return [p for w in WALKS for p in w.pictures()]


# The parts of each picture that are the same from run to run, as the
# comparison with the references takes them: "only" boxes, or the whole
# picture but the "ignore" boxes (x, y, width, height). In a map the players
# start at random points, the weather and the supply drops are random and the
# clock runs in real time, so a map's picture is compared on its fixed
# widgets; the quote is picked at random. The intro counts steps, not time:
# the picture 60 frames after "boot: intro playing" is the same frame of its
# animation every run, and is compared whole.
WEAPON_PANEL = [(10, 602, 52, 44), (110, 602, 52, 44)]  # the weapon and mine squares of the HUD
STEADY = {
    # The loading bar fills as the worker threads decode the texture pages,
    # as fast as the machine lets them: its frame and caption are steady,
    # its fill is not.
    "boot_loading": {"ignore": [(363, 286, 299, 19)]},
    "boot_quote": {"ignore": [(180, 240, 664, 200)]},
    # The board's frame, its column titles and (a host alone) its one row.
    "hud_score_board": {"only": [(164, 99, 729, 58)] + WEAPON_PANEL},
    "hud_match_end": {"only": [(164, 99, 729, 108)] + WEAPON_PANEL},
    "menu_in_match": {"only": [(330, 150, 364, 320)]},
}
# Live parts of the lobby and the LAN list: the pings, the lobby's countdown
# ring and its pulsing Send button.
LOBBY_LIVE = [(215, 180, 115, 240), (800, 430, 190, 190), (720, 575, 60, 32)]
LIST_PING = [(840, 270, 70, 45)]
for _picture in ("lobby_host", "lobby_host_alone", "lobby_host_offline", "lobby_client", "lobby_countdown", "holding_area",
                 "dialog_leave_lobby", "dialog_leave_lobby_host", "dialog_host_left", "lobby_after_match"):
    STEADY[_picture] = {"ignore": LOBBY_LIVE}
# Back from the match, the two clients come into the lobby in either order:
# the chat's second and third rows.
STEADY["lobby_after_match"]["ignore"] = LOBBY_LIVE + [(338, 462, 200, 28)]
for _picture in ("browser_lan_listed", "dialog_password", "dialog_password_typed", "dialog_banned"):
    STEADY[_picture] = {"ignore": LIST_PING}
for _picture in all_pictures():
    if _picture.startswith("hud_") and _picture not in STEADY:
        STEADY[_picture] = {"only": WEAPON_PANEL}
# The front end's menu falls with snow in front of it (compared as snow, see
# compare.py) and the ducks swim along its foot from the moment it opens, as
# far as the walk's holds took: their band is not compared (in the window, and
# in the full screen's 1280 x 800).
MENU_DUCKS = {(1024, 650): [(0, 596, 1024, 54)], (1280, 800): [(0, 732, 1280, 68)]}
for _picture in all_pictures():
    if _picture == "dialog_update_none" or _picture.startswith("wm_") or (
            _picture.startswith("menu_") and not _picture.startswith("menu_in_match")):
        STEADY[_picture] = {"snow": True, "ignore_by_size": MENU_DUCKS}

# The texts held against what is behind them (contrast.py): per picture,
# (label, box (x, y, width, height) around the text, its colours, large).
# Large text (3:1) is the bold display fonts of captions and titles; body
# text needs 4.5:1.
YELLOW1, GREEN1, GREEN2 = (255, 204, 0), (200, 252, 4), (164, 231, 1)
RED1, RED2, WHITE = (255, 0, 0), (219, 0, 0), (255, 255, 255)
BROWN1 = (70, 40, 25)
MESSAGE_BOX = [("box heading", (467, 196, 116, 22), [GREEN1, GREEN2], True),
               ("box title", (336, 282, 343, 25), [YELLOW1], True),
               ("box text", (336, 331, 386, 48), [YELLOW1], False)]
BOX_CONTINUE_CAPTION = ("CONTINUE caption", (325, 520, 113, 30), [GREEN1, GREEN2], True)
BOX_RETRY_CAPTION = ("RETRY caption", (474, 520, 111, 30), [GREEN1, GREEN2], True)
BOX_CANCEL_CAPTION = ("CANCEL caption", (624, 520, 113, 30), [GREEN1, GREEN2], True)


def lower_box(texts, dy):
    """The box's texts for a box drawn dy pixels lower (centred on a room
    taller than the view)."""
    return [(label, (x, y + dy, w, h), colours, large) for label, (x, y, w, h), colours, large in texts]


# The password box is centred on the browser's room, 59 pixels below the view's centre.
PASSWORD_BOX = lower_box(MESSAGE_BOX + [BOX_CONTINUE_CAPTION, BOX_CANCEL_CAPTION], 59)
BROWSER_CAPTIONS = [("REFRESH caption", (555, 38, 110, 29), [RED1, RED2], True),
                    ("CREATE caption", (705, 38, 110, 29), [RED1, RED2], True),
                    ("JOIN caption", (866, 38, 83, 35), [RED1, RED2], True)]
# The HUD: the game type's caption and the clock in the top right corner, the
# weapon's name and the two counts of the weapon panel.
HUD_CAPTION = ("game type caption", (926, 3, 95, 15), [BROWN1], False)
HUD_CLOCK = ("clock", (925, 19, 96, 25), [BROWN1], True)
HUD_PANEL = [("weapon name", (44, 563, 134, 27), [WHITE], True),
             ("mine count", (60, 596, 16, 22), [WHITE], True),
             ("ammo count", (161, 596, 50, 22), [WHITE], True)]
CONTRAST = {
    "dialog_master_failed": MESSAGE_BOX + [BOX_CONTINUE_CAPTION, BOX_RETRY_CAPTION],
    "dialog_address_check": MESSAGE_BOX + [BOX_CONTINUE_CAPTION, BOX_CANCEL_CAPTION],
    "dialog_password": PASSWORD_BOX,
    "dialog_leave_lobby": MESSAGE_BOX + [BOX_CONTINUE_CAPTION, BOX_CANCEL_CAPTION],
    "dialog_banned": MESSAGE_BOX + [BOX_CONTINUE_CAPTION],
    "dialog_joining": MESSAGE_BOX + [BOX_CANCEL_CAPTION],
    "dialog_join_failed": MESSAGE_BOX + [BOX_CONTINUE_CAPTION],
    "browser_internet": BROWSER_CAPTIONS,
    "lobby_host": [("public address", (345, 115, 180, 14), [WHITE], False)],
    "lobby_host_alone": [("public address", (345, 115, 180, 14), [WHITE], False)],
    "lobby_after_match": [("public address", (345, 115, 180, 14), [WHITE], False),
                          ("game type's line", (341, 301, 335, 15), [WHITE], False)],
    "setup_form_filled": [("MAKE IT caption", (869, 587, 113, 31), [GREEN1, GREEN2], True)],
    "menu_player_name": [("name hint", (347, 403, 300, 25), [WHITE], False)],
}
for _picture in ("hud_ffa", "hud_ffa_later", "hud_rockets_only") + tuple(
        "hud_" + n for t, n in GAME_TYPES.items() if t != 1):
    CONTRAST[_picture] = [HUD_CAPTION, HUD_CLOCK] + HUD_PANEL
for _picture in ("hud_warmup",) + tuple("hud_%s_warmup" % n for t, n in GAME_TYPES.items() if t != 1):
    CONTRAST[_picture] = [HUD_CAPTION] + HUD_PANEL
# Texts the game's colours fix that cannot reach the mark: reported, not
# failed, as (picture, label).
EXPECTED_LOW = set()

# The game types' rules at work and a match of several players, walked in
# modules of their own.
import walks_match  # noqa: E402
import walks_rules  # noqa: E402

for _module in (walks_match, walks_rules):
    WALKS += _module.WALKS
    STEADY.update(_module.STEADY)
    CONTRAST.update(_module.CONTRAST)
