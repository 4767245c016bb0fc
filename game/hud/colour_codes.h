// The HUD's line stores: scrolling their rows and the sound of an added
// line. The colour codes their lines hold are split by
// game/player_registry/colour_codes.h.
#pragma once

#include <vector>

#include "game/common/game.h"
#include "game/player_registry/colour_codes.h"

namespace game::hud {

// Scrolls a full row store up by one: row k takes the pieces of row k + 1,
// the oldest row's pieces are lost and the last row is left empty. `rows`
// are the store's row list ids, oldest first.
void ScrollRowsUp(const std::vector<Value>& rows);

// Plays the sound of an added line once on the interface emitter.
void PlayTextAddSound();

}  // namespace game::hud
