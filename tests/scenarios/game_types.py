#!/usr/bin/env python3
"""The game types' rules played across processes: a host A and clients B and
C (see harness.py) play one game type, and every copy logs the same rule
events, from the lines the game writes where each rule acts.

tdm      Team Death Match on Icebox 1 with the friendly option off: B and C
         prefer red (their player_info.ini), A keeps the default green.
         Every player respawns in its team's half of the map. B's
         submachine gun and then its crossbow (a hit-scan weapon and a
         projectile) hit C, B's team mate, each until it kills C: every hit
         takes what the weapon does on every copy, and the host's copy of C
         is back at full health after each respawn. Then B's submachine gun
         kills A, across the teams, which scores for red. The match ends
         alike on every copy with B and C on red and A on green in the score
         rows.
tdm_friendly  the same with the friendly option on: B's hits on C leave C's
         health as it was on every copy and kill nobody; B's kill of A still
         scores for red.
trees    tree capture on Egypt 1: B (green) walks to the red tree and takes
         it, carries it home to the green tree and captures it; C is red.
         Then B takes the red tree again and carries it to the right wall,
         where C shoots B; C walks into the red tree B dropped there and
         returns it.
turkey   the turkey changes holders, turn after turn, alike on every copy;
         on one of C's turns B shoots C, and the win of the holder's death is
         B's on every copy.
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
         every copy. Then C, green, pushes it into the green castle the same
         way: an own goal, a point for red and no win of C's.

Every mode then plays the match to its end, and each copy's score rows and
team scores must be exactly what AWARDS says the rule gives for the events
the host logged (a kill, a capture or return, a turn, a pass, a second, a
goal), the kills and deaths on the rows must be the kills the host logged,
and the win and score changes each copy logged must add up to them.

usage: game_types.py <velmorant> <package> <input_script> <mode>
"""
import re
import sys
import time

import harness as h

velmorant, package, input_script, mode = sys.argv[1:5]
GAME_TYPE = {"tdm": 2, "tdm_friendly": 2, "trees": 3, "turkey": 4, "bauble": 5, "pie": 6, "ball": 7}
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
# The friendly option decides what a team mate's hit does, not what a kill
# awards.
AWARDS["tdm_friendly"] = AWARDS["tdm"]
TEAM_NAMES = ("green", "red")
WINS = r"^wins of player (\d+) now (\S+) ([+-]\S+)$"
TEAM_SCORE = r"^score of the (green|red) team now (\d+) ([+-]\d+)$"


# The matches that stage their rule events with the players' weapons run
# 8 minutes (the index of the time row), so that the staging ends well within
# the match on a busy machine; the others run the shortest, 3 minutes.
STAGED = {"time": 3}


def start(map_index, saves_b=None, saves_c=None, **lobby):
    setup = h.setup([(map_index, GAME_TYPE[mode])], **lobby)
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


# What a copy logs once the next match begins: its scores start again.
NEXT_MATCH = r"^(map room \d+ loaded as \w+|play started)$"


def settled(copy):
    """The copy's wins per player and team scores (green, red) at the end of
    the match, and the text up to the next match: the rows of its MATCH END
    line with the changes logged after it. A copy writes that line when its
    play ends, and the host's final wins, sent right after the end of play,
    can reach a client a frame later: a rule the copies count themselves (the
    pie's seconds) is then set to the host's count after the line."""
    text = copy.text()
    end = re.search(h.MATCH_END, text, re.MULTILINE)
    if not end:
        return None, None, text
    after = text[end.end():]
    following = re.search(NEXT_MATCH, after, re.MULTILINE)
    until = after[:following.start()] if following else after
    wins = {row[0]: float(row[2]) for row in h.score_rows(end.group(0))}
    for player, value, change in re.findall(WINS, until, re.MULTILINE):
        if player in wins:
            wins[player] = float(value)
    teams = [int(t) for t in re.search(r" teams (\d+) (\d+) ", end.group(0)).groups()]
    for team, value, change in re.findall(TEAM_SCORE, until, re.MULTILINE):
        teams[TEAM_NAMES.index(team)] = int(value)
    return wins, tuple(teams), text[:end.end()] + until


