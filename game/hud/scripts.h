// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define HUD_SCRIPTS(SCRIPT)         \
  SCRIPT(Paragraph_Construct)       \
  SCRIPT(Paragraph_Construct_Array) \
  SCRIPT(Console_Add_Text)          \
  SCRIPT(Lobby_Chat_Add_Text)       \
  SCRIPT(Console_Add_Text_old)      \
  SCRIPT(Add_Screen_Text)           \
  SCRIPT(Convert_To_Coloured_List)  \
  SCRIPT(Add_Info_Text)             \
  SCRIPT(Add_Info_Text_Frag)        \
  SCRIPT(Add_Info_Text_Death)       \
  SCRIPT(Add_Info_Text_Team)        \
  SCRIPT(Add_Info_Text_Name)        \
  SCRIPT(Add_Info_Text_In_Map)      \
  SCRIPT(Add_Info_Text_Colour)      \
  SCRIPT(Message_Player_Killed)     \
  SCRIPT(Message_Player_Goal)       \
  SCRIPT(Message_Player_Message)    \
  SCRIPT(Message_Data_Message)      \
  SCRIPT(Message_Data_Message_Text) \
  SCRIPT(Powerup_Text)              \
  SCRIPT(Message_Player_Kicked)
#define HUD_EVENTS(EVENT)                 \
  EVENT(obj_audio_commentary_Create_0)    \
  EVENT(obj_audio_commentary_Destroy_0)   \
  EVENT(obj_audio_commentary_Step_0)      \
  EVENT(obj_console_Create_0)             \
  EVENT(obj_console_Step_0)               \
  EVENT(obj_console_Draw_0)               \
  EVENT(obj_screen_text_Create_0)         \
  EVENT(obj_screen_text_Draw_0)           \
  EVENT(obj_screen_text_Destroy_0)        \
  EVENT(obj_powerup_text_Create_0)        \
  EVENT(obj_powerup_text_Destroy_0)       \
  EVENT(obj_powerup_text_Draw_0)          \
  EVENT(obj_radar_Create_0)               \
  EVENT(obj_radar_Draw_0)                 \
  EVENT(obj_radar_Destroy_0)              \
  EVENT(obj_score_board_Create_0)         \
  EVENT(obj_score_board_Step_0)           \
  EVENT(obj_score_board_Draw_0)           \
  EVENT(obj_score_board_Destroy_0)        \
  EVENT(obj_ingame_options_new_Create_0)  \
  EVENT(obj_ingame_options_new_Draw_64)   \
  EVENT(obj_ingame_options_new_Destroy_0) \
  EVENT(obj_ingame_options_Create_0)      \
  EVENT(obj_ingame_options_Step_0)        \
  EVENT(obj_score_board_new_Create_0)     \
  EVENT(obj_score_board_new_Step_0)       \
  EVENT(obj_score_board_new_Draw_0)       \
  EVENT(obj_score_board_new_Destroy_0)

namespace game {
HUD_SCRIPTS(GAME_DECLARE_SCRIPT)
HUD_EVENTS(GAME_DECLARE_EVENT)

// The centre text's plate in the room while the text is shown (the rule
// handler's text, Handler_Add_Text): where the handler draws it, which the
// rest of the HUD keeps clear of. Called from any instance.
struct CentrePlate {
  bool shown = false;
  double left = 0, top = 0, right = 0, bottom = 0;
};
CentrePlate CentreTextPlate();
// Whether the plate lies over a crosshair, which is then drawn again over it.
bool CoversCrosshair(const CentrePlate& plate);
}  // namespace game
