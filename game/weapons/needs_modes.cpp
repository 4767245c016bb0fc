// The beach ball's hit test, which the hit tests call, until the game-mode
// props are written. No beach ball exists before then, so nothing is hit.
#include "game/weapons/scripts.h"

namespace game {

GAME_SCRIPT(Collision_Check_With_Beachball) {
  Call(bi::show_debug_message, "Collision_Check_With_Beachball: the beach ball is not part of this build");
  return {};
}

}  // namespace game

namespace game {

// The push of a blast on the beach ball, which the explosion manager calls:
// no beach ball exists before the game-mode props are written.
GAME_SCRIPT(Collision_Check_Explosion_With_Beachball) {
  Call(bi::show_debug_message, "Collision_Check_Explosion_With_Beachball: the beach ball is not part of this build");
  return {};
}

}  // namespace game
