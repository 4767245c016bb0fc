// Score broadcasts: team scores of Team Death Match (reliable 81), both team
// scores (80) and one player's win count (77).
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

// (scoring team)
GAME_SCRIPT(Send_Team_DM_Scores) {
  host::ReliableToAll(Msg::kTeamDmScores,
                      {{Get_Team_Score_From_Team({0}), kU16}, {Get_Team_Score_From_Team({1}), kU16}, {args[0], kBool}});
  return {};
}

GAME_SCRIPT(Send_Team_Scores) {
  host::PlainToAll(Msg::kTeamScores, {{Get_Team_Score_From_Team({0}), kU16}, {Get_Team_Score_From_Team({1}), kU16}});
  return {};
}

// (computer number, win count)
GAME_SCRIPT(Send_Win_To_All_Clients) {
  host::PlainToAll(Msg::kPlayerWins, {{args[0], kU16}, {args[1], kU16}});
  return {};
}

}  // namespace game
