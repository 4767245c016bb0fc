#!/usr/bin/env python3
"""The screen gallery: the real program, as scripts/run starts it, in a window
of its own on an X server without a screen (Xvfb), drawing through OpenGL on
Mesa's software renderer. Recorded input (-playback) drives each copy through
the menus, and the program writes the window's picture to PNG files, one per
screen, into one folder: at the marked frames of its recording
(-screenshot), or a fixed number of its own frames after the line that meets
a hold of its recording (-screenshoton, walks.shot_on). Each picture is also
taken without its texts, beside the list of the texts it drew
(-screenshottexts, into FOLDER/texts).

usage: gallery.py [--compare <references>] <velmorant> <package> <input_script> <folder> [name ...]

With --compare, the pictures and their texts are then compared with the
references (compare.py), every text is held against what is drawn behind it
(contrast.py), and the exit code says whether both hold.

With names, only the walks that take those pictures run (and --compare
holds only their pictures to the references). VELMORANT_GALLERY_KEEP=1
keeps every walk's run folder (saves, recordings, logs). A walk that fails
(a copy ends early, a picture is not written in time) is reported and the
exit code is 1; the pictures it took stay.

Every walk runs in a network namespace of its own when the machine allows it
(`unshare`), so copies started here never see other games on the LAN and the
pictures do not depend on what else runs on the machine.
"""
import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))
import harness  # noqa: E402
from site_stand_in import SiteStandIn, read_text  # noqa: E402

import walks  # noqa: E402

SCREEN = "1280x800x24"  # the X server's screen: the 1024 x 650 window fits with room to spare
RETRY_SECONDS = 45  # how long a key press may go without the hold after it being met


