// Debug lines of the moments a game rule acts: a kill, a hit, a respawn, a
// tree taken, returned or captured, a goal, a save, a kick-off, the ball
// pushed or come to rest, a holder chosen, the bauble going off, a win count
// or a team score changed. Every copy writes them where the rule acts on it
// (the host where it decides, a client where the host's message arrives),
// so a match can be followed, and checked, from each copy's output.
#pragma once

#include <string>

#include "game/common/game.h"
#include "game/common/game_types.h"
#include "game/common/numeric.h"

namespace game {

inline void RuleLog(const std::string& line) { Call(bi::show_debug_message, Value(line)); }

// The whole-number form of a value (positions, numbers, flags as 0 and 1);
// a value that is not a number is written as it stands.
inline std::string RuleNumber(const Value& value) {
  return Call(bi::string, value.IsNumber() ? Call(bi::round, value) : value).Text();
}

inline void KillLog(const Value& killer, const Value& victim, const Value& weapon) {
  RuleLog("player " + RuleNumber(killer) + " killed player " + RuleNumber(victim) + " with weapon " +
          RuleNumber(weapon));
}

// A change written with its sign: +1, -3, +0.
inline std::string RuleChange(const Value& before, const Value& after) {
  const Value change = after - before;
  std::string text = change >= 0 ? "+" : "";
  return text.append(RuleNumber(change));
}

// (victim, shooter, weapon, the struck zone or -1 for a blast's pass, the
// victim's health before and after the hit).
inline void HitLog(const Value& victim, const Value& shooter, const Value& weapon, const Value& zone,
                   const Value& before, const Value& after) {
  const std::string how = zone >= 0 ? "zone " + RuleNumber(zone) : std::string("blast");
  RuleLog("player " + RuleNumber(victim) + " hit by player " + RuleNumber(shooter) + " with weapon " +
          RuleNumber(weapon) + " " + how + " health " + RuleNumber(before) + " to " + RuleNumber(after));
}

inline void RespawnLog(const Value& player, const Value& x, const Value& y) {
  RuleLog("player " + RuleNumber(player) + " respawned at " + RuleNumber(x) + " " + RuleNumber(y));
}

// Teams as the logs name them.
inline const char* RuleTeam(const Value& team) { return IsSet(team) ? "red" : "green"; }

// (the game type, turkey or bauble, and the new holder's number).
inline void HolderLog(const Value& type, const Value& holder) {
  RuleLog(std::string(type == game_type::kTurkey ? "turkey" : "bauble") + " holder is player " + RuleNumber(holder));
}

// (the tree's team, what happened to it: taken, returned or captured, by whom).
inline void TreeLog(const Value& tree, const char* what, const Value& player) {
  RuleLog(std::string("tree of the ") + RuleTeam(tree) + " team " + what + " by player " + RuleNumber(player));
}

// (player, win count before and after).
inline void WinsLog(const Value& player, const Value& before, const Value& after) {
  RuleLog("wins of player " + RuleNumber(player) + " now " + RuleNumber(after) + " " + RuleChange(before, after));
}

// (team, score before and after).
inline void TeamScoreLog(const Value& team, const Value& before, const Value& after) {
  RuleLog(std::string("score of the ") + RuleTeam(team) + " team now " + RuleNumber(after) + " " +
          RuleChange(before, after));
}

inline void GoalLog(const Value& team, const Value& scorer) {
  RuleLog(std::string("goal for the ") + RuleTeam(team) + " team by player " + RuleNumber(scorer));
}

inline void SaveLog(const Value& player, const Value& team) {
  RuleLog("ball saved by player " + RuleNumber(player) + " for the " + RuleTeam(team) + " team");
}

// (where the ball lies: a state the host sends that finds it still where it
// had moved).
inline void BallRestLog(const Value& x, const Value& y) {
  RuleLog("ball at rest at " + RuleNumber(x) + " " + RuleNumber(y));
}

// (the weapon that pushed the ball and where the ball was).
inline void PushLog(const Value& weapon, const Value& x, const Value& y) {
  RuleLog("ball pushed with weapon " + RuleNumber(weapon) + " at " + RuleNumber(x) + " " + RuleNumber(y));
}

}  // namespace game
