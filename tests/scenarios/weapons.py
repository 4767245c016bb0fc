#!/usr/bin/env python3
"""Every weapon's damage across processes: in a Free For All of a host A and
clients B and C (see harness.py), A arms every player from its console and
walks to the right wall; C stands at the left wall and B 400 pixels right of
it, on the bottom floor. B fires each of the six guns at C until it hits
(the submachine gun, the crossbow and the rocket launcher until they kill),
then brings C low and lays mines at C's feet until one kills.

Every copy logs each hit on C (the host where it decides it, the clients
where its message arrives) with the health before and after; each must
show C's health fall by exactly what DAMAGE (harness.py) says the weapon
does to the struck zone (or its blast), the same hits on every copy; the
host's copy of C must start each hit from what the hit before left, and
from full health after each of C's deaths; and every copy must credit B's
kills with the weapon that made them, and count them on the score rows at
the match's end.

usage: weapons.py <velmorant> <package> <input_script>
"""
import sys
import time

import harness as h

velmorant, package, input_script = sys.argv[1:4]
h.isolate()
run = h.Run(velmorant, package, input_script, "velmorant_weapons_")

SNOWBALL, SUBMACHINE, ROCKET, ROD, CROSSBOW, BOLT = range(6)
BLAST, NAMES = h.BLAST, h.WEAPON_NAMES
hits_on, expected_after = h.hits_on, h.expected_after
# The weapons whose kill the scenario makes, in the order it makes them.
KILLERS = (SUBMACHINE, CROSSBOW, ROCKET, h.MINE)
# The match is long enough for the staging on a slow machine.
MATCH_MINUTES = 2  # the index of 5 minutes


class Stage(h.Stage):
    """B shooting at C, and B's mines at C's feet."""

    def __init__(self, host, b, c):
        super().__init__(run, host, b, c)
        self.mines = []

    def mine_at_c(self):
        """B walks back to the wall, lays a mine at C's feet and walks off
        before it is armed; True when the mine went off and hit C."""
        seen, dead = len(self.host_hits(h.MINE)), len(self.kills())
        mark = len(self.host.text())
        self.b.send("hold " + h.KEY_LEFT, "wait 60", "release " + h.KEY_LEFT, "wait 5", "rclick 512 325", "wait 3")
        h.walk(self.b, h.KEY_RIGHT, 24)
        self.b.played_all(60)
        laid = self.host.wait_for(r"^mine \d+ of player %s laid at (\d+) \d+$" % self.shooter, 15, mark)
        # A living player near an armed mine sets it off: C at the wall is,
        # B back at its place is not.
        self.mines.append(laid.group(0) if laid else "no mine laid")
        if not laid or int(laid.group(1)) > self.left + 50:
            h.to_wall(self.c, h.KEY_LEFT)
            self.place()
            return False
        blast = self.host.wait_for(r"^explosion of weapon %d fired by player %s at" % (h.MINE, self.shooter), 15, mark)
        hit = blast and self.more_hits(h.MINE, seen, 5)
        self.c.send("wait 30")
        self.c.played_all(60)
        self.after_death(dead)
        if not self.kills()[dead:]:
            h.to_wall(self.c, h.KEY_LEFT)
            self.c.played_all(120)
        return hit


