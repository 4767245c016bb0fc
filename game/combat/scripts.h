// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define COMBAT_SCRIPTS(SCRIPT)             \
  SCRIPT(Audio_Emitter_Create)             \
  SCRIPT(Audio_Emitter_Create2)            \
  SCRIPT(Audio_Emitter_Create3)            \
  SCRIPT(Audio_Emitter_Play)               \
  SCRIPT(Audio_Emitter_Play2)              \
  SCRIPT(Audio_Emitter_Play3)              \
  SCRIPT(Audio_Emitter_Update_Position)    \
  SCRIPT(Audio_Emitter_Update_Position2)   \
  SCRIPT(Audio_Emitter_Destroy)            \
  SCRIPT(Audio_Emitter_Destroy2)           \
  SCRIPT(Audio_Emitter_Destroy3)           \
  SCRIPT(Audio_Emitter_Play_Instance)      \
  SCRIPT(Audio_Emitter_Gain_All_Players)   \
  SCRIPT(Audio_Add_Comment)                \
  SCRIPT(Sound_Play_Player_Sound)          \
  SCRIPT(Choose_Hit_Sound)                 \
  SCRIPT(Ammo_Decide_Impact_Sound)         \
  SCRIPT(Fired_Set)                        \
  SCRIPT(Hit_By_Electric)                  \
  SCRIPT(Add_Weapon_Or_Ammo)               \
  SCRIPT(Add_Weapon_Or_Ammo_Forced_Amount) \
  SCRIPT(Ammo_Wipe)                        \
  SCRIPT(Object_Setup)                     \
  SCRIPT(Object_Move)                      \
  SCRIPT(Object_Angle_Update)              \
  SCRIPT(Sendify_Angle)                    \
  SCRIPT(Normalise_Angle)                  \
  SCRIPT(In_Square)                        \
  SCRIPT(Draw_Semi_Circle)                 \
  SCRIPT(Draw_Semi_Circle_Sprite)          \
  SCRIPT(Draw_Lightning)                   \
  /* the host's per-frame event queues */  \
  SCRIPT(Fired_And_Collision_Add)          \
  SCRIPT(Collision_Blood_Add)              \
  SCRIPT(Destroy_Ammo_Add)                 \
  SCRIPT(Collision_Explosion_Add)
// Kept apart from the scripts because an event expands differently: with GAME_DECLARE_EVENT,
// obj_destroy_ammo_Create_0 becomes one void function taking self and other, with no arguments or
// result. A new entry needs a backslash on the line before it, and a note between entries must be
// a block comment, since a // comment would swallow the joined lines after it.
#define COMBAT_EVENTS(EVENT)              \
  EVENT(obj_fired_and_collision_Create_0) \
  EVENT(obj_collision_blood_Create_0)     \
  EVENT(obj_destroy_ammo_Create_0)        \
  EVENT(obj_collision_explosion_Create_0)

namespace game {
// Each script gets two declarations: In_Square(Args), which C++ code calls directly, and
// ksc_Script_In_Square, which sets self and other before running it. Events get only the
// ksc_Object_ function, as GAME_EVENT keeps the body static. The expansion must stay inside
// namespace game to match the definitions. A listed name that is never defined still compiles here
// and fails at link time once something uses it.
COMBAT_SCRIPTS(GAME_DECLARE_SCRIPT)
COMBAT_EVENTS(GAME_DECLARE_EVENT)

}  // namespace game
