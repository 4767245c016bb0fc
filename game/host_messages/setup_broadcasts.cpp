// The host's game set-up: message 27 to every client when the host changes
// the set-up of a running lobby, message 28 to one client that asks for it
// (or to every client).
// The password itself never goes out: only whether one is set.
#include "game/common/resources.h"
#include "game/common/setup_rows.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/message_types.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr int kSetupType = Id(Msg::kSetup);
constexpr int kExceptPlaceholder = 55555;
constexpr int kSilentSetupType = Id(Msg::kSetupQuiet);

// The set-up holder: the map controller on a map, else the lobby.
CInstance* SetupHolder() {
  const int32_t holder = InstanceExists(obj::obj_init_level) ? obj::obj_init_level : obj::obj_lobby;
  CInstance* setup = nullptr;
  With(holder, [&] {
    if (!setup) setup = SelfInstance();
  });
  return setup;
}

// A holder whose set-up has not been filled in yet sends nothing.
bool SetupReady(CInstance* setup) {
  return setup && Of(setup, v::game_type).Get().IsNumber() && Of(setup, v::game_maps).Get().IsNumber() &&
         Of(setup, v::setup_lists).Get().IsArray();
}

// The set-up's fields in the order both set-up messages carry them; the quiet
// one to a single client also names the game type.
void WriteSetup(const Value& buffer, CInstance* setup, bool withTypeName) {
  auto field = [&](v::Instance var) { return Of(setup, var).Get(); };
  Write(buffer, kString, field(v::game_name));
  Write(buffer, kString, field(v::game_message));
  Write(buffer, kU8, field(v::game_type));
  if (withTypeName)
    Write(buffer, kString, Of(setup, v::setup_lists).At(setup_row::kGameType, field(v::game_type).Int()));
  Write(buffer, kU8, field(v::game_time));
  Write(buffer, kU8, field(v::game_victories));
  Write(buffer, kU8, field(v::game_players));
  Write(buffer, kU8, field(v::game_maps));
  Write(buffer, kString, Of(setup, v::setup_lists).At(setup_row::kMap, field(v::game_maps).Int()));
  Write(buffer, kBool, field(v::game_pass).Text().empty() ? 0 : 1);
  Write(buffer, kU8, field(v::game_warmup));
  Write(buffer, kBool, field(v::game_friendly));
  Write(buffer, kBool, field(v::game_crazy));
  Write(buffer, kBool, field(v::game_rockets));
  Write(buffer, kU8, field(v::game_weather));
  Write(buffer, kBool, field(v::game_taunts));
  Write(buffer, kU8, field(v::game_taunt_num));
  Write(buffer, kBool, field(v::game_gore));
}

// The set-up message of the given type, written once and sent to every
// client row with its recipient patched in.
void SetupToEveryClient(int type) {
  const int32_t rows = ListSize(Global(g::cl_comp_name)).Int();
  if (rows <= 1) return;
  CInstance* setup = SetupHolder();
  if (!SetupReady(setup)) return;
  Value buffer = Call(bi::buffer_create, 16, kBufferGrow, 1);
  Standard_Header_Local({kExceptPlaceholder, type, buffer});
  const bool quiet = type == kSilentSetupType;
  WriteSetup(buffer, setup, quiet);
  if (quiet) {
    if (InstanceExists(obj::obj_lobby)) Write(buffer, kBool, 0);
    if (InstanceExists(obj::obj_init_level)) Write(buffer, kBool, 1);
  }
  for (int32_t p = 1; p < rows; ++p) {
    if (!IsSet(Get_Client_From_Position_Minimal({p}))) continue;
    Call(bi::buffer_poke, buffer, 2, kU16, Self(v::cli_comp_name));
    udp_send({Global(g::udp_socket), Self(v::cli_ip), Self(v::cli_port), buffer});
  }
  Call(bi::buffer_delete, buffer);
}

}  // namespace

// (client): message 28 with the whole set-up, the names of its game type and
// map, and whether a map is running.
GAME_SCRIPT(Send_Update_Game_Setup_Silent_To_Client) {
  if (ListSize(Global(g::cl_comp_name)) <= 1) return {};
  CInstance* setup = SetupHolder();
  if (!SetupReady(setup)) return {};
  Value buffer = Call(bi::buffer_create, 16, kBufferGrow, 1);
  Standard_Header_Local({args[0], kSilentSetupType, buffer});
  WriteSetup(buffer, setup, true);
  Write(buffer, kBool, InstanceExists(obj::obj_init_level) ? 1 : 0);
  if (IsSet(Get_Client_From_Comp_Name_Minimal({args[0]}))) {
    udp_send({Global(g::udp_socket), Self(v::cli_ip), Self(v::cli_port), buffer});
  }
  Call(bi::buffer_delete, buffer);
  return {};
}

GAME_SCRIPT(Send_Update_Game_Setup_To_All_Clients) {
  SetupToEveryClient(kSetupType);
  return {};
}

// Message 28 to every client: the whole set-up with the names of its game
// type and map, then false when a lobby is running and true when a map is.
GAME_SCRIPT(Send_Update_Game_Setup_Silent_To_All_Clients) {
  SetupToEveryClient(kSilentSetupType);
  return {};
}

// Does nothing: the players' details reach the clients with their rows.
GAME_SCRIPT(Send_All_Player_Details_To_All_Clients) { return {}; }

}  // namespace game
