"""The intro archive start_sequence/start_seq.zip: 99 animation frames of a
snowflake growing out of a snowy night, the three logo words and the white
flash of the third, the load bar and backdrop images, and nine Ogg cues.

Pictures are drawn here with Pillow (DejaVu Sans Bold for the words) and
saved without metadata; sounds come from the same sox and espeak-ng helpers
as the package sounds. Entries are stored in name order with a fixed date.
"""
import io
import math
import os
import random
import zipfile

from PIL import Image, ImageDraw, ImageFont

from soundlib import concat, mix, ogg, process, silence, speak, synth, tmp

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FRAMES = 99
SIZE = 350
DATE = (2026, 12, 1, 0, 0, 0)
# The red ring round the emblem (outer radius, full stroke width drawn
# inwards) and the clear band between it and the snow inside it.
RING_RADIUS, RING_WIDTH, SNOW_GAP = 140, 10, 2

# Logo words: file, picture size (its centre is the origin the game passes),
# text, fill colour.
WORDS = [("quill.png", (324, 88), "VEL", (46, 160, 67)),
         ("moor.png", (216, 84), "MOR", (205, 32, 44)),
         ("vantle.png", (620, 270), "ANT", (240, 200, 60))]


def png_bytes(img):
    buf = io.BytesIO()
    img.save(buf, format="PNG", optimize=True)
    return buf.getvalue()