def check_awards(step, everyone, ends, wins, points, seconds=30):
    """Every copy's score rows and team scores are exactly the expected
    awards (players missing from `wins` have none) once the host's final
    scores have reached it (settled), the kills and deaths on the rows are
    the kills the host logged (a kill of oneself is a death but no kill),
    and the win and team score changes each copy logged add up to them."""
    kills, deaths = {}, {}
    for killer, victim, weapon in h.lines(everyone[0], h.KILL):
        deaths[victim] = deaths.get(victim, 0) + 1
        if killer != victim:
            kills[killer] = kills.get(killer, 0) + 1
    for copy, end in zip(everyone, ends):
        counted = {row[0]: (float(row[1]), float(row[3])) for row in h.score_rows(end)}
        made = {n: (float(kills.get(n, 0)), float(deaths.get(n, 0))) for n in counted}
        run.check(step, counted == made, "%s's score rows count the (kills, deaths) %r, the host's kills make %r: %s" %
                  (copy.name, counted, made, end))
        want = {n: float(wins.get(n, 0)) for n in counted}
        deadline = time.time() + seconds
        rows, teams, text = settled(copy)
        while (rows, teams) != (want, tuple(points)) and time.time() < deadline and copy.running():
            time.sleep(0.2)
            rows, teams, text = settled(copy)
        run.check(step, rows == want, "%s's score rows award the wins %r, the %s rule's awards are %r: %s" %
                  (copy.name, rows, mode, want, end))
        run.check(step, teams == tuple(points), "%s's team scores (green, red) are %r, the %s rule's awards are %r" %
                  (copy.name, teams, mode, tuple(points)))
        logged = {}
        for player, value, change in re.findall(WINS, text, re.MULTILINE):
            logged[player] = logged.get(player, 0) + float(change)
        run.check(step, all(logged.get(n, 0) == w for n, w in (rows or {}).items()),
                  "%s's logged win changes %r do not add up to its score rows %r" % (copy.name, logged, rows))
        for team, name in enumerate(TEAM_NAMES):
            total = sum(int(c) for t, v, c in re.findall(TEAM_SCORE, text, re.MULTILINE) if t == name)
            run.check(step, teams is not None and total == teams[team],
                      "%s's logged changes of the %s team's score add up to %d, not %r" %
                      (copy.name, name, total, teams and teams[team]))


def final_rows(step, everyone):
    """The match to its end: every copy's MATCH END line and the teams of
    the score rows (alike on every copy), None after a failure."""
    ends = h.match_ends(run, step, everyone)
    if not ends:
        return None, None
    rows = h.same_score_rows(run, step, ends, 3)
    return ends, {row[0]: row[4] for row in rows}


