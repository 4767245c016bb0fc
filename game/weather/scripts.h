// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define WEATHER_SCRIPTS(SCRIPT)
#define WEATHER_EVENTS(EVENT)  \
  EVENT(obj_weather_Create_0)  \
  EVENT(obj_weather_Step_0)    \
  EVENT(obj_weather_Draw_0)    \
  EVENT(obj_weather_Destroy_0) \
  EVENT(obj_kill_Create_0)     \
  EVENT(obj_kill_Step_0)       \
  EVENT(obj_rain_Create_0)     \
  EVENT(obj_rain_Step_0)       \
  EVENT(obj_rain_Draw_0)

namespace game {
WEATHER_SCRIPTS(GAME_DECLARE_SCRIPT)
WEATHER_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
