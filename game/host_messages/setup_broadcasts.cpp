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
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr int kExceptPlaceholder = 55555;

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

// The set-up's fields as both set-up messages carry them; the quiet one also
// names the game type and says whether the receiver is to go to the map.
template <class Fields>
Fields SetupFields(CInstance* setup) {
  auto field = [&](v::Instance var) { return Of(setup, var).Get(); };
  const Value lists = Of(setup, v::setup_lists).Get();
  Fields f;
  f.name = TextOf(field(v::game_name));
  f.message = TextOf(field(v::game_message));
  f.type = Whole(field(v::game_type));
  f.time = Whole(field(v::game_time));
  f.victories = Whole(field(v::game_victories));
  f.players = Whole(field(v::game_players));
  f.maps = Whole(field(v::game_maps));
  f.mapName = TextOf(lists.At(setup_row::kMap, field(v::game_maps).Int()));
  f.password = !field(v::game_pass).Text().empty();
  f.warmup = Whole(field(v::game_warmup));
  f.friendly = Flag(field(v::game_friendly));
  f.crazy = Flag(field(v::game_crazy));
  f.rockets = Flag(field(v::game_rockets));
  f.weather = Whole(field(v::game_weather));
  f.taunts = Flag(field(v::game_taunts));
  f.tauntCount = Whole(field(v::game_taunt_num));
  f.gore = Flag(field(v::game_gore));
  return f;
}

from_host::SetupQuiet::Fields QuietFields(CInstance* setup, bool goTo) {
  auto f = SetupFields<from_host::SetupQuiet::Fields>(setup);
  f.typeName = TextOf(Of(setup, v::setup_lists).At(setup_row::kGameType, Of(setup, v::game_type).Get().Int()));
  f.goTo = goTo;
  return f;
}

// The set-up message written once and sent to every client row with its
// recipient patched in.
template <class Row>
void SetupToEveryClient(const Outgoing<Row>& message) {
  Value buffer = Call(bi::buffer_create, 16, kBufferGrow, 1);
  if (WriteToClients(buffer, kExceptPlaceholder, message)) SendToClientRows(buffer);
  Call(bi::buffer_delete, buffer);
}

// A holder to send the set-up of, when there is a client to send it to.
CInstance* SetupToSend() {
  if (ListSize(Global(g::cl_comp_name)) <= 1) return nullptr;
  CInstance* setup = SetupHolder();
  return SetupReady(setup) ? setup : nullptr;
}

}  // namespace

// (client): message 28 with the whole set-up, the names of its game type and
// map, and whether a map is running.
GAME_SCRIPT(Send_Update_Game_Setup_Silent_To_Client) {
  CInstance* setup = SetupToSend();
  if (!setup) return {};
  Value buffer = Call(bi::buffer_create, 16, kBufferGrow, 1);
  const bool written = WriteToClients(buffer, args[0], QuietFields(setup, InstanceExists(obj::obj_init_level)));
  if (written && IsSet(Get_Client_From_Comp_Name_Minimal({args[0]}))) {
    udp_send({Global(g::udp_socket), Self(v::cli_ip), Self(v::cli_port), buffer});
  }
  Call(bi::buffer_delete, buffer);
  return {};
}

GAME_SCRIPT(Send_Update_Game_Setup_To_All_Clients) {
  if (CInstance* setup = SetupToSend()) {
    SetupToEveryClient(Outgoing(SetupFields<from_host::Setup::Fields>(setup)));
  }
  return {};
}

// Message 28 to every client: the whole set-up with the names of its game
// type and map, then false when a lobby is running and true when a map is
// (both flags while both run).
GAME_SCRIPT(Send_Update_Game_Setup_Silent_To_All_Clients) {
  CInstance* setup = SetupToSend();
  if (!setup) return {};
  const bool lobby = InstanceExists(obj::obj_lobby), map = InstanceExists(obj::obj_init_level);
  Outgoing message(QuietFields(setup, !lobby));
  if (lobby && map) message.Add(from_host::SetupQuiet::Trailing{.inMap = true});
  SetupToEveryClient(message);
  return {};
}

// Does nothing: the players' details reach the clients with their rows.
GAME_SCRIPT(Send_All_Player_Details_To_All_Clients) { return {}; }

}  // namespace game