def tdm(friendly):
    """A green, B and C red: B's submachine gun and crossbow hit C, its team
    mate, until each kills C (friendly option off) or each has hit C three
    times without harm (on); then B kills A, across the teams."""
    everyone = start(h.ICEBOX, saves_b=RED, saves_c=RED, friendly=int(friendly), **STAGED)
    if not everyone:
        return
    host, b, c = everyone
    room = int(h.lines(host, r"^map room (\d+) loaded")[0])
    half = h.ROOM_SIZE[room][0] / 2
    step = "teams by the players' choice"
    for copy, red in ((host, False), (b, True), (c, True)):
        for x in (int(x) for x in h.lines(copy, r"^player \d+ respawned at (\d+) \d+$")):
            run.check(step, x >= half if red else x <= half,
                      "%s's player (%s) respawned at x %d, outside its team's half" %
                      (copy.name, "red" if red else "green", x))
    if not h.arm_and_check(run, "arming", host, b):
        return
    stage = h.Stage(run, host, b, c)
    h.to_wall(host, h.KEY_RIGHT)
    stage.place()
    host.played_all(120)
    for weapon, burst in ((h.SUBMACHINE, 10), (h.CROSSBOW, 1)):
        name = h.WEAPON_NAMES[weapon]
        if friendly:
            run.check(name, stage.hit_with(weapon, lambda w=weapon: len(stage.host_hits(w)) >= 3, 30, burst),
                      "B's %s did not hit C, its team mate, three times" % name)
        else:
            run.check(name, stage.hit_with(weapon, lambda w=weapon: stage.kills(w), 40, burst),
                      "B's %s did not kill C, its team mate" % name)
    check_health(host, stage.victim)
    if run.failures:
        return
    check_team_hits(stage, everyone, friendly)
    # C out of the line of fire, at the right wall; B kills A at the left.
    h.to_wall(c, h.KEY_RIGHT)
    c.played_all(120)
    kill = h.kill_across(run, "B (red) kills A (green)", room, b, host, everyone)
    if kill:
        run.check("B (red) kills A (green)", kill[1] == h.own_number(host),
                  "B's shots killed player %s, not A's" % kill[1])
        h.death_scene(run, "the death scene", kill[2], kill[1], everyone)
        run.check("B (red) kills A (green)", all(x.wait_for(r"^score of the red team now \d+ \+1$", 30)
                                                 for x in everyone),
                  "B's kill of a green player is not a point for the red team on every copy")
    check_health(host, h.own_number(host))
    step = "the match to its end"
    ends = h.match_ends(run, step, everyone)
    if not ends:
        return
    rows = h.same_score_rows(run, step, ends, 3)
    teams = {row[0]: row[4] for row in rows}
    numbers = {copy.name: h.own_number(copy) for copy in everyone}
    run.check(step, teams.get(numbers["B"]) == "1" and teams.get(numbers["C"]) == "1" and
              teams.get(numbers["A"]) == "0", "the score rows do not put B and C on red, A on green: %r" % rows)
    within = [(k, v) for k, v, w in h.lines(host, h.KILL) if k != v and teams[k] == teams[v]]
    run.check(step, bool(within) != friendly, "the host logged the kills within a team %r with the friendly "
                                              "option %s" % (within, "on" if friendly else "off"))
    wins, points = {}, [0, 0]
    for killer, victim, weapon in h.lines(host, h.KILL):
        if killer != victim:
            rule = "kill across the teams" if teams[killer] != teams[victim] else "kill within a team"
            award(rule, killer, wins, points, teams)
    check_awards(step, everyone, ends, wins, points)


def check_health(host, victim):
    """The host's copy of the victim has the health each hit on it starts
    from: full at first and after each respawn."""
    faults = h.health_faults(host, victim)
    run.check("the health on the host", not faults,
              "hits on player %s that do not start from the health the host's copy had:\n%s" %
              (victim, "\n".join(faults)))


def check_team_hits(stage, everyone, friendly):
    """Every copy's hits of B on C, its team mate: with the friendly option
    each leaves C's health as it was, without it each takes what DAMAGE
    (harness.py) gives; every copy shows the hits the host decided."""
    want = [(w, z, a) for s, w, z, b, a in stage.host_hits()]
    for copy in everyone:
        step = "B's hits on C on %s" % copy.name
        # The clients' lines of the host's last hits may still be on the way.
        deadline = time.time() + 30
        while True:
            got = [x for x in h.hits_on(copy, stage.victim) if x[0] == stage.shooter]
            if len(got) >= len(want) or time.time() > deadline:
                break
            time.sleep(0.5)
        if friendly:
            wrong = [x[1:] for x in got if not x[3] == x[4] == h.FULL_HEALTH]
            what = "hurt C under the friendly option"
        else:
            wrong = [x[1:] for x in got if x[4] != h.expected_after(x[1], x[2], x[3])]
            what = "do not take what the weapon does"
        run.check(step, not wrong, "%s shows hits of B's that %s, as (weapon, zone, before, after): %r" %
                  (copy.name, what, wrong[:4]))
        shown = [(w, z, a) for s, w, z, b, a in got]
        run.check(step, shown == want, "%s shows other hits than the host decided:\n%r\n%r" % (copy.name, shown, want))


