// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define FRONT_END_SCRIPTS(SCRIPT)
#define FRONT_END_EVENTS(EVENT)        \
  EVENT(obj_demo_Step_0)               \
  EVENT(obj_first_Create_0)            \
  EVENT(obj_first_Step_0)              \
  EVENT(obj_first_Destroy_0)           \
  EVENT(obj_init_Create_0)             \
  EVENT(obj_rating_Create_0)           \
  EVENT(obj_rating_Draw_0)             \
  EVENT(obj_rating_Destroy_0)          \
  EVENT(obj_start_seq_Create_0)        \
  EVENT(obj_start_seq_Step_0)          \
  EVENT(obj_start_seq_Draw_0)          \
  EVENT(obj_start_seq_Destroy_0)       \
  EVENT(obj_quotes_Create_0)           \
  EVENT(obj_quotes_Draw_0)             \
  EVENT(obj_quotes_Destroy_0)          \
  EVENT(obj_main_menu_Create_0)        \
  EVENT(obj_main_menu_Draw_0)          \
  EVENT(obj_main_menu_Destroy_0)       \
  EVENT(obj_main_menu_Other_3)         \
  EVENT(obj_main_menu_input_Create_0)  \
  EVENT(obj_main_menu_input_Draw_0)    \
  EVENT(obj_main_menu_input_Destroy_0) \
  EVENT(obj_check_updates_Create_0)    \
  EVENT(obj_check_updates_Draw_0)      \
  EVENT(obj_check_updates_Other_62)    \
  EVENT(obj_check_updates_Destroy_0)   \
  EVENT(obj_mouse_effects_Create_0)    \
  EVENT(obj_mouse_effects_Step_0)

namespace game {
FRONT_END_SCRIPTS(GAME_DECLARE_SCRIPT)
FRONT_END_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
