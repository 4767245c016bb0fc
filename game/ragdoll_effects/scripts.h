// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define RAGDOLL_EFFECTS_SCRIPTS(SCRIPT)
#define RAGDOLL_EFFECTS_EVENTS(EVENT)

namespace game {
RAGDOLL_EFFECTS_SCRIPTS(GAME_DECLARE_SCRIPT)
RAGDOLL_EFFECTS_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