def trees():
    everyone = start(h.EGYPT, saves_c=RED, **STAGED)
    if not everyone:
        return
    host, b, c = everyone
    room = int(h.lines(host, r"^map room (\d+) loaded")[0])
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
    if run.failures:
        return
    # The return: A arms every player and B takes the red tree again on its
    # way to the right wall, where it stays; A waits at the left wall. C,
    # red, comes to the right wall too (taking the green tree on its way
    # when it passes it at home), steps back 25 frames and shoots B, who
    # drops the red tree at the wall, away from home; C walks back into it
    # and returns it.
    step = "C returns the red tree"
    if not h.arm_and_check(run, "arming", host, c):
        return
    h.to_wall(b, h.KEY_RIGHT)
    if not run.check(step, host.wait_count(r"^tree of the red team taken by player %s$" % who, 2, 120),
                     "B did not take the red tree again on its way to the right wall"):
        return
    b.played_all(120)
    h.to_wall(host, h.KEY_LEFT)
    host.played_all(120)
    kill = h.kill_across(run, step, room, c, b, everyone, side="right")
    if not kill:
        return
    if not run.check(step, kill[1] == who, "C's shots killed player %s, not B, who carries the red tree" % kill[1]):
        return
    h.to_wall(c, h.KEY_RIGHT)
    returner = h.own_number(c)
    run.check(step, host.wait_for(r"^tree of the red team returned by player %s$" % returner, 90),
              "C did not return the red tree B dropped")
    tree_events = r"^tree of the \w+ team (taken|returned|captured) by player \d+$"
    same_events(tree_events, everyone, len(h.lines(host, tree_events)), 60, "tree events")
    step = "the match to its end"
    ends, teams = final_rows(step, everyone)
    if not ends:
        return
    wins, points = {}, [0, 0]
    for tree, what, player in h.lines(host, r"^tree of the (\w+) team (returned|captured) by player (\d+)$"):
        award("capture" if what == "captured" else "return", player, wins, points, teams)
    check_awards(step, everyone, ends, wins, points)


def turkey():
    everyone = start(h.ICEBOX, **STAGED)
    if not everyone:
        return
    holder_killed(everyone)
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


