#!/usr/bin/env python3
"""A remote debugger session with the real program on a bytecode package.

usage: debugger_session.py <velmorant> <bytecode package writer>

The program runs headless with -debug and -debugwait on 127.0.0.1. A peer
first sends the four bytes that begin a packet header and closes: the link
drops it and gives its one place to the next debugger. The test then logs
in (greeted, not refused), resumes the waiting game, and then: the script's break word holds the
game; the paused state names the running code, its position 0, its self and
the one frame of the Create event that called it; a breakpoint set at a later
instruction of the same code holds the game there; resumed again, the game
prints its lines and ends with exit code 0.
"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

velmorant, make_packages = sys.argv[1:3]

DEBUG_MAGIC = 0xBE11C0DE
PACKET_MAGIC = 0xDEADC0DE
GREETING = b"KW:Atelor-Connect\0"
CLIENT_WORDS = struct.pack("<4I", 0x4B57C11E, 0x0A7E1012, 16, 0)
SELF_ID = 100001
SECOND_CALL = 40  # offset of scr_greet's second show_debug_message call


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connect(port):
    """A connection to the debugger port, once the runner listens on it."""
    deadline = time.monotonic() + 30
    while True:
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=2)
            s.settimeout(20)
            return s
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def wait_for_line(path, text):
    """Waits until the file holds a line containing `text`."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                if any(text in line for line in f):
                    return
        time.sleep(0.05)
    raise SystemExit("no line with %r in %s" % (text, path))


class Debugger:
    def __init__(self, port):
        self.s = connect(port)
        if self.read(len(GREETING)) != GREETING:
            raise SystemExit("the runner did not greet the debugger")
        self.s.sendall(CLIENT_WORDS)
        self.read(12)  # the confirmation

    def read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.s.recv(n - len(data))
            if not chunk:
                raise SystemExit("the runner closed the debugger connection")
            data += chunk
        return data

    def send(self, command, body=b""):
        request = struct.pack("<4I", DEBUG_MAGIC, 44, 0, command) + body
        self.s.sendall(struct.pack("<3I", PACKET_MAGIC, 12, len(request)) + request)

    def reply(self, command):
        magic, total, got = struct.unpack("<3I", self.read(12))
        if magic != DEBUG_MAGIC or got != command or total < 12:
            raise SystemExit("unexpected reply header %x %d %d" % (magic, total, got))
        return self.read(total - 12)

    def paused(self):
        self.send(1, struct.pack("<Ii", 7, 0))
        return struct.unpack_from("<I", self.reply(1))[0] == 1

    def wait_paused(self):
        deadline = time.monotonic() + 30
        while not self.paused():
            if time.monotonic() > deadline:
                raise SystemExit("the game never stopped for the debugger")
            time.sleep(0.05)

    def state(self):
        """The running code of the paused state with its call stack."""
        self.send(11, struct.pack("<i", 64))
        body = self.reply(11)
        paused, _memory, _zero, code, pc, self_id, other_id = struct.unpack_from("<IIQQIII", body)
        at = struct.calcsize("<IIQQIII")
        locals_count, = struct.unpack_from("<I", body, at)
        at += 4
        if locals_count != 0xFFFFFFFF and locals_count != 0:
            raise SystemExit("locals were not asked for but %d came" % locals_count)
        has_self, = struct.unpack_from("<I", body, at)
        at += 4
        args, = struct.unpack_from("<I", body, at)
        at += 4
        if args != 0:
            raise SystemExit("scr_greet runs without arguments, not %d" % args)
        frames, = struct.unpack_from("<I", body, at)
        at += 4
        frame_code = struct.unpack_from("<Q", body, at)[0] if frames else None
        return dict(paused=paused, code=code, pc=pc, self=self_id, other=other_id, has_self=has_self,
                    frames=frames, frame_code=frame_code)


work = tempfile.mkdtemp(prefix="velmorant_debug_")
subprocess.run([make_packages, work], check=True)
package = os.path.join(work, "debug.win")
port = free_port()
out_path = os.path.join(work, "out.txt")
env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"))
# -debug counts only in front of -game.
program = subprocess.Popen([velmorant, "-headless", "-debug", "-debugaddress", "127.0.0.1", "-debugport", str(port),
                            "-debugwait", "-game", package, "-output", out_path,
                            "-debugoutput", os.path.join(work, "debug.log")],
                           cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
failures = []
debug_log = os.path.join(work, "debug.log")
try:
    # The start of a header, then the end of the stream: the link must see
    # the connection closed and free its place.
    torn = connect(port)
    torn.recv(len(GREETING))
    torn.sendall(struct.pack("<I", PACKET_MAGIC))
    torn.close()
    wait_for_line(debug_log, "a packet header was begun and closed by the peer")
    d = Debugger(port)
    d.send(4)  # resume: the waiting game enters its first room
    d.wait_paused()
    first = d.state()
    if first["paused"] != 1 or first["pc"] != 0 or first["self"] != SELF_ID or first["frames"] != 1:
        failures.append("at the break word: %r" % first)
    if first["code"] in (0, 0xFFFFFFFFFFFFFFFF) or first["frame_code"] in (None, 0, first["code"]):
        failures.append("the running code and its caller must be told apart: %r" % first)

    # A breakpoint at the second call of the same code.
    d.send(9, struct.pack("<IQI", 1, (first["code"] + SECOND_CALL) & 0xFFFFFFFFFFFFFFFF, 1))
    d.send(4)
    d.wait_paused()
    second = d.state()
    if second["pc"] != SECOND_CALL or second["code"] != first["code"]:
        failures.append("at the breakpoint: %r" % second)
    d.send(4)
    code = program.wait(timeout=30)
    if code != 0:
        failures.append("the game ended with %d" % code)
    with open(out_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    # The output console also carries the link's own lines before the game's.
    if "Debugger connected" not in lines or lines[lines.index("Debugger connected") + 1:] != ["before", "in script",
                                                                                              "after"]:
        failures.append("the game printed %r" % lines)
finally:
    if program.poll() is None:
        program.kill()
        program.wait()
    shutil.rmtree(work, ignore_errors=True)

if failures:
    sys.exit("\n".join(failures))
print("stopped at the break word and at the breakpoint, then ended")
