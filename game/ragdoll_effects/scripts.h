// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define RAGDOLL_EFFECTS_SCRIPTS(SCRIPT) \
  SCRIPT(Mimic_Setup)                   \
  SCRIPT(Mimic_Character)               \
  SCRIPT(Create_Blood_Spurt)            \
  SCRIPT(Bones_Fly_Add)                 \
  SCRIPT(Death_ID_Get_Mimic_Instance)
// An entry's place in this list fixes its index in the whole table, so a handler inserted or moved
// here shifts the ones after it, in this folder and in the folders that follow. Counting from the
// folder's first event as 0, the four collision entries take 2 to 5 and obj_head_Create_0 takes 6.
// Collision entries end in the other object's name where the rest end in a number. Each line but
// the last needs its trailing backslash, or the list stops there.
#define RAGDOLL_EFFECTS_EVENTS(EVENT)                   \
  EVENT(obj_keep_tile_tabs_Create_0)                    \
  EVENT(obj_keep_tile_tabs_Step_0)                      \
  EVENT(obj_character_parent_Collision_obj_big_tile)    \
  EVENT(obj_character_parent_Collision_obj_angle_tile1) \
  EVENT(obj_character_parent_Collision_obj_angle_tile2) \
  EVENT(obj_character_parent_Collision_obj_small_tile)  \
  EVENT(obj_head_Create_0)                              \
  EVENT(obj_head_Step_0)                                \
  EVENT(obj_head_Draw_0)                                \
  EVENT(obj_body_Create_0)                              \
  EVENT(obj_body_Step_0)                                \
  EVENT(obj_body_Destroy_0)                             \
  EVENT(obj_body_Draw_0)                                \
  EVENT(obj_hat_Draw_0)                                 \
  EVENT(obj_arm1_Draw_0)                                \
  EVENT(obj_arm2_Draw_0)                                \
  EVENT(obj_legs1_Draw_0)                               \
  EVENT(obj_legs1b_Draw_0)                              \
  EVENT(obj_legs2_Draw_0)                               \
  EVENT(obj_legs3_Draw_0)                               \
  EVENT(obj_physics_mimic_Create_0)                     \
  EVENT(obj_physics_mimic_Draw_0)                       \
  EVENT(obj_physics_mimic_Destroy_0)                    \
  EVENT(obj_physics_mimic_bg_Create_0)                  \
  EVENT(obj_physics_mimic_bg_Draw_0)                    \
  EVENT(obj_blood_spurt_Create_0)                       \
  EVENT(obj_blood_spurt_Draw_0)                         \
  EVENT(obj_bones_fly_Create_0)                         \
  EVENT(obj_bones_fly_Destroy_0)                        \
  EVENT(obj_bones_fly_Draw_0)                           \
  EVENT(obj_arm1b_Draw_0)                               \
  EVENT(obj_arm2b_Draw_0)                               \
  EVENT(obj_ragdoll_create_Create_0)                    \
  EVENT(obj_body_bk_Step_0)                             \
  EVENT(obj_head_bk_Create_0)                           \
  EVENT(obj_head_bk_Step_0)                             \
  EVENT(obj_head_bk_Draw_64)                            \
  EVENT(obj_big_tile_Step_0)

namespace game {
// Each list is handed the bare name of a declaring macro, which the preprocessor then applies to
// one entry after another. The lists put nothing between entries, so that macro has to end each
// declaration itself. Declarations and table grow from the same lists, so a name added above is
// declared here with no second edit. Order matters only to the table, not here. The expansion
// stays inside the namespace so that the declared names match handlers defined in it.
RAGDOLL_EFFECTS_SCRIPTS(GAME_DECLARE_SCRIPT)
RAGDOLL_EFFECTS_EVENTS(GAME_DECLARE_EVENT)

// Plain functions of this folder (not in the script table).
// Makes the physics ground tiles near the calling instance.
void RagdollTileScan();
}  // namespace game
