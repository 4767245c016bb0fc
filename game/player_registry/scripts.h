// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define PLAYER_REGISTRY_SCRIPTS(SCRIPT)         \
  SCRIPT(Client_Lists)                          \
  SCRIPT(Client_Lists_Destroy)                  \
  SCRIPT(Add_Client_To_List)                    \
  SCRIPT(List_Remove_Client)                    \
  SCRIPT(List_Remove_Client_From_Comp_Name)     \
  SCRIPT(Remove_Clients_Add)                    \
  SCRIPT(Remove_Clients)                        \
  SCRIPT(Reset_Lists_After_Match)               \
  SCRIPT(Create_Network_Player)                 \
  SCRIPT(Get_Client_Position_From_Name)         \
  SCRIPT(Get_Client_Exists)                     \
  SCRIPT(Get_Client_Exists_From_Comp_Name)      \
  SCRIPT(Get_Instance_From_Comp_Name)           \
  SCRIPT(Get_Team_From_Comp_Name)               \
  SCRIPT(Get_Client_Port_From_Name)             \
  SCRIPT(Get_Client_Player_Name_From_Name)      \
  SCRIPT(Get_Colour_From_Comp_Name)             \
  SCRIPT(Get_Arrived_In_Game_From_Comp_Name)    \
  SCRIPT(Get_Arrived_In_Lobby_From_Comp_Name)   \
  SCRIPT(Get_Time_In_Game_From_Comp_Name)       \
  SCRIPT(Set_Instance_From_Comp_Name)           \
  SCRIPT(Set_Play_Name_From_Comp_Name)          \
  SCRIPT(Set_Player_Colour_From_Comp_Name)      \
  SCRIPT(Set_Ping_From_Comp_Name)               \
  SCRIPT(Set_Time_In_Game_From_Comp_Name)       \
  SCRIPT(Set_Client_Hearbeat_From_Comp_Name)    \
  SCRIPT(Set_Client_Ready_State)                \
  SCRIPT(Set_Client_Start_Respond)              \
  SCRIPT(Set_Arrived_In_Game_From_Comp_Name)    \
  SCRIPT(Reset_Arrived_In_Game_From_Comp_Name)  \
  SCRIPT(Set_Arrived_In_Lobby_From_Comp_Name)   \
  SCRIPT(Reset_Arrived_In_Lobby_From_Comp_Name) \
  SCRIPT(Get_Client_Comp_Name_From_Position)    \
  SCRIPT(Get_Client_Ready_State)                \
  SCRIPT(Get_Arrived_In_Game_From_Position)     \
  SCRIPT(Get_Arrived_In_Lobby_From_Position)    \
  SCRIPT(Set_Client_Ready_State_From_Position)  \
  SCRIPT(Set_Client_Ping_From_Position)         \
  SCRIPT(Reset_Arrived_In_Lobby_From_Position)  \
  SCRIPT(Arrived_In_Lobby_Clear_All)            \
  SCRIPT(Reset_All_Arrived_In_Game)             \
  SCRIPT(Get_Client_From_Comp_Name)             \
  SCRIPT(Get_Client_From_Comp_Name_Minimal)     \
  SCRIPT(Get_Client_From_Position)              \
  SCRIPT(Get_Client_From_Position_Minimal)      \
  SCRIPT(Get_Player_Dead)                       \
  SCRIPT(Get_Client_Cooling_Off_Period)         \
  SCRIPT(Get_Kills_From_Comp_Name)              \
  SCRIPT(Update_Kills_From_Comp_Name)           \
  SCRIPT(Set_Real_Kills_From_Comp_Name)         \
  SCRIPT(Set_Death_From_Comp_Name)              \
  SCRIPT(Set_Real_Deaths_From_Comp_Name)        \
  SCRIPT(Get_Wins_From_Comp_Name)               \
  SCRIPT(Set_Wins_From_Comp_Name)               \
  SCRIPT(Set_Wins_From_Client_Name)             \
  SCRIPT(Update_Wins_From_Comp_Name)            \
  SCRIPT(Get_Score_From_Comp_Name)              \
  SCRIPT(Set_Score_From_Client_Name)            \
  SCRIPT(Update_Score_From_Client_Name)         \
  SCRIPT(Get_Team_Score_From_Team)              \
  SCRIPT(Set_Team_Score_From_Team)              \
  SCRIPT(Reset_Team_Scores)                     \
  SCRIPT(Get_Which_Team_Leads)                  \
  SCRIPT(Get_Ammo_ID)                           \
  SCRIPT(Get_Mine_ID)                           \
  SCRIPT(Is_Numeric)                            \
  SCRIPT(Is_Numeric_Or_Decimal)                 \
  SCRIPT(is_decimal)                            \
  SCRIPT(real2)                                 \
  SCRIPT(Make_Positive)                         \
  SCRIPT(Set_Team_From_Comp_Name)               \
  SCRIPT(Break_Decimal)                         \
  SCRIPT(Combine_For_Decimal)                   \
  SCRIPT(Get_Time_Format_String)                \
  SCRIPT(Explode)                               \
  SCRIPT(explode_script)                        \
  SCRIPT(Explode_Ban)                           \
  SCRIPT(explode_script2)                       \
  SCRIPT(explode_script3)                       \
  SCRIPT(File_Get_Extension)                    \
  SCRIPT(Random_Computer_Number)                \
  SCRIPT(Random_Alphanumeric)                   \
  SCRIPT(Make_Server_Safe)                      \
  SCRIPT(Make_Server_Safe_Plus)                 \
  SCRIPT(IP_Hide)                               \
  SCRIPT(Lobby_Set_Vars)                        \
  SCRIPT(Lobby_Add_Vars)                        \
  SCRIPT(Players_Arrange_By)                    \
  SCRIPT(Lobby_Game_Join_Informed_Init)         \
  SCRIPT(Lobby_Game_Join_Informed)              \
  SCRIPT(Lobby_Game_Join_Informed_Destroy)      \
  SCRIPT(Comp_Name_1Byte_Assign)                \
  SCRIPT(Comp_Name_1Byte_Clear)                 \
  SCRIPT(Virgin_Setup)                          \
  SCRIPT(Virgin)                                \
  SCRIPT(echo)                                  \
  SCRIPT(Window_Get_Position)                   \
  SCRIPT(Window_Set_Position)
// This list is empty because the folder has no event handlers of its own. The name must stay
// defined all the same: the namespace block below expands it, and with an empty body that
// expansion leaves no text at all. An event added here takes the form
// EVENT(<object>_<event>_<number>) and needs a matching GAME_EVENT definition. As in the script
// list above, each line but the last must end in a backslash, with nothing after it.
#define PLAYER_REGISTRY_EVENTS(EVENT)

namespace game {
// Each list is expanded by handing it the name of another macro, so SCRIPT(Remove_Clients) becomes
// GAME_DECLARE_SCRIPT(Remove_Clients). The entries follow one another with no separator, so the
// macro passed in must yield a complete declaration by itself. The expansion stands inside
// namespace game because the .cpp files define their scripts there; a declaration outside it would
// name a different function. These declarations let one script call another as a plain function,
// as Remove_Clients does with List_Remove_Client_From_Comp_Name, whichever file defines it.
PLAYER_REGISTRY_SCRIPTS(GAME_DECLARE_SCRIPT)
PLAYER_REGISTRY_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
