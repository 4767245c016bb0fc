// The registry's scoring scripts that a kill calls, until the registry's own
// land: the kill credit (without the free-for-all commentary and round end)
// and the game-type scores, which no game type of this build keeps yet.
#include "game/utilities_registry/scripts.h"
#include "game/weapons/scripts.h"

namespace game {

// (computer number): one more kill for that player.
GAME_SCRIPT(Set_Kills_From_Comp_Name) {
  Update_Kills_From_Comp_Name({args[0]});
  return {};
}

// (killer, victim): the team points of a kill.
GAME_SCRIPT(Handle_Team_Scores_From_Death) {
  Call(bi::show_debug_message, "Handle_Team_Scores_From_Death: team scoring is not part of this build");
  return {};
}

// (killer, victim): the wins of a holder game type.
GAME_SCRIPT(Handle_Other_Game_Scores_From_Death) {
  Call(bi::show_debug_message, "Handle_Other_Game_Scores_From_Death: holder scoring is not part of this build");
  return {};
}

}  // namespace game
