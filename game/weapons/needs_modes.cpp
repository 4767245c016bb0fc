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

namespace game {

// The hit-scan shots' test of their line against the beach ball: no beach
// ball exists before the game-mode props are written, so nothing is crossed.
GAME_SCRIPT(Collision_Check_Line_Circle_With_Beachball_No_Adjust) { return 0; }

// The push of a hit-scan shot on the beach ball, which is only asked for
// after a crossing.
GAME_SCRIPT(Collision_Check_Line_Circle_With_Beachball_Force_Only) {
  Call(bi::show_debug_message,
       "Collision_Check_Line_Circle_With_Beachball_Force_Only: the beach ball is not part of this build");
  return {};
}

}  // namespace game
