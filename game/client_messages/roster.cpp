// The host's roster on the client: the full list sent on joining, single
// new rows, lobby arrivals, the roster size and the lobby-open call.

#include <cmath>

#include "game/client_messages/client.h"
#include "game/client_messages/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/net_core/send.h"
#include "game/net_core/texts.h"
#include "game/player_registry/scripts.h"

namespace game::client {

namespace {

constexpr const char* kJoinedLobby = "joined the lobby.";

// Rows a client keeps at most, well above the ten players a game holds: no
// roster from the host makes the registry grow past it.
constexpr int kRegistryRowsMax = 32;

bool Listed(const Value& computer) { return IsSet(Get_Client_Exists_From_Comp_Name({computer})); }

// A row the host sent: address "0", port 0, no scores yet. False when the
// registry is full and nothing was added.
bool AddRow(const Value& computer, const Value& name, const Value& ping, const Value& ready, const Value& colour,
            const Value& team) {
  if (ListSize(Global(g::cl_comp_name)) >= kRegistryRowsMax) return false;
  Add_Client_To_List({computer, "0", 0, name, ping, 0, 0, 0, 0, 0, ready, colour, team});
  return true;
}

// Whether the number was announced less than 6000 ms ago by this room
// object; records the announcement otherwise. An object without the
// announcement lists has announced nothing.
bool AnnouncedRecently(const Value& computer) {
  if (!Self(v::lobby_game_joined_comp).Get().IsNumber()) return false;
  return IsSet(Lobby_Game_Join_Informed({computer}));
}

void Announce(const Value& computer, const Value& ready) {
  if (AnnouncedRecently(computer)) return;
  if (SameNumber(ready, 2) || SameNumber(ready, 3)) return;
  Message_Data_Message({computer, kJoinedLobby});
}

}  // namespace

void Roster(const Incoming& in) {
  namespace List = net::from_host::ClientList;
  List::Count count;
  std::vector<List::Row> entries;
  List::FileId fileId;
  if (!net::ReadPart(in, &count) || !net::ReadParts(in, count.count, &entries) || !net::ReadPart(in, &fileId)) return;
  for (const List::Row& e : entries) {
    if (Listed(e.computer) || !AddRow(e.computer, net::CleanName(e.name), e.ping, e.ready, e.colour, e.team)) continue;
    if (SameNumber(e.computer, Self(v::icomputer))) Global(g::recognised) = 1;
    AnnouncedRecently(e.computer);
    if (InstanceExists(obj::obj_lobby)) Set_Arrived_In_Lobby_From_Comp_Name({e.computer});
  }
  Global(g::http_file_id) = fileId.fileId;
  if (InstanceExists(obj::obj_holding_area)) Target(obj::obj_holding_area, v::got_client_list) = 1;
}

void LobbyArrivals(const Incoming& in) {
  namespace Arrivals = net::from_host::LobbyArrivals;
  Arrivals::Count count;
  std::vector<Arrivals::Entry> entries;
  Arrivals::Announced announced;
  if (!net::ReadPart(in, &count) || !net::ReadParts(in, count.count, &entries) || !net::ReadPart(in, &announced)) {
    return;
  }
  for (const Arrivals::Entry& e : entries) {
    if (e.arrived) Set_Arrived_In_Lobby_From_Comp_Name({e.computer});
  }
  Message_Data_Message({announced.computer, kJoinedLobby});
}

void RosterSize(const Incoming&, const net::from_host::PlayerCount& m) {
  Self(v::server_list) = m.clients;
  Self(v::got_num_clients) = 1;
}

void LobbyOpen(const Incoming&) {
  if (InstanceExists(obj::obj_init_level)) {
    Self(v::return_to_lobby) = 1;
    Self(v::kill) = 1;
    return;
  }
  net::PlainToHost(net::from_client::ArrivedInLobbyPlain{});
}

void PlayerJoined(const Incoming&, const net::from_host::RosterRow& m) {
  const bool wasListed = Listed(Self(v::comp_for));
  const Value& computer = m.computer;
  if (!Listed(computer)) {
    if (!AddRow(computer, net::CleanName(m.name), m.ping, m.ready, m.colour, m.team)) return;
    if (!SameNumber(computer, Global(g::computer_name))) {
      if (wasListed) Announce(computer, m.ready);
    } else {
      Global(g::recognised) = 1;
      Announce(computer, m.ready);
    }
  } else {
    Value row = Get_Client_Position_From_Name({computer});
    const bool arrived = IsSet(ListGet(Global(g::cl_arrived_in_lobby), row));
    if (!arrived && m.arrived && InstanceExists(obj::obj_lobby)) {
      Message_Data_Message({computer, kJoinedLobby});
    }
  }
  if (m.arrived) Set_Arrived_In_Lobby_From_Comp_Name({computer});
}

}  // namespace game::client
