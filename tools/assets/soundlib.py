"""Small helpers that run sox, espeak-ng and oggenc for the asset recipes.

Every sox call runs in repeatable mode (-R), so the noise generators start
from the same seed and a recipe always gives the same bytes. Intermediate
files go to a scratch folder; only the final files land in the tree.
"""
import os
import shutil
import subprocess
import tempfile

RATE = 22050

_scratch = None
_counter = 0


def scratch():
    global _scratch
    if _scratch is None:
        _scratch = tempfile.mkdtemp(prefix="velmorant-assets-")
    return _scratch


def cleanup():
    global _scratch
    if _scratch is not None:
        shutil.rmtree(_scratch, ignore_errors=True)
        _scratch = None


def tmp(ext="wav"):
    global _counter
    _counter += 1
    return os.path.join(scratch(), "t%05d.%s" % (_counter, ext))


def run(args):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(args), r.stderr.strip()))
    return r.stdout


def fmt(x):
    return "%g" % x if isinstance(x, float) else str(x)


def _out_format(rate=RATE):
    return ["-r", str(rate), "-b", "16", "-c", "1"]


def synth(length, source, effects=(), out=None):
    """`sox -n out synth length <source> <effects>`; source and effects are lists of words."""
    out = out or tmp()
    run(["sox", "-R", "-n"] + _out_format() + [out, "synth", fmt(length)] +
        [fmt(w) for w in source] + [fmt(w) for w in effects])
    return out


def process(inputs, effects=(), out=None, combine=None, volumes=None):
    """Runs files through sox: one input, or several concatenated / mixed."""
    out = out or tmp()
    args = ["sox", "-R"]
    if combine:
        args += ["--combine", combine]
    for i, f in enumerate(inputs):
        if volumes:
            args += ["-v", fmt(volumes[i])]
        args.append(f)
    args += _out_format() + [out] + [fmt(w) for w in effects]
    run(args)
    return out


def mix(inputs, effects=(), volumes=None, out=None):
    return process(inputs, effects, out, combine="mix", volumes=volumes)


def concat(inputs, effects=(), out=None):
    return process(inputs, effects, out, combine="concatenate")


def silence(length):
    return synth(length, ["sine", 0], ["vol", 0])


def speak(text, voice="en-us", speed=150, pitch=50, amplitude=120, out=None):
    """espeak-ng to a WAV at the tree's rate."""
    raw = tmp()
    run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", str(pitch), "-a", str(amplitude), "-w", raw, text])
    return process([raw], ["silence", "1", "0.01", "0.2%", "reverse", "silence", "1", "0.01", "0.2%", "reverse"],
                   out=out)


def ogg(wav, out, serial, quality=2):
    """Ogg Vorbis with a fixed stream serial, so the file is the same on every run."""
    run(["oggenc", "-Q", "-q", str(quality), "--serial", str(serial), "-o", out, wav])
    return out


def duration(path):
    return float(run(["soxi", "-D", path]).strip())
