// The answers the server browser gets before any join: a server's
// description (2), which adds a row to the browser's list and pings the
// server; the ping answer (8), which measures the round trip; and a host's
// punch-through datagram (90), which is answered so that the host's router
// learns this copy's address.
//
// None of them is authenticated, and a sender's address can be forged, so
// the browser is kept from becoming a reflector: a description counts only
// from an address the browser asked (net_core/asked.h) or the server a join
// is pending with; the list holds kRowsMax rows, a full list gives up its
// oldest row that never answered a ping, and new rows and answers to 90 are
// limited per address. A ping answer counts only from its row's address.

#include <string>
#include <vector>

#include "game/client_messages/client.h"
#include "game/common/game_types.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/net_core/asked.h"
#include "game/net_core/message_types.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/net_core/send.h"
#include "game/net_core/scripts.h"
#include "game/net_core/texts.h"
#include "game/player_registry/scripts.h"

namespace game::client {

namespace {

// The most servers the list holds, and the most "ip:port" keys the server
// list keeps of hosts whose punch-through reached this copy. Both grow from
// unauthenticated datagrams (an asked master server can name any number of
// hosts, and each row costs sixteen list entries and its name's text
// pieces), so they are bounded; 64 is more servers than a LAN or the master
// list holds in play, and the oldest key gives way to a new one.
constexpr int32_t kRowsMax = 64;

std::string PortText(const Value& port) { return Call(bi::string, port).Text(); }

bool SameAddress(const Incoming& in, const Value& ip, const Value& port) {
  return ip.IsString() && in.ip.IsString() && ip.Text() == in.ip.Text() && SameNumber(port, in.port);
}

// Whether the description answers a question of this browser.
bool Asked(const Incoming& in) {
  if (!in.port.IsNumber() || !in.ip.IsString()) return false;
  if (net::WasAsked(in.ip.Text(), in.port.Int(), CurrentTime())) return true;
  return NumberOr0(Self(v::join_server)) >= 1 && SameAddress(in, Self(v::join_ip), Self(v::join_pt));
}

// Ten a second per address, fifty in all: what a spoofed flood can make the
// browser send.
bool AnswerAllowed(const Incoming& in) {
  const double now = CurrentTime();
  return level.browserAnswersPerAddress.Allow(in.ip.Text(), now) && level.browserAnswersInAll.Allow("", now);
}

// Room for one more row: a full list gives up its oldest row whose server
// never answered a ping, but not while a join is pending (the join reads
// its row by position); false when nothing can go.
bool MakeRoomForRow() {
  const int32_t rows = ListSize(Self(v::list_ip)).Int();
  if (rows < kRowsMax) return true;
  if (NumberOr0(Self(v::join_server)) >= 1) return false;
  for (int32_t r = 0; r < rows; ++r) {
    if (!SameNumber(ListGet(Self(v::list_ping), r), -1)) continue;
    net::RemoveServerRow(r);
    const double highlighted = NumberOr0(Self(v::game_highlighted));
    if (highlighted > r) Self(v::game_highlighted) = highlighted - 1;
    else if (SameNumber(highlighted, r)) Self(v::game_highlighted) = -1;
    return true;
  }
  return false;
}

void AddServerRow(const Incoming& in, const net::from_host::ServerInfo& info) {
  ListAdd(Self(v::list_ip), in.ip);
  ListAdd(Self(v::list_name), info.gameName);
  ListAdd(Self(v::list_type), info.gameType);
  ListAdd(Self(v::list_type_name), info.gameTypeName);
  ListAdd(Self(v::list_play), info.players);
  ListAdd(Self(v::list_max), info.playerLimit);
  ListAdd(Self(v::list_map_name), info.mapName);
  ListAdd(Self(v::list_pass), info.password);
  ListAdd(Self(v::list_ping), -1);
  ListAdd(Self(v::list_selected), -1);
  ListAdd(Self(v::list_port), in.port);
  ListAdd(Self(v::list_host_name), in.sender);
  Text_Get_Lists_Local({info.gameName, font::fnt_menu_subtext});
  const struct {
    v::Instance rows, pieces;
  } kPieces[] = {{v::list_name_list, v::lc_text_list},
                 {v::list_name_col, v::lc_tcol_list},
                 {v::list_name_space, v::lc_width_list}};
  for (const auto& p : kPieces) {
    Value row = ListCreate();
    Value pieces = Self(p.pieces);
    for (int32_t i = 0; i < ListSize(pieces).Int(); ++i) ListAdd(row, ListGet(pieces, i));
    ListAdd(Self(p.rows), row);
  }
  Text_Get_Lists_Local_Destroy({});
  ListAdd(Self(v::list_ping_time), CurrentTime());
  net::PlainTo(Self(v::iudp), in.ip, in.port, net::from_client::BrowserPing{.host = net::Whole(in.sender)});
  Call(bi::show_debug_message,
       Value("server listed: " + info.gameName + " at " + in.ip.Text() + ":" + PortText(in.port)));
}

}  // namespace

// A description comes from anyone on the network: one naming a player limit
// outside the set-up form's row is dropped, and its texts are cleaned and cut
// to what the browser shows before they reach the list.
void ServerDescription(const Incoming& in, const net::from_host::ServerInfo& m) {
  if (m.playerLimit > game_type::kLastPlayerLimit || !Asked(in)) return;
  net::from_host::ServerInfo info = m;
  info.gameName = net::CleanLine(m.gameName, net::kGameNameMax).Text();
  info.gameTypeName = net::CleanLine(m.gameTypeName, net::kOptionNameMax).Text();
  info.mapName = net::CleanLine(m.mapName, net::kOptionNameMax).Text();
  Self(v::name) = info.gameName;
  Self(v::type) = info.gameType;
  Self(v::type_string) = info.gameTypeName;
  Self(v::current_players) = info.players;
  Self(v::max_players) = info.playerLimit;
  Self(v::map_string) = info.mapName;
  Self(v::pass) = info.password;
  Self(v::sv_port) = in.port;
  if (!Self(v::list_host_name).Get().IsNumber()) return;  // only the browser holds a server list
  if (ListFind(Self(v::list_host_name), in.sender) < 0 && AnswerAllowed(in) && MakeRoomForRow()) AddServerRow(in, info);
  if (!InstanceExists(obj::obj_serverlist)) return;
  Hole_Punch_Clear_Specific({in.sender});
  const Value key = in.ip.Text() + ":" + PortText(in.port);
  Value punches = Target(obj::obj_serverlist, v::successful_punches).Get();
  if (punches.IsNumber() && ListFind(punches, key) < 0) {
    if (ListSize(punches) >= kRowsMax) ListDelete(punches, 0);
    ListAdd(punches, key);
  }
}

void ServerPingAnswer(const Incoming& in) {
  if (!Self(v::list_host_name).Get().IsNumber()) return;
  const Value row = ListFind(Self(v::list_host_name), in.sender);
  if (row < 0 || !SameAddress(in, ListGet(Self(v::list_ip), row), ListGet(Self(v::list_port), row))) return;
  const Value sent = ListGet(Self(v::list_ping_time), row);
  if (!sent.IsNumber()) return;
  ListSet(Self(v::list_ping), row, CurrentTime() - sent.Real());
}

void PunchFromHost(const Incoming& in, const net::from_host::PunchHost& m) {
  if (!InstanceExists(obj::obj_serverlist) && !InstanceExists(obj::obj_init_level)) return;
  if (!AnswerAllowed(in)) return;
  Self(v::connect_ty) = m.connectType;
  Self(v::hole_punch_text) = "GOT HOLE PUNCH FROM name: " + PortText(in.sender) + ", ip: " + IP_Hide({in.ip}).Text() +
                             ", port: " + PortText(in.port) + ", option: " + PortText(m.connectType);
  net::PlainTo(Self(v::iudp), in.ip, in.port, net::from_client::ServerInfoProbe{});
  if (in.port.IsNumber()) net::NoteAddressAsked(in.ip.Text(), in.port.Int(), in.port.Int(), CurrentTime());
}

}  // namespace game::client
