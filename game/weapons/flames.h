// The electric flame manager obj_electro_flames.
#pragma once

#include "game/common/game.h"

namespace game {

// Appends a flame at (x, y) to the running manager: a slight random drift,
// its own small gravity, a random first frame and full alpha.
void AddFlame(const Value& x, const Value& y);

}  // namespace game
