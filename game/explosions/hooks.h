// What the explosions run of the folders above them: the beach ball's push
// (game/modes), installed at the game's start-up (StartGame in
// game/descriptor.cpp).
#pragma once

#include "game/common/hook.h"

namespace game::explosions {

// (x, y, angle from the blast to the ball, weapon, shooter): the blast's push
// of the beach ball, on the host.
inline ScriptHook push_ball{"the beach ball's push by an explosion"};

}  // namespace game::explosions
