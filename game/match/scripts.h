// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define MATCH_SCRIPTS(SCRIPT)                 \
  SCRIPT(Game_Arrays)                         \
  SCRIPT(Game_Arrays_Kill)                    \
  SCRIPT(Map_Check_Installed)                 \
  SCRIPT(Type_Check_Installed)                \
  SCRIPT(Clients_Vars)                        \
  SCRIPT(Map_Get_Arrays)                      \
  SCRIPT(Map_Get_Next)                        \
  SCRIPT(Reset_Players_And_Respawn)           \
  SCRIPT(Reset_Players_And_Respawn_Goal)      \
  SCRIPT(Reset_Specific_Player_And_Respawn)   \
  SCRIPT(Reset_Player_And_Respawn_At)         \
  SCRIPT(Init_Warmup)                         \
  SCRIPT(Init_Gameplay)                       \
  SCRIPT(End_Gameplay)                        \
  SCRIPT(Init_Restart)                        \
  SCRIPT(Set_Not_Enough_Active_Players)       \
  SCRIPT(Reset_Player_Game_Type)              \
  SCRIPT(Reset_Game_Handlers)                 \
  SCRIPT(Handler_Add_Text)                    \
  SCRIPT(Commentary_And_Text_Kills)           \
  SCRIPT(Set_Kills_From_Comp_Name)            \
  SCRIPT(Update_Team_Score_From_Team)         \
  SCRIPT(Handle_Team_Scores_From_Death)       \
  SCRIPT(Handle_Other_Game_Scores_From_Death) \
  SCRIPT(Show_Possible_Team_Leads_Message)    \
  SCRIPT(Get_Player_Comp_Holding_Turkey)
#define MATCH_EVENTS(EVENT)              \
  EVENT(obj_cleanup_ingame_Create_0)     \
  EVENT(obj_cleanup_ingame_Step_0)       \
  EVENT(obj_cleanup_ingame_Destroy_0)    \
  EVENT(obj_cleanup_quit_Step_0)         \
  EVENT(obj_init_level_Create_0)         \
  EVENT(obj_init_level_Step_0)           \
  EVENT(obj_init_level_Draw_0)           \
  EVENT(obj_init_level_Destroy_0)        \
  EVENT(obj_init_level_Other_3)          \
  EVENT(obj_init_level_Other_62)         \
  EVENT(obj_init_level_Other_68)         \
  EVENT(obj_game_state_Create_0)         \
  EVENT(obj_game_state_Step_0)           \
  EVENT(obj_game_state_Destroy_0)        \
  EVENT(obj_game_state_Draw_0)           \
  EVENT(obj_game_type_handler_Create_0)  \
  EVENT(obj_game_type_handler_Step_0)    \
  EVENT(obj_game_type_handler_Destroy_0) \
  EVENT(obj_game_type_handler_Draw_0)

namespace game {
MATCH_SCRIPTS(GAME_DECLARE_SCRIPT)
MATCH_EVENTS(GAME_DECLARE_EVENT)

// Plain functions of this folder (not in the script table): stages of the
// map controller's step (self the controller).
void HostStepPackets();
void LocalPlayerReport();
void LeaveStage();
}  // namespace game
