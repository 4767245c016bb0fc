"""Recipes of the game's package sounds: every sound is a small function that
builds a mono 16-bit WAV from sox synthesis or espeak-ng speech.

SOUNDS lists (name, recipe); the pinned slots of the package are in PINNED,
and the others take the free slots in name order (the order the package
builder uses too), so the index table is stable across runs.
"""
from soundlib import concat, mix, process, silence, speak, synth

# Slots the game's compiled code refers to by number.
PINNED = {"snd_mp5": 3, "snd_fly_by": 9, "snd_text_add": 47, "snd_spin": 51}

# The four pieces of music are streamed from Ogg files beside the game.
STREAMED = ["snd_music_good_king_wenceslas", "snd_music_o_christmas_tree",
            "snd_music_we_three_kings", "snd_theme_song"]

SOUND_COUNT = 125

# Finishing chain for effects: peak at -1 dB.
def _norm(db=-1):
    return ["gain", "-n", db]


def _decay(length, attack=0.003):
    return ["fade", "q", attack, length, length - attack]


# ---------------------------------------------------------------- weapons

def shot(out):
    crack = synth(0.16, ["whitenoise"], ["highpass", 900, "lowpass", 5000] + _decay(0.16, 0.001))
    body = synth(0.16, ["sine", "140:55"], _decay(0.16, 0.001))
    return mix([crack, body], ["overdrive", 8] + _norm(), volumes=[0.8, 0.9], out=out)


def explosion(out):
    rumble = synth(1.6, ["brownnoise"], ["lowpass", 700] + _decay(1.6, 0.004))
    thump = synth(0.8, ["sine", "90:30"], _decay(0.8, 0.002) + ["pad", 0, 0.8])
    crack = synth(0.25, ["whitenoise"], ["lowpass", 3000] + _decay(0.25, 0.001) + ["pad", 0, 1.35])
    return mix([rumble, thump, crack], ["overdrive", 10, "reverb", 40] + _norm() + ["trim", 0, 1.9],
               volumes=[1.0, 0.9, 0.5], out=out)


def snow_fired(out):
    puff = synth(0.25, ["pinknoise"], ["bandpass", 1200, "1q"] + _decay(0.25, 0.01))
    pop = synth(0.08, ["sine", "400:150"], _decay(0.08, 0.001) + ["pad", 0, 0.17])
    return mix([puff, pop], _norm(-2), out=out)


def snow_hit(out):
    crunch = synth(0.22, ["whitenoise"], ["highpass", 400, "lowpass", 2600, "tremolo", 45, 80] + _decay(0.22, 0.002))
    return process([crunch], _norm(-2), out=out)


def rocket_fired(out):
    blast = synth(0.7, ["pinknoise"], ["lowpass", 2500] + _decay(0.7, 0.005))
    rise = synth(0.7, ["sawtooth", "120:500"], ["lowpass", 1200] + _decay(0.7, 0.02))
    return mix([blast, rise], ["reverb", 25] + _norm() + ["trim", 0, 0.9], volumes=[1.0, 0.5], out=out)


def rocket_swoosh(out):
    # A one-second loop: the tremolo runs whole cycles, so the ends meet.
    return synth(1.0, ["pinknoise"], ["bandpass", 900, "0.8q", "tremolo", 8, 30] + _norm(-4), out=out)


def zap(out):
    beam = synth(0.3, ["square", "1600:180"], ["lowpass", 4000] + _decay(0.3, 0.002))
    buzz = synth(0.3, ["sawtooth", "90"], ["tremolo", 60, 90] + _decay(0.3, 0.002))
    return mix([beam, buzz], _norm(-2), volumes=[0.7, 0.5], out=out)


def neb_continuous(out):
    # Whole cycles of every part in one second: loops without a seam.
    hum = synth(1.0, ["sawtooth", 110], ["lowpass", 900])
    ring = synth(1.0, ["sine", 330], ["tremolo", 6, 60])
    return mix([hum, ring], _norm(-6), out=out)


