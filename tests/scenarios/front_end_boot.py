#!/usr/bin/env python3
"""Runs the real program headless from its first room: the boot chain (first
room, initialisation, rating splash, intro, quote) must reach the main menu,
whose update check asks a stand-in of the web site on 127.0.0.1.

usage: front_end_boot.py <velmorant> <package> <press_space> [option...]

A package of "-" starts the program the way scripts/run does, with no -game:
it runs the package it carries, and finds the files delivered beside it in
its own folder. The options after the first three arguments are passed to
the program (-noaudio: the boot chain runs with every audio built-in giving
no result).

The run's folder is a fresh temporary one outside the build tree (a working
folder inside the game's folder would hide the files delivered beside it).
"""
import os
import subprocess
import sys
import tempfile

from site_stand_in import SiteStandIn, finish, read_text, run_until, start_headless

velmorant, package, press_space = sys.argv[1:4]
options = sys.argv[4:]
work = tempfile.mkdtemp(prefix="velmorant_boot_")

site = SiteStandIn()
requests = site.requests

recording = os.path.join(work, "input.rec")
subprocess.run([press_space, recording, "1500"], check=True)

program, out = start_headless(velmorant, package, recording, work, site, options)


# The update request is sent by the main menu, so it marks the end of the
# boot chain; the program then reads the reply and must go on running.
ended = run_until(program, site, lambda: "/santa/check_updates.php?full=0" in requests, 60, settle=1.0)

log = read_text(out)
failures = []
if ended is not None:
    failures.append("the program ended by itself with %d" % ended)
if not os.path.exists(os.path.join(work, "data", "Velmorant", "player_info.ini")):
    failures.append("the game initialisation wrote no player_info.ini")
if "/santa/check_updates.php?full=0" not in requests:
    failures.append("the site saw no update request: %r" % requests)
seq = os.path.join(work, "data", "Velmorant")
unpacked = any("spr_opening_seq_98.png" in files for _, _, files in os.walk(seq))
if not unpacked:
    failures.append("the intro's archive was not unpacked into the save area")
finish(failures, log, work, "main menu reached; site requests: %r" % requests)
