#!/usr/bin/env python3
"""Runs the real program headless from its first room: the boot chain (first
room, initialisation, rating splash, intro, quote) must reach the main menu,
whose update check asks a stand-in of the web site on 127.0.0.1.

usage: front_end_boot.py <velmorant> <package> <press_space>

The run's folder is a fresh temporary one outside the build tree (a working
folder inside the game's folder would hide the files delivered beside it).
"""
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

velmorant, package, press_space = sys.argv[1:4]
work = tempfile.mkdtemp(prefix="velmorant_boot_")

requests = []


class Site(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        requests.append(self.path)
        body = b"0" if self.path.startswith("/santa/check_updates.php") else b""
        self.send_response(200 if body else 404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Site)
threading.Thread(target=server.serve_forever, daemon=True).start()

recording = os.path.join(work, "input.rec")
subprocess.run([press_space, recording, "1500"], check=True)

out = os.path.join(work, "out.log")
env = dict(os.environ)
env["XDG_DATA_HOME"] = os.path.join(work, "data")
env["VELMORANT_SITE"] = "http://127.0.0.1:%d" % server.server_port
env["VELMORANT_SITE_WWW"] = "http://127.0.0.1:%d/" % server.server_port
program = subprocess.Popen([velmorant, "-headless", "-game", package, "-playback", recording, "-output", out],
                           cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def output():
    try:
        with open(out, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


# The update request is sent by the main menu, so it marks the end of the
# boot chain; the program then reads the reply and must go on running.
deadline = time.time() + 60
try:
    while time.time() < deadline and "/santa/check_updates.php?full=0" not in requests:
        if program.poll() is not None:
            break
        time.sleep(0.2)
    time.sleep(1.0)
finally:
    ended = program.poll()
    program.kill()
    program.wait()
    server.shutdown()

log = output()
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
if failures:
    print("\n".join(failures))
    print("--- output ---\n" + log)
    print("(run folder kept: %s)" % work)
    sys.exit(1)
shutil.rmtree(work, ignore_errors=True)
print("main menu reached; site requests: %r" % requests)
