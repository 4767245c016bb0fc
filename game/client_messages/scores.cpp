// The host's statistics copied into this client's registry: one player's
// full row, score, wins and team, and the two team scores.

#include "game/client_messages/client.h"
#include "game/hud/scripts.h"
#include "game/net_core/scripts.h"
#include "game/utilities_registry/scripts.h"

namespace game::client {

void PlayerStatistics(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  const Value& computer = f[0];
  Set_Score_From_Client_Name({computer, f[1]});
  Set_Time_In_Game_From_Comp_Name({computer, f[2]});
  Set_Real_Kills_From_Comp_Name({computer, f[3]});
  Set_Wins_From_Comp_Name({computer, f[4]});
  Set_Real_Deaths_From_Comp_Name({computer, f[5]});
  Set_Team_From_Comp_Name({computer, f[6]});
}

void PlayerScore(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Self(v::plid) = f[0];
  Self(v::plscr) = f[1];
  Set_Score_From_Client_Name({f[0], f[1]});
}

void PlayerWins(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Self(v::plid) = f[0];
  Self(v::plwins) = f[1];
  Set_Wins_From_Comp_Name({f[0], f[1]});
}

void PlayerTeam(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Set_Team_From_Comp_Name({f[0], f[1]});
  Add_Info_Text_Team({Get_Client_Player_Name_From_Name({f[0]}), f[1], f[0]});
}

void TeamScores(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Self(v::tm_grn) = f[0];
  Self(v::tm_red) = f[1];
  Set_Team_Score_From_Team({0, f[0]});
  Set_Team_Score_From_Team({1, f[1]});
}

}  // namespace game::client
