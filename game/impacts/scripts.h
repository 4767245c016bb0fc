// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define IMPACTS_SCRIPTS(SCRIPT)     \
  SCRIPT(Snowball_Collision_Create) \
  SCRIPT(Snowball_Collision_Delete) \
  SCRIPT(Nebula_Collision_Create)   \
  SCRIPT(Nebula_Collision_Delete)
#define IMPACTS_EVENTS(EVENT)              \
  EVENT(obj_snowball_collision_Create_0)   \
  EVENT(obj_snowball_collision_Destroy_0)  \
  EVENT(obj_snowball_collision_Draw_0)     \
  EVENT(obj_nebula_collision_Create_0)     \
  EVENT(obj_nebula_collision_Destroy_0)    \
  EVENT(obj_nebula_collision_Draw_0)       \
  EVENT(obj_nebula_collision_new_Create_0) \
  EVENT(obj_nebula_collision_new_Step_0)

namespace game {
IMPACTS_SCRIPTS(GAME_DECLARE_SCRIPT)
IMPACTS_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
