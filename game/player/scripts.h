// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define PLAYER_SCRIPTS(SCRIPT)
#define PLAYER_EVENTS(EVENT)         \
  EVENT(obj_player_Create_0)         \
  EVENT(obj_player_Step_0)           \
  EVENT(obj_player_Destroy_0)        \
  EVENT(obj_player_Draw_0)           \
  EVENT(obj_player_fake_Create_0)    \
  EVENT(obj_player_fake_Draw_0)      \
  EVENT(obj_player_control_Create_0) \
  EVENT(obj_player_control_Step_0)   \
  EVENT(obj_view_follower_Create_0)  \
  EVENT(obj_view_follower_Step_0)    \
  EVENT(obj_crosshair_Create_0)      \
  EVENT(obj_crosshair_Step_0)        \
  EVENT(obj_crosshair_Draw_0)

namespace game {
PLAYER_SCRIPTS(GAME_DECLARE_SCRIPT)
PLAYER_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
