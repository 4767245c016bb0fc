// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define SCENERY_SCRIPTS(SCRIPT)
#define SCENERY_EVENTS(EVENT)     \
  EVENT(obj_ice_Create_0)         \
  EVENT(obj_ice_Step_0)           \
  EVENT(obj_ice_Draw_0)           \
  EVENT(obj_moors_Create_0)       \
  EVENT(obj_moors_Draw_0)         \
  EVENT(obj_moors_Destroy_0)      \
  EVENT(obj_statue_Create_0)      \
  EVENT(obj_statue_Draw_0)        \
  EVENT(obj_torch_Create_0)       \
  EVENT(obj_torch_list_Create_0)  \
  EVENT(obj_torch_list_Step_0)    \
  EVENT(obj_torch_list_Draw_0)    \
  EVENT(obj_torch_list_Destroy_0) \
  EVENT(obj_signpost_Create_0)    \
  EVENT(obj_signpost_Other_62)    \
  EVENT(obj_signpost_Draw_0)

namespace game {
SCENERY_SCRIPTS(GAME_DECLARE_SCRIPT)
SCENERY_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
