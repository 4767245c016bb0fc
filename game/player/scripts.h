// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define PLAYER_SCRIPTS(SCRIPT) \
  /* of the combat subsystem, here until its folder has them */ \
  SCRIPT(Audio_Emitter_Create) \
  SCRIPT(Audio_Emitter_Update_Position) \
  SCRIPT(Audio_Emitter_Destroy) \
  SCRIPT(Sound_Play_Player_Sound) \
  SCRIPT(Add_Weapon_Or_Ammo) \
  SCRIPT(Fired_Set) \
  SCRIPT(Ammo_Create) \
  SCRIPT(Ammo_Collision_Box) \
  SCRIPT(Mine_Count) \
  SCRIPT(Mine_Create) \
  SCRIPT(Draw_Semi_Circle_Sprite)
#define PLAYER_EVENTS(EVENT) \
  EVENT(obj_player_Create_0) \
  EVENT(obj_player_Step_0) \
  EVENT(obj_player_Destroy_0) \
  EVENT(obj_player_Draw_0) \
  EVENT(obj_player_fake_Create_0) \
  EVENT(obj_player_fake_Draw_0) \
  EVENT(obj_player_control_Create_0) \
  EVENT(obj_player_control_Step_0) \
  EVENT(obj_view_follower_Create_0) \
  EVENT(obj_view_follower_Step_0) \
  EVENT(obj_crosshair_Create_0) \
  EVENT(obj_crosshair_Step_0) \
  EVENT(obj_crosshair_Draw_0)

namespace game {
PLAYER_SCRIPTS(GAME_DECLARE_SCRIPT)
PLAYER_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