def _fit_font(text, box):
    size = box[1]
    while size > 8:
        font = ImageFont.truetype(FONT, size)
        l, t, r, b = font.getbbox(text, stroke_width=max(2, size // 14))
        if r - l <= box[0] - 8 and b - t <= box[1] - 6:
            return font
        size -= 2
    return ImageFont.truetype(FONT, 8)


def word(size, text, fill, white=False):
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    font = _fit_font(text, size)
    stroke = max(2, font.size // 14)
    colour = (255, 255, 255, 255) if white else fill + (255,)
    outline = (255, 255, 255, 255) if white else (20, 24, 40, 255)
    d.text((size[0] / 2, size[1] / 2), text, font=font, fill=colour, anchor="mm",
           stroke_width=stroke, stroke_fill=outline)
    return img


def snowflake(draw, cx, cy, radius, angle, colour, width):
    for arm in range(6):
        a = angle + arm * math.pi / 3
        ex, ey = cx + radius * math.cos(a), cy + radius * math.sin(a)
        draw.line([(cx, cy), (ex, ey)], fill=colour, width=width)
        for k in (0.45, 0.7):
            bx, by = cx + radius * k * math.cos(a), cy + radius * k * math.sin(a)
            for side in (-1, 1):
                b = a + side * math.pi / 4
                length = radius * (0.32 if k < 0.5 else 0.22)
                draw.line([(bx, by), (bx + length * math.cos(b), by + length * math.sin(b))], fill=colour,
                          width=max(1, width - 2))


def frame(n, flakes):
    img = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = SIZE / 2
    # night disc with a soft rim
    for r in range(172, 150, -2):
        shade = int(30 + (172 - r) * 1.5)
        d.ellipse([c - r, c - r, c + r, c + r], fill=(10, 16, shade, 255))
    d.ellipse([c - 150, c - 150, c + 150, c + 150], fill=(12, 20, 62, 255))
    # falling snow, wrapping inside the disc's square; a flake shows only
    # where it lies wholly inside the ring's inner edge, so the ring and the
    # rim around it stay clean
    for (x0, y0, speed, r) in flakes:
        y = (y0 + speed * n) % SIZE
        x = x0 + 6 * math.sin((y + x0) / 40.0)
        if math.hypot(x - c, y - c) + r < RING_RADIUS - RING_WIDTH - SNOW_GAP:
            d.ellipse([x - r, y - r, x + r, y + r], fill=(235, 240, 255, 255))
    # the emblem grows, turns and settles
    t = min(1.0, n / 70.0)
    grow = 1 - (1 - t) ** 3
    radius = 20 + 110 * grow
    angle = math.radians(4 * (98 - n))
    ring = (200, 30, 40, 255)
    if n > 40:
        w = min(RING_WIDTH, (n - 40) // 3 + 1)
        d.ellipse([c - RING_RADIUS, c - RING_RADIUS, c + RING_RADIUS, c + RING_RADIUS], outline=ring, width=w)
    snowflake(d, c, c, radius, angle, (255, 255, 255, 255), max(2, int(9 * grow)))
    d.ellipse([c - 10 * grow - 3, c - 10 * grow - 3, c + 10 * grow + 3, c + 10 * grow + 3], fill=ring)
    return img


def frames():
    rng = random.Random(1225)
    flakes = [(rng.uniform(20, 330), rng.uniform(0, SIZE), rng.uniform(1.5, 4.0), rng.uniform(1.0, 3.0))
              for _ in range(70)]
    return [frame(n, flakes) for n in range(FRAMES)]


def load_bar():
    img = Image.new("RGBA", (8, 21), (0, 0, 0, 255))
    for y in range(21):
        k = 1 - abs(y - 10) / 10.0
        img.paste((int(150 + 105 * k), int(20 + 60 * k), int(30 + 40 * k), 255), (0, y, 8, y + 1))
    return img


def block():
    return Image.new("RGBA", (8, 8), (255, 255, 255, 255))


# ---------------------------------------------------------------- the cues

def cue_hum(out):
    low = synth(4.0, ["sine", 55], ["tremolo", 3, 30])
    high = synth(4.0, ["sine", 110.5], ["vol", 0.4])
    return mix([low, high], ["fade", "h", 0.6, 4.0, 1.2, "gain", "-n", -3], out=out)


def cue_huh(out):
    said = speak("huh?", pitch=55, speed=140)
    return process([said], ["reverb", 20, "gain", "-n", -2], out=out)


def cue_scream(out):
    said = speak("aaaaaaah", pitch=90, speed=80)
    return process([said], ["pitch", 300, "reverb", 30, "fade", "t", 0.02, 0, 0.4, "gain", "-n", -2], out=out)


def cue_gunfire(out):
    crack = synth(0.12, ["whitenoise"], ["lowpass", 5000, "fade", "q", 0.001, 0.12, 0.11])
    body = synth(0.12, ["sine", "150:60"], ["fade", "q", 0.001, 0.12, 0.11])
    shot = mix([crack, body], ["overdrive", 8])
    gap = silence(0.06)
    return concat([shot, gap] * 5 + [silence(0.3)], ["reverb", 40, "gain", "-n", -1], out=out)


def cue_ambience(out):
    wind = synth(9.0, ["pinknoise"], ["bandpass", 500, "0.7q", "tremolo", 0.25, 50])
    bells = []
    for i in range(9):
        bells.append(synth(1.0, ["pluck", ["E6", "G6", "B6"][i % 3]], ["fade", "q", 0.002, 1.0, 0.9, "vol", 0.25]))
    return mix([wind, concat(bells)], ["reverb", 50, "fade", "h", 1.0, 9.0, 2.0, "gain", "-n", -6],
               volumes=[1.0, 0.6], out=out)


def cue_woosh(out):
    return synth(0.7, ["pinknoise"], ["bandpass", 1400, "0.6q", "fade", "h", 0.35, 0.7, 0.35, "gain", "-n", -2],
                 out=out)


def cue_spinning(out):
    return synth(2.5, ["pinknoise"], ["bandpass", 1000, "1q", "tremolo", 11, 90, "fade", "h", 0.3, 2.5, 0.8,
                                       "gain", "-n", -4], out=out)


def cue_moor_call(out):
    horns = [synth(2.2, ["sawtooth", n], ["lowpass", 1400, "fade", "h", 0.5, 2.2, 1.0]) for n in ("G3", "D4", "G4")]
    return mix(horns, ["reverb", 60, "gain", "-n", -2], out=out)


def cue_boom(out):
    rumble = synth(2.0, ["brownnoise"], ["lowpass", 500, "fade", "q", 0.005, 2.0, 1.9])
    thump = synth(1.0, ["sine", "80:30"], ["fade", "q", 0.002, 1.0, 0.95])
    swish = synth(0.5, ["pinknoise"], ["bandpass", 1500, "1q", "fade", "h", 0.4, 0.5, 0.1])
    return mix([concat([swish, rumble]), concat([silence(0.5), thump])], ["reverb", 40, "gain", "-n", -1], out=out)


CUES = [("hum_ogg.ogg", cue_hum), ("huh_ogg.ogg", cue_huh), ("scream_ogg.ogg", cue_scream),
        ("gunfire_ogg.ogg", cue_gunfire), ("ambience.ogg", cue_ambience), ("woosh.ogg", cue_woosh),
        ("spinning.ogg", cue_spinning), ("moor_call.ogg", cue_moor_call), ("woosh2.ogg", cue_boom)]


def entries():
    files = {}
    for name, size, text, fill in WORDS:
        files[name] = png_bytes(word(size, text, fill))
    files["vantle_white.png"] = png_bytes(word(WORDS[2][1], WORDS[2][2], WORDS[2][3], white=True))
    files["load_bar.png"] = png_bytes(load_bar())
    files["block.png"] = png_bytes(block())
    for n, img in enumerate(frames()):
        files["spr_opening_seq_%d.png" % n] = png_bytes(img)
    for serial, (name, recipe) in enumerate(CUES, start=2001):
        wav = recipe(tmp())
        path = tmp("ogg")
        ogg(wav, path, serial, quality=1)
        with open(path, "rb") as f:
            files[name] = f.read()
    return files


def make(path):
    files = entries()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w") as z:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, date_time=DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 3
            z.writestr(info, files[name])
    print("start_sequence/start_seq.zip  %d entries, %d bytes" % (len(files), os.path.getsize(path)))
    return sorted(files)
