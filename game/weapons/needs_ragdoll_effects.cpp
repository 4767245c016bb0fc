// The impact effects the hit tests start, until the visual effects are
// written: until then an impact shows no sparks or crumbs.
#include "game/weapons/scripts.h"

namespace game {

GAME_SCRIPT(Nebula_Collision_Create) {
  Call(bi::show_debug_message, "Nebula_Collision_Create: the impact effects are not part of this build");
  return {};
}

GAME_SCRIPT(Snowball_Collision_Create) {
  Call(bi::show_debug_message, "Snowball_Collision_Create: the impact effects are not part of this build");
  return {};
}

}  // namespace game
