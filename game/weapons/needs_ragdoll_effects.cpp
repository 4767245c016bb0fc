// The blood of a hit, which the hit code starts, until the ragdoll and
// effects folder is written: until then a hit shows no blood.
#include "game/weapons/scripts.h"

namespace game {

GAME_SCRIPT(Create_Blood_Spurt) {
  Call(bi::show_debug_message, "Create_Blood_Spurt: the blood effects are not part of this build");
  return {};
}

}  // namespace game
