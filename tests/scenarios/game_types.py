#!/usr/bin/env python3
"""The game types' rules played across processes: a host A and clients B and
C (see harness.py) play one game type, and every copy logs the same rule
events, from the lines the game writes where each rule acts.

tdm      Team Death Match on Icebox 1: B prefers red (its player_info.ini),
         A and C keep the default green. Every player respawns in its team's
         half of the map, B's submachine gun kills C's player, the kill scores
         for red, and the match ends alike on every copy with B on red and A
         and C on green in the score rows.
trees    tree capture on Egypt 1: B (green) walks to the red tree and takes
         it, carries it home to the green tree and captures it; C is red.
turkey   the turkey changes holders, turn after turn, alike on every copy.
bauble   the bauble has a holder, goes off on him when his time runs out and
         passes to a new holder, alike on every copy.
pie      mince pie on Icebox 1: the pie falls onto the floor in the middle
         of the map, between the players' start points. The host's player A
         walks from the left wall along the floor through it and takes it,
         and the clients are told; B and C stand where they started, so A
         keeps it, and the seconds A holds it are its wins on every copy's
         score rows.
ball     beach ball on Beach 1: the ball lies on the sand in the middle of
         the map; B's rockets, fired from the right, push it left, B
         following it to where the host logs it came to rest, until it goes
         into the green castle: a goal for red, then the kick-off, alike on
         every copy.

Every mode then plays the match to its end, and each copy's score rows and
team scores must be exactly what AWARDS says the rule gives for the events
the host logged (a kill, a capture or return, a turn, a pass, a second, a
goal), and the win and score changes each copy logged must add up to them.

usage: game_types.py <velmorant> <package> <input_script> <mode>
"""
import re
import sys

import harness as h

velmorant, package, input_script, mode = sys.argv[1:5]
GAME_TYPE = {"tdm": 2, "trees": 3, "turkey": 4, "bauble": 5, "pie": 6, "ball": 7}
if mode not in GAME_TYPE:
    sys.exit("unknown mode %r" % mode)
h.isolate()
run = h.Run(velmorant, package, input_script, "velmorant_%s_" % mode)

RED = {"player_info.ini": "[player]\nteam=1\n"}

# What each rule awards, as (wins to the player it names, points to that
# player's team); every other player and team gets nothing from it.
AWARDS = {
    "tdm": {"kill across the teams": (0, 1), "kill within a team": (0, 0)},
    "trees": {"capture": (1, 1), "return": (0, 0)},
    "turkey": {"holder alive at the turn's end": (1, 0), "the holder's killer": (1, 0)},
    "bauble": {"pass, to the passer": (1, 0), "the bauble going off, to the carrier": (0, 0)},
    "pie": {"each whole second held, to the holder": (1, 0)},
    "ball": {"goal for the scorer's own team": (1, 1), "own goal, to the other team": (0, 1)},
}
TEAM_NAMES = ("green", "red")
WINS = r"^wins of player (\d+) now (\S+) ([+-]\S+)$"
TEAM_SCORE = r"^score of the (green|red) team now (\d+) ([+-]\d+)$"


def start(map_index, saves_b=None, saves_c=None):
    setup = h.setup([(map_index, GAME_TYPE[mode])])
    host = run.copy("A", {"last_lobby.ini": setup})
    b, c = run.copy("B", saves_b), run.copy("C", saves_c)
    everyone = [host, b, c]
    if not h.start_match(run, host, [b, c], setup):
        return None
    for x in everyone:
        run.check("the play phase", x.wait_for(r"^play started$", 120), "%s's play did not start" % x.name)
    return None if run.failures else everyone


def same_events(pattern, everyone, count, seconds, what):
    """The first `count` rule events of the pattern, the same on every copy."""
    step = what
    found = [c.wait_count(pattern, count, seconds) for c in everyone]
    missing = [c.name for c, f in zip(everyone, found) if not f]
    if missing:
        run.fail(step, "fewer than %d %s on %s" % (count, what, ", ".join(missing)))
        return None
    events = [[m.group(0) for m in f[:count]] for f in found]
    run.check(step, all(e == events[0] for e in events), "the copies disagree on the %s: %r" % (what, events))
    return events[0]


def award(rule, player, wins, points, teams):
    """Adds what `rule` of this mode awards `player` (whose team `teams`
    names) to the expected `wins` and `points`."""
    w, p = AWARDS[mode][rule]
    wins[player] = wins.get(player, 0) + w
    if p:
        points[int(teams[player])] += p


