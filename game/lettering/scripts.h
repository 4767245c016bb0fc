// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define LETTERING_SCRIPTS(SCRIPT) SCRIPT(Draw_Alphabet_Snow)
#define LETTERING_EVENTS(EVENT)

namespace game {
LETTERING_SCRIPTS(GAME_DECLARE_SCRIPT)
LETTERING_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