def end(process, seconds):
    """Asks a process of ours to end, and kills it when it does not in time."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(seconds)
        except subprocess.TimeoutExpired:
            process.kill()
    process.wait()


class XServer:
    """An Xvfb on a display number of its own. Servers started side by side
    may race for one number; the loser is started again."""

    def __init__(self):
        for attempt in range(5):
            read, write = os.pipe()
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write), "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"],
                pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read) as f:
                number = f.readline().strip()
            if number:
                self.display = ":" + number
                return
            self.process.wait()
            time.sleep(0.5 + attempt)
        raise RuntimeError("Xvfb did not start")

    def run_window_manager(self, env):
        """Starts openbox on this server and waits until it has taken the
        screen (it names itself on the root window, as window managers do)."""
        self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while time.time() < deadline and self.window_manager.poll() is None:
            answer = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                    capture_output=True, text=True).stdout
            if "window id" in answer:
                return
            time.sleep(0.2)
        raise RuntimeError("openbox did not take the X server " + self.display)

    def press(self, keys):
        """Presses the keys together on the server's own keyboard (held in
        order, let go in reverse), as a player would, through XTest."""
        x11, xtest = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise RuntimeError("cannot open X display " + self.display)
        codes = [x11.XKeysymToKeycode(display, x11.XStringToKeysym(k.encode())) for k in keys]
        for down, order in ((1, codes), (0, codes[::-1])):
            for code in order:
                xtest.XTestFakeKeyEvent(display, code, down, 0)
                x11.XSync(display, 0)
                time.sleep(0.05)
        x11.XCloseDisplay(display)

    def stop(self):
        if getattr(self, "window_manager", None):
            end(self.window_manager, 10)
        end(self.process, 10)


class Copy(harness.LogReader):
    """One copy of the program in its own window and save folder, driven by
    a recording, taking the pictures its script marks."""

    def __init__(self, name, walk_copy, tools, folder, site, pictures):
        self.name = name
        self.work = os.path.join(tools.work, name)
        os.makedirs(os.path.join(self.work, "data", "Velmorant"))
        for file, content in walk_copy.saves.items():
            with open(os.path.join(self.work, "data", "Velmorant", file), "wb") as f:
                f.write(content if isinstance(content, bytes) else content.encode())
        script = os.path.join(self.work, "input.txt")
        # The pictures on a hold's line (walks.shot_on) are the program's, not
        # the recording's: (NAME, DELAY, the number of the hold before it).
        on_lines, holds = [], 0
        for step in walk_copy.steps:
            holds += step.startswith("until ")
            if step.startswith("picture "):
                on_lines.append((step.split()[1], int(step.split()[2]), holds - 1))
        with open(script, "w") as f:
            f.write("\n".join(s for s in walk_copy.steps if not s.startswith("picture ")) + "\n")
        recording = os.path.join(self.work, "input.rec")
        made = subprocess.run([tools.input_script, script, recording], check=True, capture_output=True, text=True)
        self.shots = [(m.group(1), int(m.group(2))) for m in re.finditer(r"^mark (\S+) (\d+)$", made.stdout, re.M)]
        # The playback's holds: the recording waits there for the program's
        # own log line, however slowly the program runs.
        self.holds = [(int(m.group(1)), m.group(2)) for m in re.finditer(r"^until (\d+) (.+)$", made.stdout, re.M)]
        self.frames = int(re.search(r"^(\d+) frames$", made.stdout, re.M).group(1))
        self.pictures = [os.path.join(folder, shot + ".png") for shot, _ in self.shots]
        self.line_pictures = [(os.path.join(folder, name + ".png"), delay, self.holds[hold][0])
                              for name, delay, hold in on_lines]
        self.pictures += [p for p, _, _ in self.line_pictures]
        texts = os.path.join(folder, walks.TEXTS_FOLDER)
        for p in self.pictures:
            name = os.path.splitext(os.path.basename(p))[0]
            for old in (p, os.path.join(texts, name + ".png"), os.path.join(texts, name + ".texts")):
                if os.path.exists(old):
                    os.remove(old)
        pictures.extend(self.pictures)
        self.x = XServer()
        env = dict(os.environ)
        env.update({"DISPLAY": self.x.display, "XDG_DATA_HOME": os.path.join(self.work, "data"),
                    "XDG_CONFIG_HOME": os.path.join(self.work, "config"), "VELMORANT_BROADCAST": "127.255.255.255",
                    "VELMORANT_LOG_DROPS": "1", "VELMORANT_LOG_SCENERY": "1",
                    "ALSOFT_DRIVERS": "null", "LP_NUM_THREADS": "2"})
        env.update(walk_copy.env)
        if walk_copy.window_manager:
            self.x.run_window_manager(env)
        self.presses = [(os.path.join(folder, picture + ".png"), keys) for picture, keys in walk_copy.presses]
        self.pressed = None  # (keys, when, holds met then, presses so far) of the last press
        site.environment(env)
        args = [tools.velmorant, "-game", tools.package, "-playback", recording, "-output",
                os.path.join(self.work, "out.log")] + walk_copy.args
        for (shot, frame), path in zip(self.shots, self.pictures):
            args += ["-screenshot", "%d:%s" % (frame, path)]
        for path, delay, hold in self.line_pictures:
            args += ["-screenshoton", "%d:%d:%s" % (hold, delay, path)]
        args += ["-screenshottexts", texts]
        for frame, pattern in self.holds:
            args += ["-playbackuntil", "%d:%s" % (frame, pattern)]
        self.log = os.path.join(self.work, "out.log")
        self.process = subprocess.Popen(args, cwd=self.work, env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.work, "stderr.log"), "w"))

    def press_due_keys(self):
        """Presses the keys whose picture has been written. A walk waits for
        what a press does at the hold after it: a press after which no hold
        is met in RETRY_SECONDS is pressed again, a few times. On a busy
        machine under a window manager a window that has just changed its
        size may not have the keyboard yet, or may still be settling into the
        size the press before it asked for."""
        if self.pressed:
            keys, at, met, tries = self.pressed
            if self.holds_met() > met:
                self.pressed = None
            elif time.time() - at > RETRY_SECONDS and tries < 3:
                print("%s: no hold met %d s after pressing %s; pressing again" % (self.name, RETRY_SECONDS,
                                                                                   "+".join(keys)), flush=True)
                self.x.press(keys)
                self.pressed = (keys, time.time(), met, tries + 1)
        while self.presses and os.path.exists(self.presses[0][0]):
            keys = self.presses.pop(0)[1]
            met = self.holds_met()
            self.x.press(keys)
            self.pressed = (keys, time.time(), met, 1)

    def done(self):
        return all(os.path.exists(p) for p in self.pictures)

    def holds_met(self):
        return self.errors().count(" met by the line ")

    def errors(self):
        """The copy's standard error: where its playback tells the hold it waits at."""
        return read_text(os.path.join(self.work, "stderr.log"))

    def stop(self):
        """Ends the copy as a terminate request does (its log is flushed),
        or kills it when it does not end in time."""
        ended = self.process.poll()
        end(self.process, 15)
        self.x.stop()
        return ended