def check_awards(step, everyone, ends, wins, points):
    """Every copy's score rows and team scores are exactly the expected
    awards (players missing from `wins` have none), and the win and team
    score changes each copy logged add up to them."""
    for copy, end in zip(everyone, ends):
        rows = {row[0]: float(row[2]) for row in h.score_rows(end)}
        want = {n: float(wins.get(n, 0)) for n in rows}
        run.check(step, rows == want, "%s's score rows award the wins %r, the %s rule's awards are %r: %s" %
                  (copy.name, rows, mode, want, end))
        teams = tuple(int(t) for t in re.search(r" teams (\d+) (\d+) ", end).groups())
        run.check(step, teams == tuple(points), "%s's team scores (green, red) are %r, the %s rule's awards are %r" %
                  (copy.name, teams, mode, tuple(points)))
        logged = {}
        for player, value, change in h.lines(copy, WINS):
            logged[player] = logged.get(player, 0) + float(change)
        run.check(step, all(logged.get(n, 0) == w for n, w in rows.items()),
                  "%s's logged win changes %r do not add up to its score rows %r" % (copy.name, logged, rows))
        for team, name in enumerate(TEAM_NAMES):
            total = sum(int(c) for t, v, c in h.lines(copy, TEAM_SCORE) if t == name)
            run.check(step, total == teams[team], "%s's logged changes of the %s team's score add up to %d, not %d" %
                      (copy.name, name, total, teams[team]))


def final_rows(step, everyone):
    """The match to its end: every copy's MATCH END line and the teams of
    the score rows (alike on every copy), None after a failure."""
    ends = h.match_ends(run, step, everyone)
    if not ends:
        return None, None
    rows = h.same_score_rows(run, step, ends, 3)
    return ends, {row[0]: row[4] for row in rows}


def tdm():
    everyone = start(h.ICEBOX, saves_b=RED)
    if not everyone:
        return
    host, b, c = everyone
    room = int(h.lines(host, r"^map room (\d+) loaded")[0])
    half = h.ROOM_SIZE[room][0] / 2
    step = "teams by the players' choice"
    for copy, red in ((host, False), (b, True), (c, False)):
        for x in (int(x) for x in h.lines(copy, r"^player \d+ respawned at (\d+) \d+$")):
            run.check(step, x >= half if red else x <= half,
                      "%s's player (%s) respawned at x %d, outside its team's half" %
                      (copy.name, "red" if red else "green", x))
    h.arm_and_check(run, "arming", host, b)
    kill = h.kill_across(run, "B (red) kills a green player", room, b, c, everyone)
    if kill:
        h.death_scene(run, "the death scene", kill[2], kill[1], everyone)
    step = "the match to its end"
    ends = h.match_ends(run, step, everyone)
    if not ends:
        return
    rows = h.same_score_rows(run, step, ends, 3)
    teams = {row[0]: row[4] for row in rows}
    numbers = {copy.name: h.own_number(copy) for copy in everyone}
    run.check(step, teams.get(numbers["B"]) == "1" and teams.get(numbers["A"]) == "0" and
              teams.get(numbers["C"]) == "0", "the score rows do not put B on red, A and C on green: %r" % rows)
    if kill:
        run.check(step, all(x.wait_for(r"^score of the red team now \d+ \+1$", 10) for x in everyone),
                  "B's kill of a green player is not a point for the red team on every copy")
    wins, points = {}, [0, 0]
    for killer, victim, weapon in h.lines(host, h.KILL):
        if killer != victim:
            rule = "kill across the teams" if teams[killer] != teams[victim] else "kill within a team"
            award(rule, killer, wins, points, teams)
    check_awards(step, everyone, ends, wins, points)


def trees():
    everyone = start(h.EGYPT, saves_c=RED)
    if not everyone:
        return
    host, b, c = everyone
    who = h.own_number(b)
    # B goes to the right wall, then walks back left on the ground (a tree is
    # taken by a player standing at it): past the red tree, which it takes,
    # on to the green tree standing at home, where it captures the red one.
    h.to_wall(b, h.KEY_RIGHT)
    h.walk(b, h.KEY_LEFT, 200)
    run.check("B takes the red tree", host.wait_for(r"^tree of the red team taken by player %s$" % who, 90),
              "B did not take the red tree")
    run.check("B captures it", host.wait_for(r"^tree of the red team captured by player %s$" % who, 90),
              "B did not capture the red tree at the green one")
    same_events(r"^tree of the \w+ team (taken|returned|captured) by player \d+$", everyone, 2, 60,
                "tree events")
    step = "the capture's awards"
    run.check(step, all(x.wait_for(r"^wins of player %s now 1 \+1$" % who, 30) for x in everyone),
              "B's capture is not 1 win of B's on every copy")
    run.check(step, all(x.wait_for(r"^score of the green team now 1 \+1$", 30) for x in everyone),
              "B's capture is not 1 point of the green team on every copy")
    step = "the match to its end"
    ends, teams = final_rows(step, everyone)
    if not ends:
        return
    wins, points = {}, [0, 0]
    for tree, what, player in h.lines(host, r"^tree of the (\w+) team (returned|captured) by player (\d+)$"):
        award("capture" if what == "captured" else "return", player, wins, points, teams)
    check_awards(step, everyone, ends, wins, points)


