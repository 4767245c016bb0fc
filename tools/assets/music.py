"""The game's music: traditional carols written down here as note lists and
played by sox's synthesiser (a plucked melody, a bass line, a soft chord pad
and sleigh-bell ticks), then encoded to Ogg Vorbis.

A tune is a list of bars; a bar is a text of "NOTE:BEATS" words ("R" rests).
The accompaniment picks, for each half bar (or bar in 3/4), the chord of the
tune's chord list that holds most of the melody sounding there.
"""
from soundlib import concat, mix, process, synth

NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def midi(note):
    base = NAMES[note[0]]
    rest = note[1:]
    while rest and rest[0] in "#b":
        base += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + base


def hz(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


def parse(bars):
    notes = []
    for bar in bars:
        for word in bar.split():
            name, beats = word.split(":")
            notes.append((None if name == "R" else midi(name), float(beats)))
    return notes


CHORD_SHAPES = {"": (0, 4, 7), "m": (0, 3, 7)}


def chord(name):
    root = name[0] + (name[1] if len(name) > 1 and name[1] in "#b" else "")
    quality = name[len(root):]
    r = midi(root + "3")
    return [r + i for i in CHORD_SHAPES[quality]]


TUNES = {
    # Deck the halls, our arrangement in G major.
    "snd_theme_song": dict(
        tempo=132, span=2, voice="pluck", chords=["G", "C", "D", "Em", "Am", "A"], serial=1001,
        bars=["D5:1.5 C5:0.5 B4:1 A4:1", "G4:1 A4:1 B4:1 G4:1", "A4:0.5 B4:0.5 C5:0.5 A4:0.5 B4:1.5 A4:0.5",
              "G4:1 F#4:1 G4:2"] * 2 +
             ["A4:1.5 B4:0.5 C5:1 A4:1", "B4:1.5 C5:0.5 D5:1 A4:1", "B4:0.5 C#5:0.5 D5:1 E5:0.5 F#5:0.5 G5:1",
              "F#5:1 E5:1 D5:2",
              "D5:1.5 C5:0.5 B4:1 A4:1", "G4:1 A4:1 B4:1 G4:1", "E5:0.5 E5:0.5 E5:0.5 E5:0.5 D5:1.5 C5:0.5",
              "B4:1 A4:1 G4:2"]),
    # O Christmas tree, in F major, 3/4.
    "snd_music_o_christmas_tree": dict(
        tempo=104, span=3, voice="pluck", chords=["F", "Bb", "C", "Dm", "Gm"], serial=1002,
        bars=["R:2 C4:1", "F4:0.75 F4:0.25 F4:1.5 G4:0.5", "A4:0.75 A4:0.25 A4:1.5 A4:0.5",
              "G4:0.5 A4:0.5 Bb4:1 E4:1", "G4:1 F4:1 C4:1"] +
             ["F4:0.75 F4:0.25 F4:1.5 G4:0.5", "A4:0.75 A4:0.25 A4:1.5 A4:0.5",
              "G4:0.5 A4:0.5 Bb4:1 E4:1", "G4:1 F4:1 C5:1",
              "C5:0.5 A4:0.5 D5:1.5 C5:0.5", "C5:0.5 Bb4:0.5 Bb4:1.5 Bb4:0.5",
              "Bb4:0.5 G4:0.5 C5:1.5 Bb4:0.5", "Bb4:0.5 A4:0.5 A4:1 C4:1",
              "F4:0.75 F4:0.25 F4:1.5 G4:0.5", "A4:0.75 A4:0.25 A4:1.5 A4:0.5",
              "G4:0.5 A4:0.5 Bb4:1 E4:1", "G4:1 F4:2"]),
    # We three kings, in E minor with the refrain in G major, 3/4.
    "snd_music_we_three_kings": dict(
        tempo=150, span=3, voice="pluck", chords=["Em", "Am", "B", "G", "C", "D"], serial=1003,
        bars=["B4:1 A4:0.5 G4:1 E4:0.5", "F#4:0.5 G4:0.5 F#4:0.5 E4:1.5"] * 2 +
             ["G4:1 G4:0.5 A4:1 A4:0.5", "B4:1 B4:0.5 D5:0.5 C5:0.5 B4:0.5",
              "A4:0.5 B4:0.5 A4:0.5 G4:1 F#4:0.5", "E4:3",
              "F#4:1 A4:0.5 G4:1 G4:0.5", "G4:1 D4:0.5 G4:1 E4:0.5", "G4:1 G4:0.5 G4:1 A4:0.5", "B4:1 C5:0.5 B4:1.5",
              "A4:1 B4:0.5 C5:1 B4:0.5", "A4:1 G4:0.5 F#4:1.5", "G4:1 A4:0.5 G4:1 D4:0.5", "G4:1 E4:0.5 G4:1.5",
              "G4:1 G4:0.5 G4:1 D4:0.5", "G4:1 E4:0.5 G4:1.5", "G4:1 G4:0.5 A4:1 B4:0.5", "G4:3"]),
    # Good king Wenceslas, in G major, 4/4.
    "snd_music_good_king_wenceslas": dict(
        tempo=120, span=2, voice="pluck", chords=["G", "C", "D", "Em", "Am"], serial=1004,
        bars=["G4:1 G4:1 G4:1 A4:1", "G4:1 G4:1 D4:2", "E4:1 D4:1 E4:1 F#4:1", "G4:2 G4:2"] * 2 +
             ["D5:1 C5:1 B4:1 A4:1", "B4:1 A4:1 G4:2", "E4:1 D4:1 E4:1 F#4:1", "G4:2 G4:2",
              "D4:1 D4:1 E4:1 F#4:1", "G4:1 G4:1 A4:2", "D5:1 C5:1 B4:1 A4:1", "G4:2 C5:2", "G4:4"]),
}


def _pick_chord(notes, start, length, chords):
    weights = {}
    t = 0.0
    for m, beats in notes:
        a, b = max(t, start), min(t + beats, start + length)
        if m is not None and b > a:
            weights[m % 12] = weights.get(m % 12, 0.0) + (b - a)
        t += beats
    best, best_w = chords[0], -1.0
    for c in chords:
        pcs = {p % 12 for p in chord(c)}
        w = sum(v for pc, v in weights.items() if pc in pcs)
        if w > best_w:
            best, best_w = c, w
    return best


class Renderer:
    def __init__(self):
        self.cache = {}

    def note(self, voice, m, length, level):
        key = (voice, m, length, level)
        if key not in self.cache:
            if m is None:
                self.cache[key] = synth(length, ["sine", 0], ["vol", 0])
            else:
                fade = min(0.05, length / 4)
                self.cache[key] = synth(length, [voice, "%.3f" % hz(m)],
                                        ["fade", "q", 0.005, length, fade, "vol", level])
        return self.cache[key]

    def chord_tone(self, notes, length, voice, level):
        parts = [self.note(voice, m, length, 1.0) for m in notes]
        key = ("chord", tuple(notes), length, voice, level)
        if key not in self.cache:
            self.cache[key] = mix(parts, ["vol", level])
        return self.cache[key]

    def bell(self, length):
        key = ("bell", length)
        if key not in self.cache:
            tick = synth(0.06, ["whitenoise"], ["highpass", 6000, "fade", "q", 0.001, 0.06, 0.055])
            rest = synth(length - 0.06, ["sine", 0], ["vol", 0])
            self.cache[key] = concat([tick, rest])
        return self.cache[key]

    def render(self, tune, out):
        beat = 60.0 / tune["tempo"]
        notes = parse(tune["bars"])
        total = sum(b for _, b in notes)
        melody = concat([self.note(tune["voice"], m, b * beat, 1.0) for m, b in notes])
        span = tune["span"]
        bass, pad, bells = [], [], []
        t = 0.0
        while t < total - 1e-9:
            length = min(span, total - t)
            c = chord(_pick_chord(notes, t, length, tune["chords"]))
            bass.append(self.note("triangle", c[0] - 12, length * beat, 1.0))
            pad.append(self.chord_tone(c, length * beat, "sine", 0.5))
            t += length
        for _ in range(int(round(total))):
            bells.append(self.bell(beat))
        tracks = [melody, concat(bass), concat(pad), concat(bells)]
        # Two passes of the tune, then a short tail for the reverb.
        once = mix(tracks, ["reverb", 40, 50, 60], volumes=[1.0, 0.55, 0.3, 0.12])
        return process([once], ["repeat", 1, "gain", "-n", -2, "fade", "t", 0.01, 0, 0.5], out=out)
