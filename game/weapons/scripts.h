// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"
#include "game/net_core/message_views.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define WEAPONS_SCRIPTS(SCRIPT)                     \
  SCRIPT(Shell_Create)                              \
  SCRIPT(Shell_Delete)                              \
  SCRIPT(Smoke_Add)                                 \
  SCRIPT(Smoke_Trail_Create)                        \
  SCRIPT(Electro_Flames_Add)                        \
  SCRIPT(Ammo_Collision_Box)                        \
  SCRIPT(Ammo_Create)                               \
  SCRIPT(Ammo_Kill)                                 \
  SCRIPT(Ammo_Kill_By_ID)                           \
  /* the host's reports of shots and hits */        \
  SCRIPT(Send_Collision_To_All_Clients)             \
  SCRIPT(Send_Fired_And_Collision_To_All_Clients)   \
  SCRIPT(Send_Destroy_Ammo)                         \
  SCRIPT(Send_Fired_To_All_Clients)                 \
  SCRIPT(Send_Fired_To_All_Clients_Except_This_One) \
  SCRIPT(Network_Collision_Code)
#define WEAPONS_EVENTS(EVENT)         \
  EVENT(obj_arrow_Create_0)           \
  EVENT(obj_arrow_Destroy_0)          \
  EVENT(obj_arrow_Draw_0)             \
  EVENT(obj_arrow_Step_0)             \
  EVENT(obj_bullet_mp5_Create_0)      \
  EVENT(obj_bullet_mp5_Destroy_0)     \
  EVENT(obj_bullet_mp5_Draw_0)        \
  EVENT(obj_electric_Create_0)        \
  EVENT(obj_electric_Destroy_0)       \
  EVENT(obj_electric_Draw_0)          \
  EVENT(obj_electro_flames_Create_0)  \
  EVENT(obj_electro_flames_Destroy_0) \
  EVENT(obj_electro_flames_Draw_0)    \
  EVENT(obj_global_ammo_Create_0)     \
  EVENT(obj_global_ammo_Destroy_0)    \
  EVENT(obj_global_ammo_Draw_0)       \
  EVENT(obj_mp5_shell_Create_0)       \
  EVENT(obj_nebula_Create_0)          \
  EVENT(obj_nebula_Destroy_0)         \
  EVENT(obj_nebula_Step_0)            \
  EVENT(obj_mp5_shell_Destroy_0)      \
  EVENT(obj_mp5_shell_Draw_0)         \
  EVENT(obj_parachute_Create_0)       \
  EVENT(obj_parachute_Draw_0)         \
  EVENT(obj_parachute_spawn_Create_0) \
  EVENT(obj_parachute_spawn_Step_0)   \
  EVENT(obj_parcel_Create_0)          \
  EVENT(obj_parcel_Draw_0)            \
  EVENT(obj_parcel_Step_0)            \
  EVENT(obj_rocket_Create_0)          \
  EVENT(obj_rocket_Destroy_0)         \
  EVENT(obj_rocket_Draw_0)            \
  EVENT(obj_rocket_Step_0)            \
  EVENT(obj_smoke_Create_0)           \
  EVENT(obj_smoke_Destroy_0)          \
  EVENT(obj_smoke_Draw_0)             \
  EVENT(obj_smoke_trail_Create_0)     \
  EVENT(obj_smoke_trail_Destroy_0)    \
  EVENT(obj_smoke_trail_Draw_0)       \
  EVENT(obj_snowball_Create_0)        \
  EVENT(obj_snowball_Destroy_0)       \
  EVENT(obj_snowball_Draw_0)          \
  EVENT(obj_snowball_Step_0)          \
  EVENT(obj_star_Create_0)            \
  EVENT(obj_star_Destroy_0)           \
  EVENT(obj_star_Step_0)

namespace game {
WEAPONS_SCRIPTS(GAME_DECLARE_SCRIPT)
WEAPONS_EVENTS(GAME_DECLARE_EVENT)

// Plain functions of this folder (not in the script table).
// The host's making of a player's waiting shot while it writes the state
// packet (self the player): its parts go after the player's record.
void HostMakeShot(net::Outgoing<net::from_host::FrameStateFull::Open>* record, const Value& host_computer);
}  // namespace game