def neb_impact(out):
    sparkle = synth(0.4, ["sine", "3200:500"], _decay(0.4, 0.001))
    fizz = synth(0.4, ["whitenoise"], ["highpass", 2500] + _decay(0.4, 0.001))
    return mix([sparkle, fizz], ["reverb", 30] + _norm(-2) + ["trim", 0, 0.5], out=out)


def arrow_fire(out):
    twang = synth(0.45, ["pluck", 98], _decay(0.45, 0.001))
    click = synth(0.03, ["whitenoise"], ["highpass", 2000] + _decay(0.03, 0.001) + ["pad", 0, 0.42])
    return mix([twang, click], _norm(-1), out=out)


def arrow_fly(out):
    return synth(0.4, ["pinknoise"], ["bandpass", 2200, "1.2q", "fade", "h", 0.18, 0.4, 0.2] + _norm(-3), out=out)


def electric(variant):
    def make(out):
        n = variant
        length = 0.25 + 0.05 * (n % 5)
        crackle = synth(length, ["whitenoise"], ["highpass", 600 + 150 * n, "tremolo", 25 + 9 * n, 95] +
                        _decay(length, 0.001))
        tone = synth(length, ["square", "%d:%d" % (260 + 70 * n, 80 + 20 * n)], ["lowpass", 3000] + _decay(length, 0.001))
        return mix([crackle, tone], ["overdrive", 6] + _norm(-2), volumes=[0.8, 0.45], out=out)
    return make


def mine(freq, level):
    def make(out):
        return synth(0.09, ["sine", freq], _decay(0.09, 0.002) + _norm(level), out=out)
    return make


# ------------------------------------------------------------ hits and body

def impact(start, end, length, noise_level, level=-2):
    def make(out):
        tone = synth(length, ["sine", "%d:%d" % (start, end)], _decay(length, 0.001))
        hit = synth(length, ["brownnoise"], ["lowpass", 2000] + _decay(length / 2, 0.001) + ["pad", 0, length / 2])
        return mix([tone, hit], _norm(level), volumes=[1.0, noise_level], out=out)
    return make


def blood(cut, rate):
    def make(out):
        squirt = synth(0.35, ["brownnoise"], ["bandpass", cut, "2q", "tremolo", rate, 90] + _decay(0.35, 0.01))
        return process([squirt], _norm(-3), out=out)
    return make


def screen_hit(out):
    bonk = synth(0.35, ["sine", "240:80"], _decay(0.35, 0.001))
    smack = synth(0.06, ["whitenoise"], ["lowpass", 4000] + _decay(0.06, 0.001) + ["pad", 0, 0.29])
    return mix([bonk, smack], ["reverb", 20] + _norm() + ["trim", 0, 0.45], out=out)


def skull(out):
    crack = synth(0.18, ["whitenoise"], ["highpass", 1500] + _decay(0.18, 0.001))
    knock = synth(0.18, ["square", "320:110"], ["lowpass", 1500] + _decay(0.18, 0.001))
    return mix([crack, knock], ["overdrive", 12] + _norm(), out=out)


def footstep(cut, length):
    def make(out):
        return synth(length, ["brownnoise"], ["lowpass", cut, "highpass", 60] + _decay(length, 0.002) + _norm(-6),
                     out=out)
    return make


