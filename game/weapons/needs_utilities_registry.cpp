// The kill credit a projectile's hit gives, until the registry's own script
// (with the free-for-all commentary and round end) lands.
#include "game/utilities_registry/scripts.h"
#include "game/weapons/scripts.h"

namespace game {

// (computer number): one more kill for that player.
GAME_SCRIPT(Set_Kills_From_Comp_Name) {
  Update_Kills_From_Comp_Name({args[0]});
  return {};
}

}  // namespace game
