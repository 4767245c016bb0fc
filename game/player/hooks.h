// What the player object runs of the folders above it: the projectile its
// firing keys make (game/weapons), installed at the game's start-up
// (StartGame in game/descriptor.cpp).
#pragma once

#include "game/common/hook.h"

namespace game::player {

// (x, y, angle, facing, weapon, id, player, who fired, temporary id): a
// projectile of the weapon's row, made where the gun points.
inline ScriptHook make_projectile{"the projectile a shot makes"};

}  // namespace game::player
