// Kills, deaths, wins and scores of the registry's rows and the two team
// scores: each read and written through the row of a computer number or the
// team. The rules that score them are the match's (game/match/scores.cpp).
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/player_registry/registry.h"
#include "game/player_registry/scripts.h"

namespace game {

using registry::RowOf;

namespace {

// Writes the entry at row `p`; a changed win count is logged.
void WriteRow(g::Global list, const Value& p, const Value& computer, const Value& value) {
  const Value before = ListGet(Global(list), p);
  ListSet(Global(list), p, value);
  if (list == g::cl_wins && before != value) WinsLog(computer, before, value);
}

// Adds one to the entry at a computer number's row; the row position, -1
// when the number is not listed.
Value CountUp(g::Global list, const Value& computer) {
  Value p = RowOf(computer);
  if (p > -1) WriteRow(list, p, computer, ListGet(Global(list), p) + 1);
  return p;
}

void SetAt(g::Global list, const Value& computer, const Value& value) {
  Value p = RowOf(computer);
  if (p > -1) WriteRow(list, p, computer, value);
}

// A team's score; a change is logged.
void SetTeamScore(const Value& team, const Value& score) {
  const Value before = ListGet(Global(g::team_scores), team);
  ListSet(Global(g::team_scores), team, score);
  if (before != score) TeamScoreLog(team, before, score);
}

Value ReadOrMissing(g::Global list, const Value& computer) {
  Value p = RowOf(computer);
  return p > -1 ? ListGet(Global(list), p) : p;
}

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

GAME_SCRIPT(Set_Wins_From_Client_Name) {
  SetAt(g::cl_wins, args[0], args[1]);
  return {};
}

GAME_SCRIPT(Update_Wins_From_Comp_Name) { return CountUp(g::cl_wins, args[0]); }

GAME_SCRIPT(Get_Score_From_Comp_Name) { return ListGet(Global(g::cl_score), RowOf(args[0])); }

GAME_SCRIPT(Set_Score_From_Client_Name) {
  SetAt(g::cl_score, args[0], args[1]);
  return {};
}

GAME_SCRIPT(Update_Score_From_Client_Name) {
  Value p = RowOf(args[0]);
  if (p > -1) ListSet(Global(g::cl_score), p, ListGet(Global(g::cl_score), p) + args[1]);
  return {};
}

GAME_SCRIPT(Get_Team_Score_From_Team) { return ListGet(Global(g::team_scores), args[0]); }

GAME_SCRIPT(Set_Team_Score_From_Team) {
  SetTeamScore(args[0], args[1]);
  return {};
}

GAME_SCRIPT(Reset_Team_Scores) {
  SetTeamScore(0, 0);
  SetTeamScore(1, 0);
  return {};
}

GAME_SCRIPT(Get_Which_Team_Leads) {
  Self(v::hhh_scr1) = ListGet(Global(g::team_scores), 0);
  Self(v::hhh_scr2) = ListGet(Global(g::team_scores), 1);
  Value first = Self(v::hhh_scr1), second = Self(v::hhh_scr2);
  if (first > second) return 0;
  if (first < second) return 1;
  return 2;
}
}  // namespace game
