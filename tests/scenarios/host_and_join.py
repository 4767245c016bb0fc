#!/usr/bin/env python3
"""Copies of the real program on 127.0.0.1, in a network namespace of the
scenario's own, driven through the menus and the maps by live input (see
harness.py): A hosts (PLAY, CREATE, MAKE IT), the others find A's game on
the LAN list and join it, A readies up once they are in its lobby.

pair       B joins; both load the map and B's player, walking, moves on A's
           copy. B's site answers its update check four seconds late, as
           on a loaded machine, which the menus wait out. Once play has
           started, C joins the match in play: it loads the map straight
           from the browser and its player, walking, moves on A's copy.
match      B and C join a Free For All (3 minutes, from the host's remembered
           set-up). A arms every player from its console; B's submachine gun
           kills C's player (A makes B's shots, C replays them), and every
           copy shows C's death scene from the poses C's copy sends (or
           A's, when A's player stands in the line of fire). B plays a
           taunt from the in-game taunt menu: its clip, seeded in B's save
           folder, reaches A and C byte for byte and both play it. The match
           ends alike on every copy (the same score rows, the kill counted)
           and the next map of the rotation starts.
lossy      the same match while the namespace's loopback loses 5% of the
           game's datagrams and doubles 1%, each way, with B's taunt as
           long as the game takes one: it still completes alike, the taunt
           reaches A and C byte for byte, every reliable message arrives
           and no copy is kicked or times out.

usage: host_and_join.py <velmorant> <package> <input_script> [pair|match|lossy]
"""
import os
import re
import sys

import harness as h

velmorant, package, input_script = sys.argv[1:4]
mode = sys.argv[4] if len(sys.argv) > 4 else "pair"
if mode not in ("pair", "match", "lossy"):
    sys.exit("unknown mode %r" % mode)
h.isolate(drop=5, dup=1) if mode == "lossy" else h.isolate()
run = h.Run(velmorant, package, input_script, "velmorant_mp_")

# A Free For All on Icebox 1, then Egypt 1; in "match" the host allows one
# taunt slot.
FREE_FOR_ALL = h.setup([(h.ICEBOX, 1), (h.EGYPT, 1)])
TAUNT_MATCH = FREE_FOR_ALL + "taunts=1\ntaunt_num=0\n"

# Seconds B's site takes to answer the update check in "pair": later than
# the main menu's first frames, within its six-second wait for the answer.
LATE_UPDATE_ANSWER = 4

# B's recorded taunt: slot 1's clip (raw signed 16-bit samples, a last chunk
# shorter than the others) and its title in player_info.ini. On the lossy
# link it is as long as a clip may be (4096 chunks of 32 bytes).
CLIP_SIZE = 131072 if mode == "lossy" else 3202
TAUNT_CLIP = bytes((i * 37 + (i >> 8) * 11) & 0xFF for i in range(CLIP_SIZE))
TAUNT_SAVES = {"taunt1.tnt": TAUNT_CLIP, "player_info.ini": b"[taunts]\ntaunt1=scenario taunt\n"}
# The taunt menu opens at the crosshair while the taunt control (the space
# bar) is held; letting go over the first row plays that taunt.
TAUNT_MENU = ["move 500 300", "wait 20", "hold space", "wait 15", "move 530 355", "wait 15", "release space"]


def pair():
    host = run.copy("A", {"last_lobby.ini": FREE_FOR_ALL})
    walker = run.copy("B", late_pages={"/santa/check_updates.php": LATE_UPDATE_ANSWER})
    numbers = h.start_match(run, host, [walker], FREE_FOR_ALL)
    if not numbers:
        return
    step = "B's player on A's copy"
    run.check(step, host.wait_for(r"^client %s entered the map at" % numbers[0], 90), "B's player never reached A")
    walker.send("hold d", "wait 120", "release d")
    run.check(step, host.wait_for(r"^client %s moved to" % numbers[0], 120), "B's player did not move on A's copy")
    if run.failures:
        return
    step = "C joins the match in play"
    if not run.check(step, host.wait_for(r"^play started$", 120), "A's play did not start"):
        return
    late = run.copy("C")
    unlisted = h.join_game(late)
    if not run.check(step, unlisted == [], "C did not reach A's game on the LAN list"):
        return
    joined = run.check(step, late.wait_for(r"^joined as client (\d+)$", 300), "C was not admitted to A's match")
    if not joined or not h.map_loaded(run, step, late):
        return
    number = joined.group(1)
    run.check(step, host.wait_for(r"^client %s entered the map at" % number, 120), "C's player never reached A")
    late.send("hold a", "wait 120", "release a")
    run.check(step, host.wait_for(r"^client %s moved to" % number, 120), "C's player did not move on A's copy")
    run.check(step, late.running(), "C's copy ended in the match")