class LiveCopy(harness.Copy):
    """A copy that its walk's driver plays live as the game goes (see
    walks.WalkCopy), headless: it takes no pictures, and is done once its
    driver has returned."""
    frames = 0
    pictures = []

    def __init__(self, name, walk_copy, tools, copies):
        super().__init__(tools, name, walk_copy.saves)
        self.work = self.folder
        self.failures = None  # the driver's, once it has returned
        started = {c.name: c for c in copies}
        threading.Thread(target=self._drive, args=(walk_copy.driver, started), daemon=True).start()

    def _drive(self, driver, copies):
        try:
            failures = driver(self, copies)
        except Exception:
            failures = ["the driver of %s stopped: %s" % (self.name, traceback.format_exc())]
        self.failures = failures or []

    def done(self):
        return self.failures is not None

    def press_due_keys(self):
        pass

    def holds_met(self):
        """The lines played so far: the walk goes on while its driver does."""
        return self.played

    def errors(self):
        return "(played live, headless: its standard error is not kept)"


class Tools:
    def __init__(self, velmorant, package, input_script, work):
        self.velmorant, self.package, self.input_script, self.work = velmorant, package, input_script, work


def run_walk(walk, tools, folder):
    """Runs one walk to its last picture; a list of failures."""
    site = SiteStandIn(walk.pages)
    copies, failures, pictures = [], [], []
    try:
        for name, walk_copy in walk.copies:
            if walk_copy.after:
                # The copy starts once an earlier one has logged the line.
                earlier, pattern = walk_copy.after
                first = next(c for c in copies if c.name == earlier)
                deadline = time.time() + 600
                while not re.search(pattern, first.text(), re.M):
                    if time.time() > deadline or first.process.poll() is not None:
                        failures.append("%s: %s never logged %r" % (walk.name, earlier, pattern))
                        return failures
                    time.sleep(0.2)
            if walk_copy.driver:
                copies.append(LiveCopy(name, walk_copy, tools, copies))
            else:
                copies.append(Copy(name, walk_copy, tools, folder, site, pictures))
        # Frames are paced at the room speed (30 a second); a loaded machine
        # draws them slower in software: allow each copy its frames eight
        # times over, and two minutes to start, from the last time a copy
        # went on (a picture written, a hold of its playback met).
        allowance = 120 + max(c.frames for c in copies) / 30 * 8
        progress, deadline = None, 0
        while not all(c.done() for c in copies):
            for c in copies:
                c.press_due_keys()
            now = (sum(os.path.exists(p) for p in pictures), sum(c.holds_met() for c in copies))
            if now != progress:
                progress, deadline = now, time.time() + allowance
            if time.time() > deadline:
                failures.append("%s: pictures not written in time: %s" % (
                    walk.name, ", ".join(os.path.basename(p) for p in pictures if not os.path.exists(p))))
                break
            driven = [c for c in copies if getattr(c, "failures", None)]
            if driven:
                failures += ["%s: %s" % (walk.name, f) for f in driven[0].failures]
                break
            ended = [c for c in copies if c.process.poll() is not None and not c.done()]
            if ended:
                failures.append("%s: copy %s ended (%d) before its last picture" % (
                    walk.name, ended[0].name, ended[0].process.returncode))
                break
            time.sleep(0.2)
    finally:
        for c in copies:
            c.stop()
        site.shutdown()
    if not failures and walk.checks:
        failures += ["%s: %s" % (walk.name, f) for f in
                     walk.checks({c.name: (c.text(), os.path.join(c.work, "data", "Velmorant")) for c in copies})]
    if failures:
        for c in copies:
            failures.append("--- %s output (%s) ---\n%s" % (c.name, c.work, c.text()[-4000:]))
            failures.append("--- %s standard error ---\n%s" % (c.name, c.errors()[-2000:]))
    return failures


