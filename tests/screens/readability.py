"""The texts the contrast check (contrast.py) does not fail on, each named
by its picture and its text (as they are, or as patterns: a text that stands
in several pictures, or whose value runs, such as the clock's), and by its
font where the text alone would name others as well.

DECORATION: texts no player needs to read.

UNREADABLE: the texts the gallery's pictures draw below the mark (4.5:1, 3:1
for large text) as the game looks today, one line each, with the ratios it
measured as drawn against what is behind it (over the gallery's runs; a text
on the scene measures what the scene shows behind it): the check reports
them and does not fail on them, and fails on any other. Mending a text's
looks deletes its line (the check says which lines read now).
"""

MATCH = r"hud_.*|menu_in_match.*"
LOBBY = r"lobby_.*|holding_area"
# The pictures with a score board open over the match.
BOARD_OPEN = r"hud_(score_board|tdm_score_board|match_end|turkey_won)"

DECORATION = [
    # The signpost's name stands in the scene, part of the map.
    (r".*", "Velmorant! "),
    # The direct-join fields behind a join's progress or refusal box, dimmed
    # with the page.
    (r"dialog_join(ing|_failed)", r"IP ADDRESS: |PORT: |PASSWORD: |[\d.]+"),
]

UNREADABLE = [
    # (picture, text, measured, note[, font])
    # In a match, on the scene and over the HUD.
    # The name labels stand on plates; with a board open, the board's dimming
    # darkens them with the rest of the scene behind it.
    (BOARD_OPEN, r".*", "2.77-2.98:1", "dimmed behind the board", "fnt_name_tag"),
    # A pick-up's text over the scene (a board opened while the player picks
    # something up) is dimmed with it.
    (BOARD_OPEN, r".*", "2.37:1", "dimmed behind the board", "fnt_powerup"),
    # A player standing below the view's foot: his label, now drawn over his
    # raised gun, shows faintly through the weapon panel's plate.
    ("hud_console", "Comet", "3.43:1", "behind the weapon panel", "fnt_name_tag"),
    # The same under the in-match menu's veil (a label cut at the view's edge).
    (r"menu_in_match.*", r".*", "2.53:1", "dimmed behind the menu", "fnt_name_tag"),
    # A pick-up's text reads on its plates as it spins in and stands; in the
    # last quarter of its fade, text and plates fade out together.
    (MATCH, r".*", "1.16-2.75:1", "fading out", "fnt_powerup"),
    # The feed's rows stand on plates that fade with them: whole, every row
    # reads at 4.5:1 or more over any scene; fading out, over the snow, less.
    (MATCH, r".*", "1.31-3.03:1", "fading out", "fnt_screen_text"),
    # The feed at the view's foot (the match's "Welcome!" first): its rows
    # stand on black plates that fade out with them.
    (MATCH, r".*", "1.75:1", "fading out", "fnt_player_info"),
    (BOARD_OPEN, r"\d\d:\d\d", "1.97-2.29:1", "dimmed behind the board"),  # the clock, a board open
    # The controls page: the console key's name is one stroke a few pixels
    # long, all edge, and the snow drifts over the key's box.
    (r"menu_controls.*", "`", "2.02-2.29:1", "to be mended"),
    # The set-up form.
    (r"setup_form.*|lobby_setup", "Taunts allowed: ", "1.71:1", "to be mended"),
    (r"setup_form.*|lobby_setup", "1 ", "1.74:1", "to be mended"),
]
