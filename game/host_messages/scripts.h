// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"
#include "game/common/lists.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define HOST_MESSAGES_SCRIPTS(SCRIPT)                    \
  /* the handler of every client datagram */             \
  SCRIPT(Server_Messages)                                \
  /* connected clients */                                \
  SCRIPT(Check_Is_Connected_Client)                      \
  SCRIPT(Server_Check_Casts)                             \
  /* ban list */                                         \
  SCRIPT(Ban_Check)                                      \
  SCRIPT(Ban_Clean)                                      \
  SCRIPT(Ban_Add)                                        \
  /* supervision of the clients */                       \
  SCRIPT(Send_Pings_To_All_Setup)                        \
  SCRIPT(Send_Pings_To_All_Kill)                         \
  SCRIPT(Send_Pings_To_All)                              \
  SCRIPT(Send_Pings_To_All_Just_Buffer)                  \
  SCRIPT(Ping_In_Game)                                   \
  SCRIPT(Check_Heartbeats)                               \
  SCRIPT(Kick_Client_From_Comp_Name)                     \
  /* the set-up */                                       \
  SCRIPT(Send_Update_Game_Setup_To_All_Clients)          \
  SCRIPT(Send_Update_Game_Setup_Silent_To_Client)        \
  SCRIPT(Send_Update_Game_Setup_Silent_To_All_Clients)   \
  SCRIPT(Send_All_Player_Details_To_All_Clients)         \
  /* player state */                                     \
  SCRIPT(Send_Position_To_All_Clients)                   \
  SCRIPT(Send_Position_To_All_Clients_Except)            \
  SCRIPT(Send_Position_To_All_Clients_Except2)           \
  SCRIPT(Send_Position_Minimal_To_All_Clients_Except)    \
  SCRIPT(Send_Position_Minimal_To_All_Clients_Except2)   \
  SCRIPT(Send_All_Player_Positions_To_Client)            \
  SCRIPT(Send_All_Player_Coords_To_Client)               \
  SCRIPT(Send_Update_Client_Lists)                       \
  /* match phases, match clock and arrival in the map */ \
  SCRIPT(Send_Init_Warmup)                               \
  SCRIPT(Send_Init_Gameplay)                             \
  SCRIPT(Send_Init_End_Play)                             \
  SCRIPT(Send_All_Wins_To_All_Clients)                   \
  SCRIPT(Reset_Player_Time)                              \
  SCRIPT(Set_Player_Time)                                \
  SCRIPT(Set_Player_Time_From_Time)                      \
  SCRIPT(Send_Time_In_Game)                              \
  SCRIPT(Check_All_Clients_In_Game)                      \
  SCRIPT(Kick_Those_Not_Arrived_In_Game)                 \
  SCRIPT(Send_Host_In_Game_State)                        \
  SCRIPT(Send_Host_In_Game_To_Client)                    \
  SCRIPT(Send_Request_To_Clients_Not_Arrived_In_Game)    \
  SCRIPT(Set_Host_Respond)                               \
  SCRIPT(Set_Other_Respond)
// Expands to nothing whatever macro it is given, since the folder has no event handlers to list;
// it is defined all the same so that both lists can be expanded side by side, as happens below.
// The script list above ends at its first line without a trailing backslash, so an entry added
// after the last one needs a backslash on the line before it. Notes inside that list have to be
// block comments: lines are joined before comments are removed, and a line comment would swallow
// every entry after it.
#define HOST_MESSAGES_EVENTS(EVENT)

namespace game {
// The list applies the macro named here to each entry in turn, so the entry Ban_Add becomes
// GAME_DECLARE_SCRIPT(Ban_Add). Nothing separates the entries, neither comma nor semicolon, so a
// macro passed in must supply whatever ends its own text. The expansion sits inside namespace game
// because the scripts are defined there; a definition in a nested namespace such as game::host
// would not match its declaration.
HOST_MESSAGES_SCRIPTS(GAME_DECLARE_SCRIPT)
HOST_MESSAGES_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