def isolating_prefix():
    """The command that starts a walk in a network namespace of its own, with
    its loopback network up; empty when this machine cannot make one (then
    the walks share the machine's loopback network)."""
    if os.environ.get("VELMORANT_GALLERY_SHARED_NET") == "1" or not shutil.which("unshare") or not shutil.which("ip"):
        return []
    user = [] if os.geteuid() == 0 else ["--map-root-user"]
    probe = subprocess.run(["unshare", "--net"] + user + ["ip", "link", "set", "lo", "up"], capture_output=True)
    if probe.returncode != 0:
        return []
    return ["unshare", "--net"] + user + ["sh", "-c", 'ip link set lo up && exec "$@"', "sh"]


def run_one(name, tools, folder):
    walk = next(w for w in walks.WALKS if w.name == name)
    failures = run_walk(walk, tools, folder)
    if failures:
        print("\n".join(failures))
        return 1
    return 0


def main():
    args = sys.argv[1:]
    one = None
    if args[:1] == ["--walk"]:
        one, args = args[1], args[2:]
    references = None
    if args[:1] == ["--compare"]:
        references, args = os.path.abspath(args[1]), args[2:]
    if len(args) < 4:
        sys.exit(__doc__)
    velmorant, package, input_script, folder = (os.path.abspath(a) for a in args[:4])
    wanted = set(args[4:])
    if shutil.which("Xvfb") is None:
        sys.exit("the gallery needs Xvfb (Debian package xvfb; scripts/install-deps installs it)")
    os.makedirs(folder, exist_ok=True)
    if one:
        work = tempfile.mkdtemp(prefix="velmorant_gallery_%s_" % one)
        status = run_one(one, Tools(velmorant, package, input_script, work), folder)
        if status == 0 and os.environ.get("VELMORANT_GALLERY_KEEP") != "1":
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("(run folder kept: %s)" % work)
        sys.exit(status)

    selected = [w for w in walks.WALKS if not wanted or wanted & set(w.pictures())]
    if not selected:
        sys.exit("no walk takes any of: " + " ".join(sorted(wanted)))
    prefix = isolating_prefix()
    if not prefix:
        print("gallery: no network namespace of its own; games on this machine's LAN may show in the pictures")
    # Every walk is a process of its own in its own namespace, side by side:
    # each copy has an X server of its own. A walk mostly waits on its
    # copies' 30 frames a second, each copy holding some 200 MB (more under
    # the sanitizers): VELMORANT_GALLERY_JOBS walks at a time (default 8),
    # the longest first.
    jobs = max(1, int(os.environ.get("VELMORANT_GALLERY_JOBS", "8")))
    waiting = sorted(selected, key=lambda w: -w.expected_seconds())
    running, failed = [], 0
    while waiting or running:
        while waiting and len(running) < jobs:
            w = waiting.pop(0)
            command = prefix + [sys.executable, os.path.abspath(__file__), "--walk", w.name,
                                velmorant, package, input_script, folder]
            log = tempfile.TemporaryFile(mode="w+")
            running.append((w, subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, text=True), log,
                            time.time()))
        for entry in list(running):
            w, process, log, started = entry
            if process.poll() is None:
                continue
            running.remove(entry)
            took = time.time() - started
            if process.returncode != 0:
                failed += 1
                log.seek(0)
                print("walk %s failed after %.0f s:\n%s" % (w.name, took, log.read()))
            else:
                print("walk %s: %d pictures in %.0f s" % (w.name, len(w.pictures()), took), flush=True)
            log.close()
        time.sleep(0.5)
    if failed:
        sys.exit(1)
    names = sorted(p for w in selected for p in w.pictures())
    print("%d pictures in %s: %s" % (len(names), folder, " ".join(names)))
    if references:
        import compare
        import contrast
        # A run limited to some walks holds just their pictures to the references.
        only = set(names) if wanted else None
        # The comparison reports last: a failing run's tail (scripts/test
        # repeats its last lines at the end) then names the pictures that differ.
        readable = contrast.check(folder, only)
        matched = compare.check(references, folder, only)
        sys.exit(matched or readable)


if __name__ == "__main__":
    main()
