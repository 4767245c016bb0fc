// Kills, deaths, wins and scores of the registry's rows, the two team scores
// and the rules read from them.
#include "assets/resource_ids.h"
#include "game/utilities_registry/registry.h"
#include "game/utilities_registry/scripts.h"

namespace game {

namespace obj = velmorant::res::object;
using registry::RowOf;

namespace {

constexpr int kTeamDeathMatch = 2;
constexpr int kTreeGame = 3;
constexpr int kTurkeyGame = 4;
constexpr int kTeamGameThree = 7;

// Adds one to the entry at a computer number's row; the row position, -1
// when the number is not listed.
Value CountUp(g::Global list, const Value& computer) {
  Value p = RowOf(computer);
  if (p > -1) ListSet(Global(list), p, ListGet(Global(list), p) + 1);
  return p;
}

// Overwrites the entry at the computer number's row; a number that is not listed changes nothing.
void SetAt(g::Global list, const Value& computer, const Value& value) {
  Value p = RowOf(computer);
  if (p > -1) ListSet(Global(list), p, value);
}

// An unlisted number yields its row position, -1, in place of an entry.
Value ReadOrMissing(g::Global list, const Value& computer) {
  Value p = RowOf(computer);
  return p > -1 ? ListGet(Global(list), p) : p;
}

// Read from the level object, so the callers below first check that it exists.
Value GameType() { return Target(obj::obj_init_level, v::game_type); }

// Types 2, 3 and 7 count as team games; the turkey game, 4, does not.
bool IsTeamGame(int type) { return type == kTeamDeathMatch || type == kTreeGame || type == kTeamGameThree; }

}  // namespace

GAME_SCRIPT(Get_Kills_From_Comp_Name) { return ReadOrMissing(g::cl_kills, args[0]); }

GAME_SCRIPT(Update_Kills_From_Comp_Name) {
  CountUp(g::cl_kills, args[0]);
  return {};
}

GAME_SCRIPT(Set_Real_Kills_From_Comp_Name) {
  SetAt(g::cl_kills, args[0], args[1]);
  return {};
}

// Adds one death and takes no total; Set_Real_Deaths_From_Comp_Name is the one that overwrites the
// count.
GAME_SCRIPT(Set_Death_From_Comp_Name) {
  CountUp(g::cl_deaths, args[0]);
  return {};
}

GAME_SCRIPT(Set_Real_Deaths_From_Comp_Name) {
  SetAt(g::cl_deaths, args[0], args[1]);
  return {};
}

GAME_SCRIPT(Get_Wins_From_Comp_Name) { return ReadOrMissing(g::cl_wins, args[0]); }

GAME_SCRIPT(Set_Wins_From_Comp_Name) {
  SetAt(g::cl_wins, args[0], args[1]);
  return {};
}

// Does the same as Set_Wins_From_Comp_Name: the first argument is looked up as a computer number.
GAME_SCRIPT(Set_Wins_From_Client_Name) {
  SetAt(g::cl_wins, args[0], args[1]);
  return {};
}

// Returns the row position, or -1 when unlisted, not the new number of wins.
GAME_SCRIPT(Update_Wins_From_Comp_Name) { return CountUp(g::cl_wins, args[0]); }

GAME_SCRIPT(Get_Score_From_Comp_Name) { return ListGet(Global(g::cl_score), RowOf(args[0])); }

GAME_SCRIPT(Set_Score_From_Client_Name) {
  SetAt(g::cl_score, args[0], args[1]);
  return {};
}

// Adds the second argument to the score, so a negative amount lowers it; an unlisted number is
// ignored.
GAME_SCRIPT(Update_Score_From_Client_Name) {
  Value p = RowOf(args[0]);
  if (p > -1) ListSet(Global(g::cl_score), p, ListGet(Global(g::cl_score), p) + args[1]);
  return {};
}

// The team number is itself the position in the list, with no registry lookup.
GAME_SCRIPT(Get_Team_Score_From_Team) { return ListGet(Global(g::team_scores), args[0]); }

GAME_SCRIPT(Set_Team_Score_From_Team) {
  ListSet(Global(g::team_scores), args[0], args[1]);
  return {};
}

GAME_SCRIPT(Reset_Team_Scores) {
  ListSet(Global(g::team_scores), 0, 0);
  ListSet(Global(g::team_scores), 1, 0);
  return {};
}

// Returns the leading team, or 2 for a tie: scores of 3 and 5 give 1, 4 and 4 give 2. Both scores
// also stay in the calling instance's `hhh_scr1` and `hhh_scr2`.
GAME_SCRIPT(Get_Which_Team_Leads) {
  Self(v::hhh_scr1) = ListGet(Global(g::team_scores), 0);
  Self(v::hhh_scr2) = ListGet(Global(g::team_scores), 1);
  Value first = Self(v::hhh_scr1), second = Self(v::hhh_scr2);
  if (first > second) return 0;
  if (first < second) return 1;
  return 2;
}

// Gives the holder's `my_id`, or -1 when there is no level, another game type runs, `victim` is
// negative or its instance cannot be found.
GAME_SCRIPT(Get_Player_Comp_Holding_Turkey) {
  if (!InstanceExists(obj::obj_init_level) || GameType() != kTurkeyGame) return -1;
  Value victim = Target(obj::obj_game_type_handler, v::victim);
  CInstance* holder = victim > -1 ? InstanceOf(victim) : nullptr;
  return holder ? Of(holder, v::my_id).Get() : Value(-1);
}

GAME_SCRIPT(Get_Hit_Team_Friendly) {
  const Value &shooter = args[0], &hit = args[1];
  // The existence test comes first because the later reads need the level object. Hitting oneself
  // is never reported as friendly.
  if (!InstanceExists(obj::obj_init_level) || !Target(obj::obj_init_level, v::game_friendly) || shooter == hit) {
    return 0;
  }
  Value type = GameType();
  // The type is checked to be a number before it is converted.
  if (!type.IsNumber() || !IsTeamGame(type.Int())) return 0;
  Value shooterTeam = Get_Team_From_Comp_Name({shooter});
  Value hitTeam = Get_Team_From_Comp_Name({hit});
  // A team of -1 on either side counts as friendly: teams 0 and 1 give 0, while 0 and -1 give 1.
  return shooterTeam == hitTeam || shooterTeam == -1 || hitTeam == -1 ? 1 : 0;
}

}  // namespace game
