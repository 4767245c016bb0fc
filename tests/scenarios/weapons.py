#!/usr/bin/env python3
"""Every weapon across processes: in a Free For All of a host A and clients
B and C (see harness.py), A arms every player from its console, then B
fires each of the six guns and lays a mine. For each gun A makes B's shot
and C replays it (the tracer of a hit-scan gun, the projectile of the
others); C shows the rocket's explosion, and A and C show B's mine.

usage: weapons.py <velmorant> <package> <input_script>
"""
import sys

import harness as h

velmorant, package, input_script = sys.argv[1:4]
h.isolate()
run = h.Run(velmorant, package, input_script, "velmorant_weapons_")

# Up and to the right of the player, wherever the view stands.
AIM = "850 150"


def body():
    setup = h.setup([(h.ICEBOX, 1)])
    host = run.copy("A", {"last_lobby.ini": setup})
    b, c = run.copy("B"), run.copy("C")
    everyone = [host, b, c]
    if not h.start_match(run, host, [b, c], setup):
        return
    for x in everyone:
        run.check("the play phase", x.wait_for(r"^play started$", 120), "%s's play did not start" % x.name)
    if run.failures:
        return
    if not h.arm_and_check(run, "arming", host, b):
        return
    shooter = h.own_number(b)
    for weapon in range(6):
        step = "weapon %d" % weapon
        b.send("key " + h.WEAPON_KEY[weapon], "wait 10", "click " + AIM, "wait 40")
        made = r"^made the shot of client %s weapon %d$" % (shooter, weapon)
        shown = r"^replayed the shot of client %s weapon %d$" % (shooter, weapon)
        run.check(step, host.wait_for(made, 60), "A did not make B's shot of weapon %d" % weapon)
        run.check(step, c.wait_for(shown, 60), "C did not show B's shot of weapon %d" % weapon)
    run.check("the rocket's explosion", c.wait_for(r"^explosion of weapon 2 fired by player %s at" % shooter, 60),
              "C did not show the explosion of B's rocket")
    step = "the mine"
    b.send("rclick 512 325", "wait 30")
    laid = r"^mine \d+ of player %s laid at \d+ \d+$" % shooter
    for x in everyone:
        run.check(step, x.wait_for(laid, 60), "%s does not show B's mine" % x.name)


run.finish(body, "B fired the six guns and laid a mine; A made every shot, C showed each of them, the rocket's "
                 "explosion and the mine")
