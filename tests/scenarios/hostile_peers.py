#!/usr/bin/env python3
"""The real program, headless on 127.0.0.1, against hostile peers played by
this script: a host, then a server browser.

Host (-networkdebug): a peer joins as a client and asks for the client list
(93), announces its lobby arrival (5) and asks for the team scores (64) a
thousand times each in a second: each kind is answered about once a second.
Three thousand cut-short datagrams from rotating source ports, then from two
hundred addresses, write a handful of "Dropped message" lines, not one per
datagram. The network dumps show the datagrams, but never one that carries a
password, and no output holds the test password.

Browser (LAN list): descriptions (2) from addresses it never asked make no
row and draw no ping; descriptions from the ports its broadcast went to, each
naming a new server, draw pings at a bounded rate; a thousand punch-through
datagrams (90) draw a bounded number of answers.

usage: hostile_peers.py <velmorant> <package> <input_script>
"""
import os
import re
import socket
import math
import struct
import subprocess
import sys
import tempfile
import time

from harness import isolate
from site_stand_in import SiteStandIn, finish, read_text

velmorant, package, input_script = sys.argv[1:4]
# The host answers discovery broadcasts: in a network namespace of its own.
isolate()
work = tempfile.mkdtemp(prefix="velmorant_hostile_peers_")
PASSWORD = "hunter2pw"
VERSION = "1.02"

# The menus as the two-copy scenario drives them (positions in the 1024 x 650
# view): to the main menu, into the server browser, then CREATE and MAKE IT
# for the host or the LAN tab for the browser.
UPDATE_BOX_CONTINUE = "381 535"
BOX_CANCEL = "678 535"
BOOT = ["key space"] * 300 + ["wait 30", "click " + UPDATE_BOX_CONTINUE, "wait 30"]
TO_BROWSER = ["click 512 283", "wait 20", "click " + BOX_CANCEL, "wait 20", "click " + UPDATE_BOX_CONTINUE, "wait 20"]
HOST = BOOT + TO_BROWSER + ["click 760 50", "wait 90", "click 925 600", "wait 15", "click " + UPDATE_BOX_CONTINUE,
                            "wait 6000"]
BROWSER = BOOT + TO_BROWSER + ["click 194 44", "wait 6000"]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


