#!/usr/bin/env python3
"""Runs the real program headless the way a new player meets it when the save
folder cannot be written: the intro is unpacked into the run's temporary
folder, the player is told once that settings cannot be saved, and a
terminate request (SIGTERM) ends the program promptly and cleanly.

usage: first_run.py <velmorant> <package> <press_space>
"""
import glob
import os
import signal
import subprocess
import sys
import tempfile
import time

from site_stand_in import SiteStandIn, finish, read_text

velmorant, package, press_space = sys.argv[1:4]
work = tempfile.mkdtemp(prefix="velmorant_first_run_")
NOTICE = "Settings cannot be saved: the save folder "

site = SiteStandIn()
requests = site.requests

recording = os.path.join(work, "input.rec")
subprocess.run([press_space, recording, "1500"], check=True)

# The save folder's place holds a file: nothing can be written there, not even
# by root.
data = os.path.join(work, "data")
os.makedirs(data)
with open(os.path.join(data, "Velmorant"), "w") as f:
    f.write("not a folder\n")
tmp = os.path.join(work, "tmp")
os.makedirs(tmp)
# The program runs in a folder of its own (the temporary folder is not inside
# it, as /tmp is not inside the folder a player starts the game from).
run = os.path.join(work, "run")
os.makedirs(run)

out = os.path.join(work, "out.log")
debug = os.path.join(work, "debug.log")
env = dict(os.environ)
env["XDG_DATA_HOME"] = data
env["TMPDIR"] = tmp
site.environment(env)
program = subprocess.Popen([velmorant, "-headless", "-game", package, "-playback", recording, "-output", out,
                            "-debugoutput", debug], cwd=run, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)

failures = []
intro_unpacked = False
deadline = time.time() + 60
ended_early = None
try:
    while time.time() < deadline and "/santa/check_updates.php?full=0" not in requests:
        if glob.glob(os.path.join(tmp, "*", "seq", "spr_opening_seq_98.png")):
            intro_unpacked = True
        if program.poll() is not None:
            ended_early = program.returncode
            break
        time.sleep(0.1)
    time.sleep(0.5)
    if ended_early is None:
        # A terminate request ends the program through its normal shutdown.
        program.send_signal(signal.SIGTERM)
        try:
            code = program.wait(timeout=15)
            if code != 0:
                failures.append("SIGTERM: exit code %d, 0 expected from the normal shutdown" % code)
        except subprocess.TimeoutExpired:
            failures.append("SIGTERM did not end the program within 15 s")
finally:
    if program.poll() is None:
        program.kill()
        program.wait()
    site.shutdown()

log = read_text(out)
debug_log = read_text(debug)
if ended_early is not None:
    failures.append("the program ended by itself with %d" % ended_early)
if "/santa/check_updates.php?full=0" not in requests:
    failures.append("the main menu was not reached: site requests %r" % requests)
if not intro_unpacked:
    failures.append("the intro was not unpacked into the run's temporary folder")
if "UNZIP: Failed to write" in debug_log:
    failures.append("the intro was unpacked into the unwritable save folder")
if glob.glob(os.path.join(tmp, "*")):
    failures.append("the run's temporary folder was left behind: %r" % os.listdir(tmp))
told = log.count(NOTICE + os.path.join(data, "Velmorant") + "/ cannot be written.")
if told != 1:
    failures.append("the read-only notice was given %d times on the output, once expected" % told)
finish(failures, log, work, "read-only save folder handled; SIGTERM ended the run")