def body():
    setup = h.setup([(h.ICEBOX, 1)], time=MATCH_MINUTES)
    host = run.copy("A", {"last_lobby.ini": setup})
    b, c = run.copy("B"), run.copy("C")
    everyone = [host, b, c]
    if not h.start_match(run, host, [b, c], setup):
        return
    for x in everyone:
        run.check("the play phase", x.wait_for(r"^play started$", 120), "%s's play did not start" % x.name)
    if run.failures or not h.arm_and_check(run, "arming", host, b):
        return
    stage = Stage(host, b, c)
    h.to_wall(host, h.KEY_RIGHT)
    stage.place()
    host.played_all(120)

    for weapon in (SNOWBALL, ROD, BOLT):
        run.check(NAMES[weapon], stage.hit_with(weapon, lambda w=weapon: stage.host_hits(w)),
                  "B's %s did not hit C" % NAMES[weapon])
    for weapon, burst in ((SUBMACHINE, 10), (CROSSBOW, 1), (ROCKET, 1)):
        run.check(NAMES[weapon], stage.hit_with(weapon, lambda w=weapon: stage.kills(w), 40, burst),
                  "B's %s did not kill C" % NAMES[weapon])
    # A mine's blast takes 15 a pass and throws C out of it: a first mine
    # hits C at full health, then C is brought within one pass of its death
    # by the submachine gun and the next mine kills.
    step = NAMES[h.MINE]
    for attempt in range(4):
        if any(after > 0 for s, w, z, before, after in stage.host_hits(h.MINE)):
            break
        stage.mine_at_c()
    run.check(step, stage.host_hits(h.MINE), "B's mines did not hit C: %s" % "; ".join(stage.mines))
    for attempt in range(8):
        if stage.kills(h.MINE):
            break
        if stage.health() > BLAST[h.MINE]:
            stage.hit_with(SUBMACHINE, lambda: stage.health() <= BLAST[h.MINE] or stage.kills(h.MINE), 20)
            continue
        stage.mine_at_c()
    run.check(step, stage.kills(h.MINE), "B's mines did not kill C: %s" % "; ".join(stage.mines))
    # The host's copy of C: each hit from what the one before left, and from
    # full health after each of C's deaths.
    faults = h.health_faults(host, stage.victim)
    run.check("C's health on the host", not faults,
              "hits on C that do not start from the health the host's copy had:\n" + "\n".join(faults))
    if run.failures:
        return
    check_hits(stage, everyone)
    check_kills(stage, everyone)


def check_hits(stage, everyone):
    """Every copy's hits of B on C: each takes what DAMAGE gives, and every
    copy shows the host's hits."""
    want = [(w, z, a) for s, w, z, b, a in stage.host_hits()]
    for copy in everyone:
        step = "the hits on %s" % copy.name
        # The clients' lines of the host's last hits may still be on the way.
        deadline = time.time() + 30
        while time.time() < deadline:
            got = [x for x in hits_on(copy, stage.victim) if x[0] == stage.shooter]
            if len(got) >= len(want):
                break
            time.sleep(0.5)
        wrong = {}
        for x in got:
            if x[4] != expected_after(x[1], x[2], x[3]):
                wrong.setdefault(NAMES.get(x[1], "weapon %d" % x[1]), []).append(x[2:])
        run.check(step, not wrong, "%s shows hits that do not take what the weapon does, as (zone or None for "
                                   "the blast, before, after): %s" %
                  (copy.name, "; ".join("%s %r" % (name, got[:3]) for name, got in sorted(wrong.items()))))
        shown = [(w, z, a) for s, w, z, b, a in got]
        run.check(step, shown == want, "%s shows other hits than the host decided:\n%r\n%r" % (copy.name, shown, want))
        for weapon in NAMES:
            run.check(step, any(x[1] == weapon for x in got), "%s shows no hit of B's %s" % (copy.name, NAMES[weapon]))


def check_kills(stage, everyone):
    """Every copy logs B's kills with the weapons that made them, and the
    score rows at the match's end credit them to B and the deaths to C."""
    for weapon in KILLERS:
        line = r"^player %s killed player %s with weapon %d$" % (stage.shooter, stage.victim, weapon)
        missing = [x.name for x in everyone if not x.wait_for(line, 30)]
        run.check("the kills", not missing, "the %s kill is not logged on %s" % (NAMES[weapon], ", ".join(missing)))
    step = "the score rows"
    ends = h.match_ends(run, step, everyone)
    if not ends:
        return
    h.same_score_rows(run, step, ends, 3)
    kills = [(k, v) for k, v, w in h.lines(stage.host, h.KILL)]
    by_b = sum(1 for k, v in kills if k == stage.shooter and v != stage.shooter)
    of_c = sum(1 for k, v in kills if v == stage.victim)
    for copy, end in zip(everyone, ends):
        mine = {row[0]: row for row in h.score_rows(end)}
        run.check(step, float(mine[stage.shooter][1]) == by_b >= len(KILLERS),
                  "%s's score rows give B %s kills, B made %d: %s" % (copy.name, mine[stage.shooter][1], by_b, end))
        run.check(step, float(mine[stage.victim][3]) == of_c,
                  "%s's score rows give C %s deaths, C died %d times: %s" % (copy.name, mine[stage.victim][3], of_c, end))


run.finish(body, "B hit C with the six guns and a mine, every copy showed each hit's damage, and the submachine gun, "
                 "crossbow, rocket and mine kills are B's on every copy's score rows")
