// Scripts of the game utilities that the collision scripts call, until that
// subsystem's own folder has them.
#include "game/collision/scripts.h"

namespace game {

// The absolute value of the argument, kept in the caller's ret_res.
GAME_SCRIPT(Make_Positive) {
  Self(v::ret_res) = args[0];
  if (Self(v::ret_res).Real() < -MathEpsilon) Self(v::ret_res) = -Self(v::ret_res).Real();
  return Self(v::ret_res);
}

}  // namespace game
