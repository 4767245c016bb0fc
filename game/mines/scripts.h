// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define MINES_SCRIPTS(SCRIPT)  \
  SCRIPT(Mine_Count)           \
  SCRIPT(Mine_Create)          \
  SCRIPT(Mine_Destroy)         \
  SCRIPT(Mines_Display_Adjust) \
  SCRIPT(Mine_Queue_Possible_Collision)
#define MINES_EVENTS(EVENT)  \
  EVENT(obj_mines_Create_0)  \
  EVENT(obj_mines_Destroy_0) \
  EVENT(obj_mines_Draw_0)

namespace game {
MINES_SCRIPTS(GAME_DECLARE_SCRIPT)
MINES_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
