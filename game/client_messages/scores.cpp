// The host's statistics copied into this client's registry: one player's
// full row, score, wins and team, and the two team scores.

#include "game/client_messages/client.h"
#include "game/hud/scripts.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game::client {

// Copies the host's figures into the registry through setters keyed by the computer value in each
// message, so the handlers hold no row index themselves. The score, wins and team score handlers
// also leave what they received in variables of the calling instance; the full row and the team
// change go to the registry alone.
void PlayerStatistics(const Incoming&, const net::from_host::ClientListRow& m) {
  const Value& computer = m.computer;
  Set_Score_From_Client_Name({computer, m.score});
  Set_Time_In_Game_From_Comp_Name({computer, m.timeInGame});
  Set_Real_Kills_From_Comp_Name({computer, m.kills});
  Set_Wins_From_Comp_Name({computer, m.wins});
  Set_Real_Deaths_From_Comp_Name({computer, m.deaths});
  Set_Team_From_Comp_Name({computer, m.team});
}

void PlayerScore(const Incoming&, const net::from_host::PlayerScore& m) {
  Self(v::plid) = m.computer;
  Self(v::plscr) = m.score;
  Set_Score_From_Client_Name({m.computer, m.score});
}

void PlayerWins(const Incoming&, const net::from_host::PlayerWins& m) {
  Self(v::plid) = m.computer;
  Self(v::plwins) = m.wins;
  Set_Wins_From_Comp_Name({m.computer, m.wins});
}

void PlayerTeam(const Incoming&, const net::from_host::PlayerTeam& m) {
  Set_Team_From_Comp_Name({m.computer, m.team});
  // The message carries no player name, so the registry supplies it from the computer value.
  Add_Info_Text_Team({Get_Client_Player_Name_From_Name({m.computer}), m.team, m.computer});
}

void TeamScores(const Incoming&, const net::from_host::TeamScores& m) {
  Self(v::tm_grn) = m.green;
  Self(v::tm_red) = m.red;
  // Team 0 is green and team 1 red: green 5, red 3 stores 5 under 0 and 3 under 1.
  Set_Team_Score_From_Team({0, m.green});
  Set_Team_Score_From_Team({1, m.red});
}

}  // namespace game::client
