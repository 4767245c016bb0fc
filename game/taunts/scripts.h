// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define TAUNTS_SCRIPTS(SCRIPT)          \
  SCRIPT(Taunt_Get_Exists)              \
  SCRIPT(Taunt_Get_Title)               \
  SCRIPT(Taunt_Time_File_Create)        \
  SCRIPT(Taunts_Load_If_Exists)         \
  SCRIPT(Add_Taunts_From_Comp)          \
  SCRIPT(Taunt_Play)                    \
  SCRIPT(URL_Encode_Buffer)             \
  SCRIPT(HTTP_Generate_File_ID)         \
  SCRIPT(HTTP_Upload_Taunt)             \
  SCRIPT(HTTP_Upload_Avatar)            \
  SCRIPT(HTTP_File_Exists)              \
  SCRIPT(HTTP_Get_Taunt)                \
  SCRIPT(HTTP_Get_Avatar)               \
  SCRIPT(Avatar_Get_Exists)             \
  SCRIPT(HTTP_Send_Taunts_Setup)        \
  SCRIPT(HTTP_Send_Avatar_Setup)        \
  SCRIPT(HTTP_Send_Taunts)              \
  SCRIPT(HTTP_Send_Avatar)              \
  SCRIPT(Taunt_Queue_For_Download)      \
  SCRIPT(Taunt_Queue_Delete)            \
  SCRIPT(Taunt_Queue_Clear)             \
  SCRIPT(Client_Send_Next_Chunk)        \
  SCRIPT(Server_Send_Next_Chunk)        \
  SCRIPT(Client_Handle_Taunt_Received)  \
  SCRIPT(Server_Handle_Taunt_Received)  \
  SCRIPT(Taunt_Packet_Delay)            \
  SCRIPT(Taunt_Upload_Delete)           \
  SCRIPT(Taunt_Upload_Clear)            \
  SCRIPT(Taunt_Uploads_Check_Timeout)   \
  SCRIPT(Client_Handle_Taunt_Packets)   \
  SCRIPT(Server_Handle_Taunt_Packets)   \
  SCRIPT(Server_Taunt_Check_And_Inform) \
  SCRIPT(Taunt_Download_Display)        \
  SCRIPT(HTTP_Get_Taunts_Setup)         \
  SCRIPT(HTTP_Get_Avatars_Setup)        \
  SCRIPT(HTTP_Get_Taunts)               \
  SCRIPT(HTTP_Get_Avatars)              \
  SCRIPT(Check_Taunts_Client_Side)
#define TAUNTS_EVENTS(EVENT)        \
  EVENT(obj_taunt_Create_0)         \
  EVENT(obj_taunt_Draw_0)           \
  EVENT(obj_taunt_Destroy_0)        \
  EVENT(obj_taunt_edit_Create_0)    \
  EVENT(obj_taunt_edit_Draw_0)      \
  EVENT(obj_taunt_edit_Other_73)    \
  EVENT(obj_taunt_edit_Destroy_0)   \
  EVENT(obj_avatar_edit_Create_0)   \
  EVENT(obj_avatar_edit_Draw_0)     \
  EVENT(obj_avatar_edit_Destroy_0)  \
  EVENT(obj_colour_wheel_Create_0)  \
  EVENT(obj_colour_wheel_Draw_0)    \
  EVENT(obj_colour_wheel_Destroy_0) \
  EVENT(obj_test_pixel_Create_0)    \
  EVENT(obj_test_pixel_Draw_0)      \
  EVENT(obj_test_pixel_Destroy_0)

namespace game {
TAUNTS_SCRIPTS(GAME_DECLARE_SCRIPT)
TAUNTS_EVENTS(GAME_DECLARE_EVENT)

// Plain functions of this folder (not in the script table).
// One frame of the taunt transfer, run by the lobby's Step.
void TauntTransferStep();
// A site reply for the download pumps (the match's HTTP event); true when it
// was one of theirs.
bool HttpDownloadsReply(const Value& id, const Value& status, const Value& result);
}  // namespace game
