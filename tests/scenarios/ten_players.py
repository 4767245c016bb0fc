#!/usr/bin/env python3
"""Ten players: a host and nine clients (the largest player limit, "10")
join through the menus (see harness.py), play a timed Free For All to its
end and go on to the next map of the rotation; every copy agrees on the
score rows, and the host reports the runner's step time over the match.

usage: ten_players.py <velmorant> <package> <input_script>
"""
import re
import sys

import harness as h

velmorant, package, input_script = sys.argv[1:4]
h.isolate()
run = h.Run(velmorant, package, input_script, "velmorant_ten_")

CLIENTS = 9
# Player limit entry 4 of the set-up form: 10 players.
SETUP = h.setup([(h.EGYPT, 1), (h.ICEBOX, 1)], max_play=4)


def body():
    host = run.copy("A", {"last_lobby.ini": SETUP})
    clients = [run.copy(chr(ord("B") + n)) for n in range(CLIENTS)]
    everyone = [host] + clients
    if not h.start_match(run, host, clients, SETUP):
        return
    step = "the match to its end"
    ends = h.match_ends(run, step, everyone)
    if ends:
        h.same_score_rows(run, step, ends, CLIENTS + 1)
    timing = run.check(step, host.wait_for(r"^frame time over the match: mean ([\d.]+) ms, worst ([\d.]+) ms, "
                                           r"(\d+) steps$", 30), "A did not report its frame time")
    if timing:
        print(timing.group(0))
    h.next_map(run, step, host, everyone)


run.finish(body, "ten players: joined, the match ended alike on every copy, the next map started")
