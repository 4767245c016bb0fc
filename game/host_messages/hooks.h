// What the host's handlers run of the folders above them: the taunt it plays
// when it relays one (game/taunts), installed at the game's start-up
// (StartGame in game/descriptor.cpp).
#pragma once

#include "game/common/hook.h"

namespace game::host {

// (slot, computer number): plays a player's taunt of that slot.
inline ScriptHook play_taunt{"the taunt a player plays"};

}  // namespace game::host