def drop(length, low):
    def make(out):
        thud = synth(length, ["brownnoise"], ["lowpass", 500] + _decay(length, 0.002))
        boom = synth(length, ["sine", "%d:%d" % (low, low // 2)], _decay(length, 0.002))
        return mix([thud, boom], _norm(-3), out=out)
    return make


def voice(text, pitch, speed=170, shift=0, effects=()):
    def make(out):
        said = speak(text, voice="en-us", speed=speed, pitch=pitch)
        chain = (["pitch", shift] if shift else []) + list(effects) + ["fade", "t", 0.01, 0, 0.05] + _norm(-2)
        return process([said], chain, out=out)
    return make


# ------------------------------------------------------------- announcer

def announce(text):
    def make(out):
        said = speak(text, voice="en-us", speed=150, pitch=38)
        return process([said], ["bass", 4, "treble", 2, "reverb", 15, 50, 40, "pad", 0, 0.1] + _norm(-1), out=out)
    return make


# ------------------------------------------------------------- interface

def tone(shape, freq, length, level=-3, effects=()):
    def make(out):
        return synth(length, [shape, freq], list(effects) + _decay(length, 0.002) + _norm(level), out=out)
    return make


def arpeggio(notes, step, ring, shape="pluck", level=-2):
    def make(out):
        parts = []
        for i, n in enumerate(notes):
            last = i == len(notes) - 1
            length = ring if last else step
            parts.append(synth(length, [shape, n], _decay(length, 0.002)))
        return concat(parts, ["reverb", 20] + _norm(level), out=out)
    return make


def alert(out):
    hi = synth(0.15, ["square", 988], ["lowpass", 3000] + _decay(0.15, 0.005))
    lo = synth(0.15, ["square", 740], ["lowpass", 3000] + _decay(0.15, 0.005))
    return concat([hi, lo, hi, lo], _norm(-3), out=out)


def fly_by(out):
    return synth(0.45, ["pinknoise"], ["bandpass", 1500, "0.7q", "fade", "h", 0.25, 0.45, 0.2,
                                        "phaser", 0.8, 0.74, 3, 0.4, 0.5, "-t"] + _norm(-3), out=out)


def turkey(out):
    gobble = synth(0.55, ["sawtooth", "420:300"], ["tremolo", 17, 100, "bandpass", 900, "1q"] + _decay(0.55, 0.01))
    return concat([gobble, silence(0.08), gobble], _norm(-2), out=out)


def spawn(out):
    rise = synth(0.8, ["sine", "300:1400"], ["fade", "h", 0.05, 0.8, 0.35])
    shimmer = synth(0.8, ["sine", "600:2800"], ["tremolo", 18, 60, "fade", "h", 0.05, 0.8, 0.35])
    return mix([rise, shimmer], ["chorus", 0.6, 0.9, 50, 0.4, 0.25, 2, "-t", "reverb", 30] + _norm(-2) +
               ["trim", 0, 1.0], out=out)


def spawn_reverse(out):
    forward = spawn(None)
    return process([forward], ["reverse"] + _norm(-2), out=out)


def pip(semitones):
    def make(out):
        freq = 660 * 2 ** (semitones / 12.0)
        return synth(0.12, ["sine", freq], _decay(0.12, 0.003) + _norm(-4), out=out)
    return make


def pip_final(out):
    a = synth(0.5, ["square", 1320], ["lowpass", 4000] + _decay(0.5, 0.003))
    b = synth(0.5, ["sine", 660], _decay(0.5, 0.003))
    return mix([a, b], _norm(-2), out=out)


def dramatic(out):
    notes = ["D3", "F3", "A3", "D4"]
    chord = mix([synth(2.0, ["pluck", n], _decay(2.0, 0.002)) for n in notes])
    timpani = synth(1.2, ["brownnoise"], ["lowpass", 200] + _decay(1.2, 0.004))
    return mix([chord, timpani], ["reverb", 50] + _norm(-1) + ["trim", 0, 2.2], volumes=[1.0, 1.2], out=out)


def wind(cut, q, level, sway):
    def make(out):
        # Four seconds with a whole number of sway cycles: the loop point matches.
        return synth(4.0, ["pinknoise"], ["bandpass", cut, q, "tremolo", sway, 55] + _norm(level), out=out)
    return make


def spare(note):
    def make(out):
        bell = synth(0.6, ["pluck", note], _decay(0.6, 0.002))
        return process([bell], ["reverb", 25] + _norm(-6), out=out)
    return make


SOUNDS = [
    ("snd_1_win_remaining", announce("One win remaining!")),
    ("snd_2_wins_remaining", announce("Two wins remaining!")),
    ("snd_3_wins_remaining", announce("Three wins remaining!")),
    ("snd_alert", alert),
    ("snd_arrow_fire", arrow_fire),
    ("snd_arrow_fly", arrow_fly),
    ("snd_bauble_get", arpeggio(["C5", "E5", "G5", "C6"], 0.07, 0.4)),
    ("snd_bauble_give", arpeggio(["C6", "G5", "E5", "C5"], 0.07, 0.4)),
    ("snd_blip_high", tone("sine", 1760, 0.12)),
    ("snd_blip_low", tone("sine", 880, 0.12)),
    ("snd_blood1", blood(500, 14)),
    ("snd_blood2", blood(700, 19)),
    ("snd_button_back", tone("sine", "900:600", 0.08, -4)),
    ("snd_button_press", tone("square", 1500, 0.04, -6, ["lowpass", 5000])),
    ("snd_button_press_damp", tone("sine", 700, 0.045, -8, ["lowpass", 1500])),
    ("snd_collect_item", arpeggio(["E5", "G5", "B5", "E6"], 0.06, 0.35)),
    ("snd_death1", voice("aaargh", 40, 130, -300)),
    ("snd_death2", voice("nooooo", 45, 120, -300)),
    ("snd_death3", voice("waaah", 55, 140, -200)),
    ("snd_death4", voice("urrrgh", 30, 130, -400)),
    ("snd_death5", voice("ayeee", 70, 150, -100)),
    ("snd_death6", voice("oh no", 40, 140, -300)),
    ("snd_dramatic1", dramatic),
    ("snd_drop_heavy", drop(0.3, 80)),
    ("snd_drop_light", drop(0.15, 120)),
    ("snd_electric", electric(0)),
    ("snd_electric_1", electric(1)),
    ("snd_electric_2", electric(2)),
    ("snd_electric_3", electric(3)),
    ("snd_electric_4", electric(4)),
    ("snd_electric_5", electric(5)),
    ("snd_electric_6", electric(6)),
    ("snd_electric_7", electric(7)),
    ("snd_electric_p1", electric(8)),
    ("snd_electric_p2", electric(9)),
    ("snd_electric_p3", electric(10)),
    ("snd_electric_p4", electric(11)),
    ("snd_explosion", explosion),
    ("snd_fly_by", fly_by),
    ("snd_footstep1", footstep(700, 0.08)),
    ("snd_footstep2", footstep(550, 0.09)),
    ("snd_general_impact", impact(200, 70, 0.15, 0.8, -4)),
    ("snd_green_taken_lead", announce("Green leads!")),
    ("snd_grunt1", voice("uh", 35, 170, -300)),
    ("snd_grunt2", voice("oof", 40, 170, -300)),
    ("snd_grunt3", voice("agh", 45, 170, -250)),
    ("snd_grunt4", voice("hnn", 30, 170, -350)),
    ("snd_grunt5", voice("ow", 50, 170, -200)),
    ("snd_high_1", announce("One")),
    ("snd_high_2", announce("Two")),
    ("snd_high_3", announce("Three")),
    ("snd_high_enemy_has_tree", announce("The enemy has your tree!")),
    ("snd_high_fight", announce("Fight!")),
    ("snd_high_green_tree_returned", announce("Green tree returned")),
    ("snd_high_red_tree_returned", announce("Red tree returned")),
    ("snd_high_team_green_scores", announce("Green scores!")),
    ("snd_high_team_red_scores", announce("Red scores!")),
    ("snd_high_you_have_enemy_tree", announce("You have the enemy tree!")),
    ("snd_high_your_team_has_tree", announce("Your team has the enemy tree!")),
    ("snd_impact2", impact(1500, 900, 0.12, 0.2)),
    ("snd_impact_body", impact(180, 60, 0.14, 1.0)),
    ("snd_impact_face", impact(700, 250, 0.12, 0.6)),
    ("snd_impact_head", impact(1000, 350, 0.12, 0.5)),
    ("snd_impact_legs", impact(140, 50, 0.12, 1.0)),
    ("snd_impact_take", impact(110, 45, 0.22, 1.2)),
    ("snd_mine1", mine(1250, -6)),
    ("snd_mine2", mine(950, -9)),
    ("snd_mp5", shot),
    ("snd_neb_continuous", neb_continuous),
    ("snd_neb_impact", neb_impact),
    ("snd_other_team_scored", announce("Enemy scored!")),
    ("snd_pip0", pip_final),
    ("snd_pip1", pip(0)),
    ("snd_pip10", pip(9)),
    ("snd_pip2", pip(1)),
    ("snd_pip3", pip(2)),
    ("snd_pip4", pip(3)),
    ("snd_pip5", pip(4)),
    ("snd_pip6", pip(5)),
    ("snd_pip7", pip(6)),
    ("snd_pip8", pip(7)),
    ("snd_pip9", pip(8)),
    ("snd_red_taken_lead", announce("Red leads!")),
    ("snd_rocket_fired", rocket_fired),
    ("snd_rocket_swoosh", rocket_swoosh),
    ("snd_screen_hit", screen_hit),
    ("snd_skull1", skull),
    ("snd_snow_fired", snow_fired),
    ("snd_snow_hit", snow_hit),
    ("snd_spare_01", spare("C5")),
    ("snd_spare_02", spare("D5")),
    ("snd_spare_03", spare("E5")),
    ("snd_spare_04", spare("G5")),
    ("snd_spare_05", spare("A5")),
    ("snd_spare_06", spare("C6")),
    ("snd_spare_07", spare("D6")),
    ("snd_spare_08", spare("E6")),
    ("snd_spare_09", spare("G6")),
    ("snd_spare_10", spare("A6")),
    ("snd_spare_11", spare("C7")),
    ("snd_spawn", spawn),
    ("snd_spawn_reverse", spawn_reverse),
    ("snd_spin", tone("square", 2000, 0.05, -8, ["lowpass", 3500])),
    ("snd_team_green_wins", announce("Green team wins!")),
    ("snd_team_red_wins", announce("Red team wins!")),
    ("snd_teams_are_even", announce("Teams are even")),
    ("snd_text_add", tone("sine", 1320, 0.06, -10)),
    ("snd_time_limit_hit", announce("Time limit hit")),
    ("snd_tree_returned", announce("Tree returned")),
    ("snd_turkey", turkey),
    ("snd_win_limit_hit", announce("Win limit hit")),
    ("snd_wind1", wind(450, "0.7q", -10, 0.5)),
    ("snd_wind2", wind(800, "0.5q", -5, 1.0)),
    ("snd_you_are_tied", announce("You are tied for the lead")),
    ("snd_you_have_lost", announce("You have lost the lead")),
    ("snd_you_have_taken", announce("You have taken the lead!")),
    ("snd_your_team_has_lost_the_lead", announce("Your team has lost the lead!")),
    ("snd_your_team_has_taken_the_lead", announce("Your team has taken the lead!")),
    ("snd_your_team_is_tied", announce("Teams are even!")),
    ("snd_your_team_scored", announce("Your team scored!")),
    ("snd_zap", zap),
]

# Looped in the game: each is made of whole cycles so the ends meet.
LOOPED = {"snd_neb_continuous", "snd_rocket_swoosh", "snd_wind1", "snd_wind2"}


def slot_table():
    """(index, name) for all 125 slots: pinned first, the rest in name order."""
    names = sorted([n for n, _ in SOUNDS] + STREAMED)
    if len(names) != SOUND_COUNT or len(set(names)) != SOUND_COUNT:
        raise ValueError("the sound list must name %d distinct sounds, not %d" % (SOUND_COUNT, len(set(names))))
    taken = set(PINNED.values())
    table = dict((i, n) for n, i in PINNED.items())
    free = (i for i in range(SOUND_COUNT) if i not in taken)
    for n in names:
        if n not in PINNED:
            table[next(free)] = n
    return sorted(table.items())
