// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define MODES_SCRIPTS(SCRIPT)                                   \
  SCRIPT(Add_Elf)                                               \
  SCRIPT(Zombies_Get_Lowest_Doorways)                           \
  SCRIPT(Zombie_Get_Doorway_Position_X)                         \
  SCRIPT(Zombie_Get_Doorway_Position_Y)                         \
  SCRIPT(Zombie_Get_Doorway_State)                              \
  SCRIPT(Zombie_Set_Doorway_State)                              \
  SCRIPT(Zombie_Get_Doorway_Section_State)                      \
  SCRIPT(Zombie_Update_Doorway_Section_State)                   \
  SCRIPT(Zombie_Find_Available_Paper_Section)                   \
  SCRIPT(Zombie_Get_Broken_In)                                  \
  SCRIPT(Zombie_Get_Target)                                     \
  SCRIPT(Zombie_Get_Mission)                                    \
  SCRIPT(Zombie_Set_Mission)                                    \
  SCRIPT(Zombie_Get_Find_Jump_Points_Y)                         \
  SCRIPT(Zombie_Get_Point)                                      \
  SCRIPT(Random_Array_Index)                                    \
  SCRIPT(Tile_Collision_Along_Horizontal_Line)                  \
  SCRIPT(Collision_Check_With_Beachball)                        \
  SCRIPT(Collision_Check_Line_Circle_With_Beachball_No_Adjust)  \
  SCRIPT(Collision_Check_Line_Circle_With_Beachball_Force_Only) \
  SCRIPT(Collision_Check_Line_Circle_With_Beachball)            \
  SCRIPT(Collision_Check_Explosion_With_Beachball)              \
  SCRIPT(Beachball_Adjust_Force)                                \
  SCRIPT(Beachball_Adjust_Force_Clientside)                     \
  SCRIPT(Beachball_Update)                                      \
  SCRIPT(Ball_Choose_Console_Text)                              \
  SCRIPT(Add_Beachball_Saved)                                   \
  SCRIPT(Set_New_Victim_From_Inst)                              \
  SCRIPT(Set_New_Victim_From_Comp_Name)                         \
  SCRIPT(Set_Bauble_Time_Remaining)                             \
  SCRIPT(Bauble_Countdown)                                      \
  SCRIPT(Set_Bauble_Plus_Seconds)                               \
  SCRIPT(Reset_Pie)                                             \
  SCRIPT(Pie_Time_New_Player)                                   \
  SCRIPT(Set_Pie_Claimed_From_Comp_Name)                        \
  SCRIPT(Reset_Tree)                                            \
  SCRIPT(Reset_Trees)                                           \
  SCRIPT(Set_Tree_Claimed_From_Comp_Name)                       \
  SCRIPT(Set_Tree_Returned_From_Comp_Name)                      \
  SCRIPT(Set_Tree_Scored_From_Comp_Name)                        \
  SCRIPT(Set_Tree_Scored_From_Comp_Name_new)                    \
  SCRIPT(Tree_Anim_Start)                                       \
  SCRIPT(Ring_Anim_Start)                                       \
  SCRIPT(Set_Ball_Scored_From_Comp_Name)                        \
  SCRIPT(Reset_Ball)                                            \
  /* what the other copies replay */                            \
  SCRIPT(Send_Beachball_Force)                                  \
  SCRIPT(Send_Beachball_Update)                                 \
  SCRIPT(Send_Beachball_Saved)                                  \
  SCRIPT(Send_Frag_To_All_Clients)                              \
  SCRIPT(Send_Team_DM_Scores)                                   \
  SCRIPT(Send_Team_Scores)                                      \
  SCRIPT(Send_Win_To_All_Clients)
// Works like the script list above: the macro passed as EVENT is applied once to each name.
// Nothing separates the entries, so that macro has to supply any semicolon or comma itself. An
// entry must be spelled exactly as in its definition, as obj_mince_pie_Step_0 is in
// GAME_EVENT(obj_mince_pie_Step_0). Collision entries end in the name of the other object instead
// of a number. Each line but the last needs its backslash, and a note inside the list has to be a
// block comment, because a line comment would swallow every entry after it. Keep the order, which
// follows the script table.
#define MODES_EVENTS(EVENT)                      \
  EVENT(obj_zombie_doorways_Create_0)            \
  EVENT(obj_zombie_doorways_Destroy_0)           \
  EVENT(obj_zombie_doorways_Draw_0)              \
  EVENT(obj_zombie_spawner_Create_0)             \
  EVENT(obj_zombie_spawner_Destroy_0)            \
  EVENT(obj_zombie_spawner_Draw_0)               \
  EVENT(obj_zombie_target_Create_0)              \
  EVENT(obj_zombie_target_Step_0)                \
  EVENT(obj_zombie_target_Draw_0)                \
  EVENT(obj_zombie_spawn_point_Step_0)           \
  EVENT(obj_beachball_Create_0)                  \
  EVENT(obj_beachball_Step_0)                    \
  EVENT(obj_beachball_Collision_obj_big_tile)    \
  EVENT(obj_beachball_Collision_obj_small_tile)  \
  EVENT(obj_beachball_Collision_obj_angle_tile1) \
  EVENT(obj_beachball_Collision_obj_angle_tile2) \
  EVENT(obj_beachball_Draw_0)                    \
  EVENT(obj_sandcastle_Create_0)                 \
  EVENT(obj_sandcastle_Destroy_0)                \
  EVENT(obj_sandcastle_Draw_0)                   \
  EVENT(obj_mince_pie_Create_0)                  \
  EVENT(obj_mince_pie_Step_0)                    \
  EVENT(obj_mince_pie_Draw_0)                    \
  EVENT(obj_flag_Create_0)                       \
  EVENT(obj_flag_Destroy_0)                      \
  EVENT(obj_flag_Step_0)                         \
  EVENT(obj_flag_Draw_0)                         \
  EVENT(obj_beachball2_Create_0)                 \
  EVENT(obj_beachball2_Collision_obj_tmp1)       \
  EVENT(obj_beachball2_Collision_obj_tmp2)       \
  EVENT(obj_beachball2_Collision_obj_tmp3)       \
  EVENT(obj_beachball2_Draw_64)                  \
  EVENT(obj_beachball2_Draw_0)

namespace game {
MODES_SCRIPTS(GAME_DECLARE_SCRIPT)
MODES_EVENTS(GAME_DECLARE_EVENT)

// Plain functions of this folder (not in the script table).
// The beach-ball game type's part of the rules object's step.
void BeachballRules();
}  // namespace game
