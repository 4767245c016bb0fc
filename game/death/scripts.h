// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define DEATH_SCRIPTS(SCRIPT)           \
  SCRIPT(Player_Death)                  \
  SCRIPT(Player_Death_Skip_Death_Scene) \
  SCRIPT(Create_Parcel)                 \
  SCRIPT(Throw_Player)                  \
  SCRIPT(Death_ID_Generate)             \
  SCRIPT(Death_ID_Get_Current)          \
  SCRIPT(Respawn_Choose_Point)
#define DEATH_EVENTS(EVENT)          \
  EVENT(obj_player_death_Create_0)   \
  EVENT(obj_player_death_Step_0)     \
  EVENT(obj_player_death_Draw_0)     \
  EVENT(obj_skull_break_Create_0)    \
  EVENT(obj_skull_break_Draw_0)      \
  EVENT(obj_respawn_effect_Create_0) \
  EVENT(obj_respawn_effect_Step_0)

namespace game {
DEATH_SCRIPTS(GAME_DECLARE_SCRIPT)
DEATH_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
