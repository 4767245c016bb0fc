"""A stand-in of the game's web site on 127.0.0.1 for whole-program runs: it
answers the update check with "0" (no update), the pages a run names with
their given bodies and every other page with 404, and records the paths asked
for."""
import http.server
import os
import shutil
import subprocess
import sys
import threading
import time


class SiteStandIn:
    def __init__(self, answers=None, late=None):
        """answers: path prefix -> body (bytes) of pages that answer 200.
        late: path prefix -> seconds: those pages are recorded when asked for
        and answered that much later, as a loaded machine can answer."""
        self.requests = []
        requests = self.requests
        pages = {"/santa/check_updates.php": b"0"}
        pages.update(answers or {})
        delays = dict(late or {})

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                time.sleep(next((d for prefix, d in delays.items() if self.path.startswith(prefix)), 0))
                body = next((b for prefix, b in pages.items() if self.path.startswith(prefix)), b"")
                self.send_response(200 if body else 404)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    @property
    def port(self):
        return self.server.server_port

    def environment(self, env):
        """Points the program's site settings at the stand-in."""
        env["VELMORANT_SITE"] = "http://127.0.0.1:%d" % self.port
        env["VELMORANT_SITE_WWW"] = "http://127.0.0.1:%d/" % self.port
        return env

    def shutdown(self):
        self.server.shutdown()


def start_headless(velmorant, package, recording, work, site, options=()):
    """Starts the program headless in `work` on a recording, with its save
    area in work/data and the site settings pointing at the stand-in, and
    the command-line options given; the process and the path of its output
    file. A package of "-" names none: the program runs the package it
    carries."""
    out = os.path.join(work, "out.log")
    env = site.environment(dict(os.environ))
    env["XDG_DATA_HOME"] = os.path.join(work, "data")
    # Each supply drop's end is logged, which the drop checks read.
    env["VELMORANT_LOG_DROPS"] = "1"
    game = [] if package == "-" else ["-game", package]
    program = subprocess.Popen([velmorant, "-headless"] + game + ["-playback", recording, "-output", out] + list(options),
                               cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return program, out


def run_until(program, site, done, seconds, settle=0.0):
    """Lets a started program run until done() is true, it ends or `seconds`
    have passed, then `settle` seconds more; then stops it and the site. The
    program's exit code when it ended by itself, else None."""
    deadline = time.time() + seconds
    try:
        while time.time() < deadline and not done():
            if program.poll() is not None:
                break
            time.sleep(0.2)
        time.sleep(settle)
    finally:
        ended = program.poll()
        program.kill()
        program.wait()
        site.shutdown()
    return ended


def read_text(path):
    """The text of a file the program writes, empty while it does not exist."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def finish(failures, log, work, success):
    """Ends the run: the failures and the program's output (keeping the run's
    folder to look at) with exit code 1, else the success line."""
    if failures:
        print("\n".join(failures))
        print("--- output ---\n" + log)
        print("(run folder kept: %s)" % work)
        sys.exit(1)
    shutil.rmtree(work, ignore_errors=True)
    print(success)
