#!/usr/bin/env python3
"""The real program against a hostile stand-in of its web site on 127.0.0.1,
headless, driven to the main menu (whose update check asks the site):

- drip: the update check's reply arrives at two bytes a second and never
  ends; a terminate request (SIGTERM) still ends the program at once (its
  teardown abandons the transfer), with the normal exit code.
- huge: the reply is 10 MB of text behind the running version; the copy
  refuses a text reply that long, stays responsive and ends at once on
  SIGTERM.

usage: hostile_site.py <velmorant> <package> <press_space>
"""
import http.server
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

from site_stand_in import finish, read_text

velmorant, package, press_space = sys.argv[1:4]
UPDATE_CHECK = "/santa/check_updates.php"
# Generous against a sanitiser build: the teardown itself takes a fraction
# of a second, a hung one never ends.
EXIT_LIMIT_S = 5


class HostileSite:
    """Answers the update check as `mode` says, every other page with 404,
    each request on a thread of its own; records the paths asked for."""

    def __init__(self, mode):
        self.requests = []
        self.stopping = threading.Event()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.requests.append(self.path)
                if not self.path.startswith(UPDATE_CHECK):
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if mode == "drip":
                    self.send_response(200)
                    self.send_header("Content-Length", "1000000")
                    self.end_headers()
                    while not site.stopping.wait(0.5):
                        try:
                            self.wfile.write(b"1.")
                            self.wfile.flush()
                        except OSError:
                            return
                else:
                    body = b"1.02|" + b"Merry ^3snow ^^fight " * (10 * 1024 * 1024 // 21)
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    try:
                        self.wfile.write(body)
                    except OSError:
                        pass

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def environment(self, env):
        env["VELMORANT_SITE"] = "http://127.0.0.1:%d" % self.server.server_port
        env["VELMORANT_SITE_WWW"] = "http://127.0.0.1:%d/" % self.server.server_port
        return env

    def shutdown(self):
        self.stopping.set()
        self.server.shutdown()


def run(mode, work, recording, failures):
    """One run: the program up to its update check, then SIGTERM."""
    site = HostileSite(mode)
    folder = os.path.join(work, mode)
    os.makedirs(folder)
    out = os.path.join(folder, "out.log")
    env = site.environment(dict(os.environ))
    env["XDG_DATA_HOME"] = os.path.join(folder, "data")
    program = subprocess.Popen([velmorant, "-headless", "-game", package, "-playback", recording, "-output", out],
                               cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 120
        while time.time() < deadline and not any(p.startswith(UPDATE_CHECK) for p in site.requests):
            if program.poll() is not None:
                failures.append("%s: the program ended by itself with %d" % (mode, program.returncode))
                return
            time.sleep(0.1)
        if not any(p.startswith(UPDATE_CHECK) for p in site.requests):
            failures.append("%s: the main menu's update check never reached the site: %r" % (mode, site.requests))
            return
        # The reply is flowing (drip) or was sent whole (huge).
        time.sleep(3)
        if program.poll() is not None:
            failures.append("%s: the program ended by itself with %d" % (mode, program.returncode))
            return
        asked = time.time()
        program.send_signal(signal.SIGTERM)
        try:
            code = program.wait(timeout=EXIT_LIMIT_S)
            print("%s: ended %.2f s after SIGTERM" % (mode, time.time() - asked))
            if code != 0:
                failures.append("%s: exit code %d, 0 expected from the normal shutdown" % (mode, code))
        except subprocess.TimeoutExpired:
            failures.append("%s: still running %d s after SIGTERM" % (mode, EXIT_LIMIT_S))
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        site.shutdown()
    log = read_text(out)
    if mode == "huge" and "Merry" in log:
        failures.append("huge: the 10 MB reply was taken as the version message")


work = tempfile.mkdtemp(prefix="velmorant_hostile_site_")
recording = os.path.join(work, "input.rec")
subprocess.run([press_space, recording, "1500"], check=True)
failures = []
for mode in ("drip", "huge"):
    run(mode, work, recording, failures)
finish(failures, "", work, "a dripping and a 10 MB update reply: the program stayed responsive and ended on SIGTERM")
