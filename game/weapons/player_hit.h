// What every weapon's hit on a player shares, on the calling instance's hit
// record (`_hit_type`, `_cpoint_x`, ... of the player test, `col_inst`,
// `col_id`, `who_fired`, `weapon`).
#pragma once

#include "game/common/game.h"

namespace game {

// Entry (row, column) of an array of `target` (an instance, or the first
// instance of an object).
Value ArrayAt(const Value& target, v::Instance array, int32_t row, int32_t column);

// The struck zone's centre (`center_x`, `center_y`) and rotation
// (`use_angle`), for the polar form of the hit point; a zone outside 0 to 3
// changes neither.
void ZoneCentre(const Value& victim);

// The counts, the feed lines and the death of a killed player. With
// `fresh_death_id` the death's id is drawn right before the death scene
// starts; else `death_id` already holds it.
void CreditKill(const Value& shooter, const Value& victim, bool fresh_death_id);

}  // namespace game