def turkey():
    everyone = start(h.ICEBOX)
    if not everyone:
        return
    holders = same_events(r"^turkey holder is player (\d+)$", everyone, 3, 150, "turkey holders")
    if holders:
        names = [line.split()[-1] for line in holders]
        run.check("turkey holders", all(a != b for a, b in zip(names, names[1:])),
                  "the turkey stayed with one holder from one turn to the next: %r" % names)
    step = "the match to its end"
    ends, teams = final_rows(step, everyone)
    if not ends:
        return
    wins, points = {}, [0, 0]
    events = holder_events(everyone[0], r"^turkey holder is player (\d+)$")
    for n, (holder, died) in enumerate(events):
        if died:
            award("the holder's killer", died, wins, points, teams)
        elif n + 1 < len(events) or last_turn_won(everyone[0], holder):
            award("holder alive at the turn's end", holder, wins, points, teams)
    check_awards(step, everyone, ends, wins, points)


def bauble():
    everyone = start(h.ICEBOX)
    if not everyone:
        return
    host = everyone[0]
    off = run.check("the bauble goes off", host.wait_for(r"^the bauble went off on player (\d+)$", 150),
                    "the bauble never went off")
    if not off:
        return
    events = same_events(r"^(bauble holder is player \d+|the bauble went off on player \d+)$", everyone,
                         len(h.lines(host, r"^(bauble holder is player \d+|the bauble went off on player \d+)$")) + 1,
                         60, "bauble events")
    if events:
        at = events.index("the bauble went off on player " + off.group(1))
        before, after = events[at - 1], events[at + 1]
        run.check("the bauble goes off", before == "bauble holder is player " + off.group(1),
                  "the bauble went off on a player who did not hold it: %r" % events)
        run.check("the next holder", after.startswith("bauble holder is player ") and
                  not after.endswith(" " + off.group(1)), "no new holder after the bauble went off: %r" % events)
        run.check("the kill", all(c.wait_for(r"^player %s killed player %s with weapon 69$" % (off.group(1), off.group(1)),
                                             30) for c in everyone), "the bauble's blast is not a death on every copy")
    step = "the match to its end"
    ends, teams = final_rows(step, everyone)
    if not ends:
        return
    # A carrier whose turn ends with a new carrier and neither his death nor
    # the bauble going off passed it on.
    wins, points = {}, [0, 0]
    events = holder_events(host, r"^bauble holder is player (\d+)$")
    for (holder, died), _ in zip(events, events[1:]):
        award("the bauble going off, to the carrier" if died else "pass, to the passer", holder, wins, points, teams)
    check_awards(step, everyone, ends, wins, points)


def holder_events(copy, holder_pattern):
    """The holders in the order the copy logged them, each with the
    number of the player who ended his hold by killing him (the bauble
    going off kills its own carrier), None when he was not killed."""
    text = copy.text()
    starts = [(m.start(), m.group(1)) for m in re.finditer(holder_pattern, text, re.MULTILINE)]
    events = []
    for n, (at, holder) in enumerate(starts):
        until = starts[n + 1][0] if n + 1 < len(starts) else len(text)
        kill = re.search(r"^player (\d+) killed player %s with weapon \d+$" % holder, text[at:until], re.MULTILINE)
        events.append((holder, kill.group(1) if kill else None))
    return events


def last_turn_won(copy, holder):
    """Whether the last holder's turn ended (with his win) before the
    match did."""
    text = copy.text()
    last = list(re.finditer(r"^turkey holder is player %s$" % holder, text, re.MULTILINE))[-1]
    return re.search(r"^wins of player %s now" % holder, text[last.end():], re.MULTILINE) is not None


