#!/usr/bin/env python3
"""The real program, headless on 127.0.0.1, against hostile peers played by
this script: a host, then a server browser. Each copy's site answers its
update check four seconds late, as on a loaded machine, which the menus wait
out (harness.py's boot).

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
import math
import os
import socket
import struct
import sys
import time

import harness as h
from site_stand_in import finish, read_text

velmorant, package, input_script = sys.argv[1:4]
# The host answers discovery broadcasts: in a network namespace of its own.
h.isolate()
run = h.Run(velmorant, package, input_script, "velmorant_hostile_peers_")
PASSWORD = "hunter2pw"
VERSION = "1.02"

# Seconds each copy's site takes to answer the main menu's update check, as
# on a loaded machine: later than the menu's first frames, within its
# six-second wait. The menus go on once the copy has logged the answer.
LATE_UPDATE_ANSWER = {"/santa/check_updates.php": 4}

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def stop(copy, part):
    """Ends a part's copy; that it had ended by itself is a failure."""
    ended = copy.stop()
    if ended is not None:
        failures.append("%s: ended by itself with %d" % (part, ended))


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
    debug_log = os.path.join(run.work, "host", "debug.log")
    host = h.Copy(run, "host", late_pages=LATE_UPDATE_ANSWER, options=["-networkdebug", "-debugoutput", debug_log])
    try:
        # PLAY, CREATE and MAKE IT once the update check has its answer.
        if not check(h.host_game(host), "host: the lobby did not open"):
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
        debug = read_text(debug_log)
        check("RCV : " in debug, "host: -networkdebug wrote no dump of a received datagram")
        check(debug.count("bytes, not shown") >= 2, "host: the datagrams with a password were not kept out of the dumps")
        check(PASSWORD not in debug + host.text(), "host: the test password appears in the program's output")
        for s in senders + others + [peer, guesser]:
            s.close()
    finally:
        stop(host, "host")


def description(sender):
    return (struct.pack("<HHHB", sender, 0, 0, 2) + text("Den") + bytes([1]) + text("Free For All") + bytes([1, 4]) +
            text("Icebox 1") + bytes([0]))


def browser_part():
    # The browser's LAN broadcast (94, naming its port) reaches a socket of
    # this script on one of the ports it covers.
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listener.bind(("", 27935))
    listener.setblocking(False)
    browser = h.Copy(run, "browser", late_pages=LATE_UPDATE_ANSWER)
    try:
        # The LAN list, once the update check has its answer.
        if not check(h.boot(browser), "browser: the main menu's update check got no answer"):
            return
        h.to_browser(browser)
        browser.send("click " + h.BROWSER_NEXT_CONNECTION)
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
        stop(browser, "browser")


host_part()
browser_part()
finish(failures, "", run.work, "hostile peers: the host and the browser answered within their limits; no password shown")
