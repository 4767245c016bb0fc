// Helpers shared by the code that works on the projectile table of
// obj_global_ammo (run as that instance).
#pragma once

#include <functional>

#include "game/common/game.h"

namespace game {

// A projectile's hit box has four corners, each kept in a list of its own.
inline constexpr int32_t kHitBoxCorners = 4;

// Calls visit with every list of the running instance's table: the field
// lists, then the x and the y lists of the four corners.
void ForEachRowList(const std::function<void(const Value&)>& visit);

}  // namespace game
