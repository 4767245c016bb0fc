// The host's making of a player's waiting shot, run while the per-step player
// state packet is written.
#pragma once

#include "game/common/game.h"

namespace game {

// Self is an obj_player whose `do_fire` is set and whose `ammo_id`, `fx`,
// `fy`, `pface`, `fangle`, `fang1`, `fang2` were prepared for this step.
// Writes the shot part into `buffer` right after the player's record, makes
// the shot (a projectile row, or the weapon's hit-scan shot instance) and
// clears the waiting shot. `host_computer` is the host's own computer
// number: only the host's own player recoils and spends a round here.
void MakeWaitingShot(const Value& buffer, const Value& host_computer);

}  // namespace game
