// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define LOBBY_SCRIPTS(SCRIPT) SCRIPT(Lobby_Retransmit)
// Applies the macro passed as EVENT to each entry, so one list can serve declarations and other
// uses alike. An entry is a single token: in obj_create_game__input_Create_0 the object is
// obj_create_game__input, the event Create and the number 0. Nothing separates the entries, so the
// macro passed in has to supply any semicolon or comma it needs. Each line but the last must end
// in a backslash with nothing after it. A new entry goes at its place in the table order, not
// simply at the end.
#define LOBBY_EVENTS(EVENT)                   \
  EVENT(obj_serverlist_Create_0)              \
  EVENT(obj_serverlist_Destroy_0)             \
  EVENT(obj_serverlist_Other_3)               \
  EVENT(obj_serverlist_Step_0)                \
  EVENT(obj_serverlist_Draw_0)                \
  EVENT(obj_serverlist_Other_68)              \
  EVENT(obj_serverlist_Other_62)              \
  EVENT(obj_fetch_local_ip_Create_0)          \
  EVENT(obj_fetch_local_ip_Step_0)            \
  EVENT(obj_fetch_local_ip_Other_68)          \
  EVENT(obj_fetch_local_ip_Destroy_0)         \
  EVENT(obj_fetch_local_ip_Other_3)           \
  EVENT(obj_fetch_internet_ip_Create_0)       \
  EVENT(obj_fetch_internet_ip_Step_0)         \
  EVENT(obj_fetch_internet_ip_Other_62)       \
  EVENT(obj_make_master_connection_Create_0)  \
  EVENT(obj_make_master_connection_Draw_0)    \
  EVENT(obj_make_master_connection_Other_62)  \
  EVENT(obj_make_master_connection_Destroy_0) \
  EVENT(obj_count_flare_Create_0)             \
  EVENT(obj_count_flare_Draw_0)               \
  EVENT(obj_backdrop_Draw_0)                  \
  EVENT(obj_host_left_Create_0)               \
  EVENT(obj_host_left_Draw_0)                 \
  EVENT(obj_host_left_Destroy_0)              \
  EVENT(obj_kicked_Create_0)                  \
  EVENT(obj_kicked_Draw_0)                    \
  EVENT(obj_kicked_Destroy_0)                 \
  EVENT(obj_banned_Create_0)                  \
  EVENT(obj_banned_Draw_0)                    \
  EVENT(obj_banned_Destroy_0)                 \
  EVENT(obj_map_unavailable_Create_0)         \
  EVENT(obj_map_unavailable_Draw_0)           \
  EVENT(obj_map_unavailable_Destroy_0)        \
  EVENT(obj_type_unavailable_Create_0)        \
  EVENT(obj_type_unavailable_Draw_0)          \
  EVENT(obj_type_unavailable_Destroy_0)       \
  EVENT(obj_enter_password_Create_0)          \
  EVENT(obj_enter_password_Draw_0)            \
  EVENT(obj_enter_password_Other_62)          \
  EVENT(obj_enter_password_Destroy_0)         \
  EVENT(obj_specify_Create_0)                 \
  EVENT(obj_specify_Draw_0)                   \
  EVENT(obj_specify_Destroy_0)                \
  EVENT(obj_create_game_Create_0)             \
  EVENT(obj_create_game_Destroy_0)            \
  EVENT(obj_create_game_Draw_0)               \
  EVENT(obj_create_game_Other_3)              \
  EVENT(obj_create_game__input_Create_0)      \
  EVENT(obj_create_game__input_Draw_0)        \
  EVENT(obj_create_game__select_Create_0)     \
  EVENT(obj_create_game__select_Draw_0)       \
  EVENT(obj_create_game__tick_Create_0)       \
  EVENT(obj_create_game__tick_Draw_0)         \
  EVENT(obj_create_game__tick_Destroy_0)      \
  EVENT(obj_create_game__maps_Create_0)       \
  EVENT(obj_create_game__maps_Draw_0)         \
  EVENT(obj_create_game__maps_Destroy_0)      \
  EVENT(obj_lobby_Create_0)                   \
  EVENT(obj_lobby_Destroy_0)                  \
  EVENT(obj_lobby_Step_0)                     \
  EVENT(obj_lobby_Other_68)                   \
  EVENT(obj_lobby_Other_62)                   \
  EVENT(obj_lobby_Other_3)                    \
  EVENT(obj_lobby_Draw_0)                     \
  EVENT(obj_holding_area_Create_0)            \
  EVENT(obj_holding_area_Step_0)              \
  EVENT(obj_holding_area_Other_68)            \
  EVENT(obj_holding_area_Draw_0)              \
  EVENT(obj_holding_area_Destroy_0)           \
  EVENT(obj_holding_area_Other_3)

namespace game {
// Both lists are expanded inside namespace game because the source files define their GAME_SCRIPT
// and GAME_EVENT bodies there; a declaration outside it would name a different function. The
// macros are passed by name without parentheses, so they expand only when the list applies them:
// the first event entry becomes GAME_DECLARE_EVENT(obj_serverlist_Create_0). They come from the
// include above, which therefore has to stay ahead of these lines. A handler added to a list is
// declared here without further work, but its body still has to be written in a source file.
LOBBY_SCRIPTS(GAME_DECLARE_SCRIPT)
LOBBY_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
