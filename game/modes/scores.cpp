// Score broadcasts: team scores of Team Death Match (reliable 81), both team
// scores (80) and one player's win count (77).
#include "game/modes/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

// (scoring team)
GAME_SCRIPT(Send_Team_DM_Scores) {
  net::ReliableToAll(from_host::TeamDmScores{.green = Whole(Get_Team_Score_From_Team({0})),
                                             .red = Whole(Get_Team_Score_From_Team({1})),
                                             .scoringTeam = Flag(args[0])});
  return {};
}

GAME_SCRIPT(Send_Team_Scores) {
  net::PlainToAll(from_host::TeamScores{.green = Whole(Get_Team_Score_From_Team({0})),
                                        .red = Whole(Get_Team_Score_From_Team({1}))});
  return {};
}

// (computer number, win count)
GAME_SCRIPT(Send_Win_To_All_Clients) {
  net::PlainToAll(from_host::PlayerWins{.computer = Whole(args[0]), .wins = Whole(args[1])});
  return {};
}

}  // namespace game
