// The scripts of higher folders that a lower folder calls. Folders include
// downward (game/README.md); the game reaches every script by its name
// through the script table, so where a low folder calls a script of a higher
// one, it calls it through its declaration here instead of including that
// folder. Each is defined, and listed in the script table, by its own folder's
// scripts.h; a name listed here and defined nowhere is a link error at its
// first call.
#pragma once

#include "game/common/game.h"

// By the folder that defines them.
#define GAME_UPPER_SCRIPTS(SCRIPT)                 \
  /* hud */                                        \
  SCRIPT(Text_Get_Lists_Local)                     \
  SCRIPT(Text_Get_Lists_Local_Destroy)             \
  SCRIPT(draw_text_outline)                        \
  SCRIPT(draw_text_outline_grad)                   \
  /* weapons */                                    \
  SCRIPT(Ammo_Create)                              \
  /* host_messages */                              \
  SCRIPT(Ban_Add)                                  \
  /* modes */                                      \
  SCRIPT(Collision_Check_Explosion_With_Beachball) \
  /* match */                                      \
  SCRIPT(Get_Hit_Team_Friendly)                    \
  SCRIPT(Handle_Other_Game_Scores_From_Death)      \
  SCRIPT(Handle_Team_Scores_From_Death)            \
  SCRIPT(End_Gameplay)                             \
  SCRIPT(Handler_Add_Text)                         \
  SCRIPT(Init_Gameplay)                            \
  SCRIPT(Init_Restart)                             \
  SCRIPT(Init_Warmup)                              \
  SCRIPT(Map_Check_Installed)                      \
  SCRIPT(Reset_Player_Game_Type)                   \
  SCRIPT(Reset_Players_And_Respawn_Goal)           \
  SCRIPT(Set_Kills_From_Comp_Name)                 \
  SCRIPT(Set_Not_Enough_Active_Players)            \
  SCRIPT(Show_Possible_Team_Leads_Message)         \
  SCRIPT(Type_Check_Installed)                     \
  SCRIPT(Update_Team_Score_From_Team)              \
  /* taunts */                                     \
  SCRIPT(Taunt_Play)

namespace game {
GAME_UPPER_SCRIPTS(GAME_DECLARE_SCRIPT)
}  // namespace game