def holder_killed(everyone):
    """B shoots C while C holds the turkey: A arms every player and waits at
    the right wall, C stands at the left wall and B 400 pixels right of it,
    and on each of C's turns (20 seconds) B fires bursts of the submachine
    gun at C until C dies. The win of the kill is B's on every copy, and the
    dead holder's turn ends with none of his own."""
    host, b, c = everyone
    step = "B kills the holder C"
    if not h.arm_and_check(run, "arming", host, b):
        return
    stage = h.Stage(run, host, b, c)
    h.to_wall(host, h.KEY_RIGHT)
    stage.place()
    host.played_all(120)
    holder = r"^turkey holder is player (\d+)$"
    killed = r"^player %s killed player %s with weapon \d+$" % (stage.shooter, stage.victim)

    def turn_of(start):
        """The host's log of the turn that started at offset `start`, so far."""
        text = host.text()[start:]
        ended = re.search(holder, text, re.MULTILINE)
        return text[:ended.start()] if ended else text

    turn = None
    for attempt in range(10):
        # C's next turn (or the one running now).
        held = list(re.finditer(holder, host.text(), re.MULTILINE))
        if not held or held[-1].group(1) != stage.victim:
            if not host.wait_for(r"^turkey holder is player %s$" % stage.victim, 90, held[-1].end() if held else 0):
                break
            held = list(re.finditer(holder, host.text(), re.MULTILINE))
        start = held[-1].end()
        # Until C died or its turn is over.
        made, bursts = stage.shots_made(h.SUBMACHINE), stage.bursts
        stage.hit_with(h.SUBMACHINE, lambda: re.search("%s|%s" % (killed, holder), host.text()[start:], re.MULTILINE),
                       8, 45)
        if re.search(killed, turn_of(start), re.MULTILINE):
            turn = start
            break
        # Bursts the host made no shot of: B's gun is checked (and granted
        # again) before the next turn, so a lost grant reads as such rather
        # than as shots that never hit.
        if stage.bursts > bursts and stage.shots_made(h.SUBMACHINE) == made:
            print("B fired %d bursts in C's turn and the host made none of them: B is armed again"
                  % (stage.bursts - bursts))
            if not h.arm_and_check(run, "re-arming B after bursts the host never made", host, b):
                return
            stage.place()
    if not run.check(step, turn is not None,
                     "B's shots never killed C while C held the turkey (the host made %d of B's shots in %d bursts)"
                     % (stage.shots_made(h.SUBMACHINE), stage.bursts)):
        return
    # Between C's turn and the next holder the host awards one win: B's.
    text = host.text()
    after = re.search(holder, text[turn:], re.MULTILINE)
    during = text[turn:turn + after.start()] if after else text[turn:]
    won = re.findall(WINS, during, re.MULTILINE)
    if not run.check(step, len(won) == 1 and won[0][0] == stage.shooter and won[0][2] == "+1",
                     "the host's wins during C's fatal turn are %r, not one of B's" % won):
        return
    line = r"^wins of player %s now %s \+1$" % (stage.shooter, won[0][1])
    missing = [x.name for x in everyone if not x.wait_for(line, 30)]
    run.check(step, not missing, "B's win for killing the holder is not on %s" % ", ".join(missing))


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
    everyone = start(h.BEACH, saves_b=RED, **STAGED)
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
    if run.failures:
        return
    own_goal(everyone, room)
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


def own_goal(everyone, room):
    """C, green, pushes the ball into the green castle after the kick-off,
    the way B did (A and B wait at the right wall): a goal for red by C,
    which is a point for red and no win of C's, on every copy."""
    host, b, c = everyone
    step = "C's own goal"
    # C's weapons again (a blast may have reset them), before the ball is
    # followed from where it lies after the kick-off.
    if not h.arm_and_check(run, "arming C", host, c):
        return
    kick = host.wait_for(r"^kick-off$", 10)
    for copy in (host, b):
        h.to_wall(copy, h.KEY_RIGHT)
    who = h.own_number(c)
    scored = h.push_ball_to_goal(host, c, room, start=kick.start())
    if not run.check(step, scored, "C's rockets did not push the ball into a goal after the kick-off"):
        return
    run.check(step, scored.group(1) == "red" and scored.group(2) == who,
              "C's push into its own castle is not a goal for red by C: %r" % scored.group(0))
    goals = same_events(h.GOAL, everyone, 2, 30, "goals")
    if goals:
        run.check(step, goals[1] == scored.group(0), "the copies' second goal is not C's: %r" % goals)
    run.check(step, all(x.wait_for(r"^score of the red team now 2 \+1$", 30) for x in everyone),
              "C's own goal is not a second point of the red team on every copy")
    run.check(step, not any(h.lines(x, r"^wins of player %s now" % who) for x in everyone),
              "C's own goal is a win of C's on a copy")


MODES = {"tdm": lambda: tdm(False), "tdm_friendly": lambda: tdm(True), "trees": trees, "turkey": turkey,
         "bauble": bauble, "pie": pie, "ball": ball}
run.finish(MODES[mode], "%s: the rule events alike on every copy" % mode)
