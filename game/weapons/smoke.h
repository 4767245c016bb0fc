// The smoke managers: obj_smoke's rising puffs and obj_smoke_trail's fading
// trail, each puff a row of the manager's lists.
#pragma once

#include "game/common/game.h"

namespace game {

// Appends a puff at (x, y) to the running obj_smoke: a slow random drift
// sideways, a random rise and one of the three smoke sprites.
void AddRisingPuff(const Value& x, const Value& y);
// Appends a trail puff at (x, y) to the running obj_smoke_trail.
void AddTrailPuff(const Value& x, const Value& y);

}  // namespace game
