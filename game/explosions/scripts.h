// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define EXPLOSIONS_SCRIPTS(SCRIPT) \
  SCRIPT(Explosion_Create)         \
  SCRIPT(Explosion_Delete)         \
  SCRIPT(Send_Explosion_Collision_To_All_Clients)
#define EXPLOSIONS_EVENTS(EVENT)  \
  EVENT(obj_explosion_Create_0)   \
  EVENT(obj_explosion_Destroy_0)  \
  EVENT(obj_explosion_Draw_0)     \
  EVENT(obj_explosion2_Create_0)  \
  EVENT(obj_explosion2_Destroy_0) \
  EVENT(obj_explosion2_Draw_0)    \
  EVENT(obj_explosion2_Step_0)

namespace game {
EXPLOSIONS_SCRIPTS(GAME_DECLARE_SCRIPT)
EXPLOSIONS_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