def pie():
    everyone = start(h.ICEBOX)
    if not everyone:
        return
    host = everyone[0]
    who = h.own_number(host)
    taken = r"^mince pie taken by player (\d+)$"
    step = "A takes the pie"
    # From the left wall (x 30) 134 frames right take A past the pie (x
    # 2000), over the ramps of the floor on the way.
    for attempt in range(3):
        h.to_wall(host, h.KEY_LEFT)
        h.walk(host, h.KEY_RIGHT, 134)
        host.played_all(60)
        if host.wait_for(r"^mince pie taken by player %s$" % who, 5):
            break
    if not run.check(step, host.wait_for(r"^mince pie taken by player %s$" % who, 10),
                     "A's player %s did not take the pie" % who):
        return
    takes = same_events(taken, everyone, len(h.lines(host, taken)), 30, "pie takes")
    if takes:
        run.check(step, takes[-1] == "mince pie taken by player " + who, "the last take is not A's: %r" % takes)
    # A keeps the pie to the end (nobody else can reach it): every whole
    # second held is a win of A's, on every copy's score rows.
    step = "the pie's seconds as wins"
    ends = h.match_ends(run, step, everyone)
    if not ends:
        return
    for copy, end in zip(everyone, ends):
        wins = {row[0]: float(row[2]) for row in h.score_rows(end)}
        run.check(step, wins.get(who, 0) >= 1 and all(w == 0 for n, w in wins.items() if n != who),
                  "%s's score rows do not credit the pie's holder %s alone: %s" % (copy.name, who, end))
        credits = [(p, float(v), float(c)) for p, v, c in h.lines(copy, WINS)]
        run.check(step, credits and credits[0] == (who, 1, 1),
                  "%s's first pie credit is not 1 win (its first whole second) of %s: %r" % (copy.name, who, credits[:3]))
        run.check(step, all(p == who for p, v, c in credits),
                  "%s credits the pie's seconds to a player who never held it: %r" % (copy.name, credits))
    # The host counts the seconds as they pass: one win each.
    changes = [float(c) for p, v, c in h.lines(host, WINS)]
    run.check(step, changes and all(c == 1 for c in changes),
              "the host credits the pie's holder other than one win per whole second: %r" % changes)
    check_awards(step, everyone, ends, {who: len(changes)}, [0, 0])


def ball():
    everyone = start(h.BEACH, saves_b=RED)
    if not everyone:
        return
    host, b, c = everyone
    room = 5
    if not h.arm_and_check(run, "arming", host, b):
        return
    # B follows the ball and fires rockets at it from its right until it
    # goes in a goal. A and C wait at the right wall, behind B, where no
    # rocket meets them on its way.
    for copy in (host, c):
        h.to_wall(copy, h.KEY_RIGHT)
    pushes, goal = h.BALL_PUSHED, h.GOAL
    h.push_ball_to_goal(host, b, room)
    if not run.check("B's rockets push the ball", h.lines(host, pushes), "B's rockets did not push the ball"):
        return
    scored = run.check("the goal", host.wait_for(goal, 10), "the ball did not go in a goal")
    if not scored:
        return
    same_events(goal, everyone, 1, 30, "goals")
    same_events(r"^kick-off$", everyone, 1, 30, "kick-offs")
    run.check("the pushes", all(c.wait_for(pushes, 10) for c in everyone), "not every copy shows the ball's pushes")
    who = h.own_number(b)
    step = "the goal's awards"
    run.check(step, scored.group(1) == "red" and scored.group(2) == who,
              "B's push into the green castle is not a goal for red by B: %r" % scored.group(0))
    run.check(step, all(x.wait_for(r"^score of the red team now 1 \+1$", 30) for x in everyone),
              "B's goal is not 1 point of the red team on every copy")
    run.check(step, all(x.wait_for(r"^wins of player %s now 1 \+1$" % who, 30) for x in everyone),
              "B's goal is not 1 win of B's on every copy")
    # The kick-off respawns every player: each copy logs its own player's.
    for x in everyone:
        kick = x.wait_for(r"^kick-off$", 10)
        run.check(step, kick and x.wait_for(r"^player %s respawned at" % h.own_number(x), 30, kick.end()),
                  "%s's player did not respawn at the kick-off" % x.name)
    step = "the match to its end"
    ends, teams = final_rows(step, everyone)
    if not ends:
        return
    wins, points = {}, [0, 0]
    for side, scorer in h.lines(host, goal):
        side = TEAM_NAMES.index(side)
        if int(teams[scorer]) == side:
            award("goal for the scorer's own team", scorer, wins, points, teams)
        else:
            points[side] += AWARDS[mode]["own goal, to the other team"][1]
    check_awards(step, everyone, ends, wins, points)


run.finish({"tdm": tdm, "trees": trees, "turkey": turkey, "bauble": bauble, "pie": pie, "ball": ball}[mode],
           "%s: the rule events alike on every copy" % mode)