def taunt(host, player, other):
    step = "B's taunt"
    number = h.own_number(player)
    player.send(*TAUNT_MENU)
    for c in (host, other):
        got = run.check(step, c.wait_for(r"^received taunt 1 of client %s as (\S+)$" % number, 120),
                        "%s did not receive B's taunt" % c.name)
        if got:
            path = os.path.join(c.saves, got.group(1))
            stored = open(path, "rb").read() if os.path.isfile(path) else None
            run.check(step, stored == TAUNT_CLIP, "%s's copy of B's taunt differs from B's clip" % c.name)
        run.check(step, c.wait_for(r"^played taunt 1 of client %s$" % number, 120), "%s did not play B's taunt" % c.name)


def no_losses(copies):
    """Every reliable message got through. A message given up after its
    last send still counts when it had arrived: its confirmation came late,
    or the recipient refused a repeat of it (a copy confirms a message once,
    so a lost confirmation is not made again). No copy was kicked or timed
    out."""
    step = "reliable messages and connections"
    host = copies[0]
    by_number = {h.own_number(c): c for c in copies}
    for c in copies:
        text = c.text()
        for given_up in re.finditer(r"^reliable message (\d+) of type (\d+) to (\d+) given up after", text, re.M):
            number, peer = given_up.group(1), given_up.group(3)
            late = r"^confirmation of reliable message %s from (\d+) with nothing pending$" % number
            confirmed = [m for m in re.finditer(late, text[given_up.end():], re.M) if peer == "1" or m.group(1) == peer]
            if peer == "1":
                repeat = r"^repeated reliable message %s from client %s refused$" % (number, h.own_number(c))
                recipient = host
            else:
                repeat = r"^repeated host packet %s refused$" % number
                recipient = by_number.get(peer)
            arrived = recipient is not None and re.search(repeat, recipient.text(), re.M)
            run.check(step, confirmed or arrived, "%s gave up %s, and it never arrived" % (c.name, given_up.group(0)))
        for gone in re.findall(r"^(client \d+ timed out|.* was removed by the host: .*|connection ended: .*)$", text, re.M):
            run.fail(step, "%s: %s" % (c.name, gone))


def match():
    host = run.copy("A", {"last_lobby.ini": TAUNT_MATCH})
    shooter, victim = run.copy("B", TAUNT_SAVES), run.copy("C")
    everyone = [host, shooter, victim]
    if not h.start_match(run, host, [shooter, victim], FREE_FOR_ALL):
        return
    step = "the play phase"
    for c in everyone:
        run.check(step, c.wait_for(r"^play started$", 120), "%s's play did not start" % c.name)
    if run.failures:
        return
    room = int(h.lines(host, r"^map room (\d+) loaded")[0])
    h.arm_and_check(run, "arming", host, shooter)
    step = "B kills C"
    kill = h.kill_across(run, step, room, shooter, victim, everyone)
    if kill:
        b, weapon = kill[0], kill[3]
        run.check(step, host.wait_for(r"^made the shot of client %s weapon %s from " % (b, weapon), 30),
                  "A did not make B's shot")
        run.check(step, victim.wait_for(r"^replayed the shot of client %s weapon %s$" % (b, weapon), 30),
                  "C did not replay B's shot")
        h.death_scene(run, "the death scene", kill[2], kill[1], everyone)
    taunt(host, shooter, victim)

    step = "the match to its end"
    ends = h.match_ends(run, step, everyone)
    if ends:
        rows = h.same_score_rows(run, step, ends, 3)
        if kill:
            killer = [r for r in rows if r[0] == kill[0]]
            run.check(step, killer and int(killer[0][1]) >= 1, "B's kill is not on the score rows:\n" + ends[0])
        types = {re.search(r" type (\S+) ", e).group(1) for e in ends}
        run.check(step, types == {"1"}, "the match ended as game type %r, not 1" % types)
    h.next_map(run, step, host, everyone)
    if mode == "lossy":
        no_losses(everyone)


SUCCESS = {
    "pair": "B joined A's lobby, both loaded the map and B's player moved on A's copy; C joined the match in play "
            "and its player moved on A's copy",
    "match": "three copies: B's shots made by A and replayed by C killed C's player, whose death scene every copy "
             "showed; B's taunt reached A and C and played there; the match ended alike, the next map started",
    "lossy": "three copies on a lossy loopback: the kill, the match's end and the next map alike on every copy, "
             "B's longest taunt reached A and C whole, every reliable message arrived, nobody kicked or timed out",
}
run.finish(pair if mode == "pair" else match, SUCCESS[mode])
