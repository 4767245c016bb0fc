// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define CLIENT_MESSAGES_SCRIPTS(SCRIPT) \
  SCRIPT(Client_Messages)               \
  SCRIPT(Send_Position_To_Host)         \
  SCRIPT(Send_Client_In_Game_State)     \
  SCRIPT(Send_Beat)                     \
  SCRIPT(Client_Respond_InGame_Reset)   \
  SCRIPT(Set_Client_Respond)
#define CLIENT_MESSAGES_EVENTS(EVENT)

namespace game {
CLIENT_MESSAGES_SCRIPTS(GAME_DECLARE_SCRIPT)
CLIENT_MESSAGES_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