class Copy:
    """One headless process of the program on a recorded input."""

    def __init__(self, name, script, extra=()):
        folder = os.path.join(work, name)
        os.makedirs(os.path.join(folder, "data"))
        text = os.path.join(folder, "input.txt")
        with open(text, "w") as f:
            f.write("\n".join(script) + "\n")
        recording = os.path.join(folder, "input.rec")
        subprocess.run([input_script, text, recording], check=True, stdout=subprocess.DEVNULL)
        self.log = os.path.join(folder, "out.log")
        self.debug = os.path.join(folder, "debug.log")
        env = dict(os.environ)
        env["XDG_DATA_HOME"] = os.path.join(folder, "data")
        self.site = SiteStandIn()
        self.site.environment(env)
        self.process = subprocess.Popen(
            [velmorant, "-headless", "-game", package, "-playback", recording, "-output", self.log, "-debugoutput",
             self.debug] + list(extra), cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def text(self):
        return read_text(self.log)

    def wait_for(self, pattern, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline and self.process.poll() is None:
            found = re.search(pattern, self.text(), re.MULTILINE)
            if found:
                return found
            time.sleep(0.2)
        return None

    def stop(self):
        ended = self.process.poll()
        self.process.kill()
        self.process.wait()
        self.site.shutdown()
        return ended


def udp(ip="127.0.0.1", port=0):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((ip, port))
    s.setblocking(False)
    return s


def drain(sock, seconds):
    """Every datagram the socket receives within the time (what is waiting
    already for a time of 0)."""
    got = []
    deadline = time.time() + seconds
    while True:
        try:
            got.append(sock.recv(65536))
        except BlockingIOError:
            if time.time() >= deadline:
                return got
            time.sleep(0.01)


def text(s):
    return s.encode() + b"\0"


def types_of(datagrams, header):
    return [d[header - 1] for d in datagrams if len(d) >= header]


def host_part():
    host = Copy("host", HOST, ["-networkdebug"])
    try:
        if not check(host.wait_for(r"^lobby open as host$", 240), "host: the lobby did not open"):
            return
        address = ("127.0.0.1", 27920)
        peer = udp()
        # Join by address: 119 with this script's name and no password (the
        # game has none); the host answers 10 with the number it assigns.
        peer.sendto(struct.pack("<HB", 40000, 119) + text("Grinch") + struct.pack("<IB", 255, 0) + text(VERSION) +
                    text(""), address)
        answer = [d for d in drain(peer, 3) if len(d) >= 9 and d[6] == 10]
        if not check(answer, "host: the join by address was not accepted"):
            return
        host_number, _, _, _, me = struct.unpack("<HHHBH", answer[0][:9])
        drain(peer, 1)
        # A thousand of each in about a second, from the bound client. The
        # host answers each kind at most once a second, so what they may draw
        # follows the seconds the sending took (more than one on a busy
        # machine), not their number.
        started = time.monotonic()
        for _ in range(1000):
            peer.sendto(struct.pack("<HBHBBB", me, 93, host_number, 0, 0, 0) + text("") * 3, address)
            peer.sendto(struct.pack("<HBH", me, 5, host_number), address)
            peer.sendto(struct.pack("<HBH", me, 64, host_number), address)
            time.sleep(0.001)
        most = 2 + math.ceil(time.monotonic() - started)
        got = types_of(drain(peer, 2), 7)
        for kind, answer_type in ((93, 141), (5, 142), (64, 80)):
            count = got.count(answer_type)
            print("host: %d answers %d to 1000 requests %d (at most %d)" % (count, answer_type, kind, most))
            check(1 <= count <= most, "host: 1000 requests %d drew %d answers %d" % (kind, count, answer_type))

        # Cut-short password checks from 3000 source ports of one address,
        # then from 200 addresses.
        before = host.text().count("Dropped message")
        senders = [udp() for _ in range(100)]
        for i in range(3000):
            senders[i % 100].sendto(struct.pack("<HBB", 41000 + i, 102, 1), address)
        others = [udp("127.0.2.%d" % (i + 1)) for i in range(200)]
        for s in others:
            s.sendto(struct.pack("<HBB", 42000, 102, 1), address)
        time.sleep(2)
        lines = host.text().count("Dropped message") - before
        print("host: %d dropped-message lines for 3200 cut-short datagrams" % lines)
        check(1 <= lines <= 12, "host: 3200 cut-short datagrams wrote %d dropped-message lines" % lines)

        # Datagrams with the test password, and the dumps.
        guesser = udp("127.0.3.1")
        guesser.sendto(struct.pack("<HBB", 43000, 102, 7) + text(PASSWORD), address)
        guesser.sendto(struct.pack("<HB", 43001, 119) + text("Guess") + struct.pack("<IB", 0, 0) + text(VERSION) +
                       text(PASSWORD), address)
        check(drain(guesser, 2), "host: the password check was not answered")
        debug = read_text(host.debug)
        check("RCV : " in debug, "host: -networkdebug wrote no dump of a received datagram")
        check(debug.count("bytes, not shown") >= 2, "host: the datagrams with a password were not kept out of the dumps")
        check(PASSWORD not in debug + host.text(), "host: the test password appears in the program's output")
        for s in senders + others + [peer, guesser]:
            s.close()
    finally:
        ended = host.stop()
        if ended is not None:
            failures.append("host: ended by itself with %d" % ended)


def description(sender):
    return (struct.pack("<HHHB", sender, 0, 0, 2) + text("Den") + bytes([1]) + text("Free For All") + bytes([1, 4]) +
            text("Icebox 1") + bytes([0]))


def browser_part():
    # The browser's LAN broadcast (94, naming its port) reaches a socket of
    # this script on one of the ports it covers.
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listener.bind(("", 27935))
    listener.setblocking(False)
    browser = Copy("browser", BROWSER)
    try:
        deadline = time.time() + 240
        cast = None
        while time.time() < deadline and cast is None and browser.process.poll() is None:
            for d in drain(listener, 0.2):
                if len(d) == 5 and d[2] == 94:
                    cast = d
        listener.close()
        if not check(cast, "browser: no LAN broadcast arrived"):
            return
        computer, _, port = struct.unpack("<HBH", cast)
        target = ("127.0.0.1", port)

        def header(d, sender):
            # The description's header names this copy as its recipient.
            return struct.pack("<HH", sender, computer) + d[4:]

        # Descriptions from 200 ports of an address it never asked.
        unasked = [udp("127.0.0.2") for _ in range(200)]
        for i in range(1000):
            unasked[i % 200].sendto(header(description(30000 + i), 30000 + i), target)
        pings = sum(types_of(drain(s, 0), 3).count(1) for s in unasked)
        time.sleep(1.5)
        pings += sum(types_of(drain(s, 0), 3).count(1) for s in unasked)
        print("browser: %d pings for 1000 descriptions from unasked addresses" % pings)
        check(pings == 0, "browser: descriptions from unasked addresses drew %d pings" % pings)

        # From the broadcast's ports of one address, each a new server.
        asked = [udp("127.0.0.5", p) for p in range(27921, 27941)]
        started = time.time()
        for i in range(1000):
            asked[i % 20].sendto(header(description(31000 + i), 31000 + i), target)
            time.sleep(0.001)
        time.sleep(2)
        pings = sum(types_of(drain(s, 0), 3).count(1) for s in asked)
        elapsed = time.time() - started
        print("browser: %d pings in %.1f s for 1000 descriptions from the broadcast's ports" % (pings, elapsed))
        check(pings <= 10 + 10 * elapsed + 64 * (1 + elapsed / 4),
              "browser: 1000 descriptions drew %d pings in %.1f s" % (pings, elapsed))

        # Punch-through datagrams from one address.
        puncher = udp("127.0.0.6")
        for i in range(1000):
            puncher.sendto(struct.pack("<HHHBB", 32000 + i, computer, 0, 90, 0), target)
        answers = types_of(drain(puncher, 1.5), 3).count(9)
        print("browser: %d answers to 1000 punch-through datagrams" % answers)
        check(1 <= answers <= 30, "browser: 1000 punch-through datagrams drew %d answers" % answers)
        for s in unasked + asked + [puncher]:
            s.close()
    finally:
        ended = browser.stop()
        if ended is not None:
            failures.append("browser: ended by itself with %d" % ended)


host_part()
browser_part()
finish(failures, "", work, "hostile peers: the host and the browser answered within their limits; no password shown")
