// UDP punch-through: the table of peers to spray (eight parallel lists), the
// host's reading of waiting clients from the keep-alive reply, and the
// sprays of message 90 (host) and 91 (client) at a peer's public port and the
// nine ports above it, for three seconds after each request.
//
// The addresses come from the master server's reply, so a record is taken
// only with a peer's IPv4 address (not 0.0.0.0, a broadcast or a multicast
// group), whole numbers in their ranges and a port range that fits below
// 65536; a peer already in the table is refreshed, not added again, and the
// table holds at most kMaxRows peers: a bad or hostile reply cannot turn the
// host into a sprayer of arbitrary traffic.
#include <algorithm>

#include "game/common/lists.h"
#include "game/net_core/asked.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr v::Instance kPunchLists[] = {v::web_explore_db_id, v::web_explore_ip,       v::web_explore_port,
                                       v::web_explore_name,  v::web_explore_time_max, v::web_explore_pr_ip,
                                       v::web_explore_pr_pt, v::web_explore_first};
constexpr double kRowLifeMs = 3000;
constexpr int kPortsPerPeer = 10;
constexpr int kMaxRows = 16;
constexpr int kHostPunchType = 90;
constexpr int kClientPunchType = 91;

int32_t Rows() { return ListSize(Self(v::web_explore_db_id)).Int(); }
Value Cell(v::Instance list, int32_t row) { return ListGet(Self(list), row); }

void DeleteRow(int32_t row) {
  for (v::Instance list : kPunchLists) ListDelete(Self(list), row);
}

void ExpireOldest() {
  if (Rows() > 0 && CurrentTime() > Cell(v::web_explore_time_max, 0).Real()) DeleteRow(0);
}

std::string PeerText(int32_t row) {
  return Cell(v::web_explore_name, row).Text() + " @ addr: " + IP_Hide({Cell(v::web_explore_ip, row)}).Text() + ":" +
         Cell(v::web_explore_port, row).Text();
}

// The first attempt towards a peer is logged once.
void LogFirstAttempt(int32_t row, const char* who) {
  if (!IsSet(Cell(v::web_explore_first, row))) return;
  TellPlayer(std::string("Initiate UDP punch through. ") + who + PeerText(row));
  ListSet(Self(v::web_explore_first), row, 0);
}

void Spray(const Value& socket, int32_t row, const Value& buffer) {
  for (int port_up = 0; port_up < kPortsPerPeer; ++port_up) {
    Self(v::port_up) = port_up;
    udp_send({socket, Cell(v::web_explore_ip, row), Cell(v::web_explore_port, row).Real() + port_up, buffer});
  }
}

// One record "db id,ip,port,computer,local ip,local port,...": appended when
// it is well formed.
void ReadRecord(const Value& record) {
  if (Call(bi::string_count, ",", record).Real() < 6) return;
  Value fields = Explode({record, ","});
  Self(v::explode2) = fields;
  if (!fields.IsArray() || fields.Length() < 6) return;
  if (!Same(Call(bi::string_count, ".", fields[1]), 3)) return;
  if (!IsPeerAddress(fields[1].Text()) || !IsSet(Is_Numeric({fields[0]})) ||
      !IsWholeNumberIn(fields[3].Text(), 10000, 65535) ||
      !IsWholeNumberIn(fields[2].Text(), 1, 65535 - (kPortsPerPeer - 1)) ||
      !IsWholeNumberIn(fields[5].Text(), 0, 65535)) {
    return;
  }
  const Value known = ListFind(Self(v::web_explore_name), Call(bi::real, fields[3]));
  if (known > -1) {
    ListSet(Self(v::web_explore_time_max), known, CurrentTime() + kRowLifeMs);
    return;
  }
  if (Rows() >= kMaxRows) return;
  ListAdd(Self(v::web_explore_db_id), Call(bi::real, fields[0]));
  ListAdd(Self(v::web_explore_ip), fields[1]);
  ListAdd(Self(v::web_explore_port), Call(bi::real, fields[2]));
  ListAdd(Self(v::web_explore_name), Call(bi::real, fields[3]));
  ListAdd(Self(v::web_explore_time_max), CurrentTime() + kRowLifeMs);
  ListAdd(Self(v::web_explore_pr_ip), fields[4]);
  ListAdd(Self(v::web_explore_pr_pt), Call(bi::real, fields[5]));
  ListAdd(Self(v::web_explore_first), 1);
  TellPlayer("Received UDP punch through request " + IP_Hide({fields[1]}).Text() + ":" + fields[2].Text());
  Cluster_Send_Time_Adjust({5});
}

void ReadKeepAliveReply() {
  Self(v::http_handled) = 1;
  if (!Same(AsyncEntry("status"), 0)) return;
  Value text = HTTP_Clean_Reply_Beginning({AsyncEntry("result").Text()});
  std::string reply = text.Text();
  if (reply == "0" || reply.empty() || reply.find('|') == std::string::npos) return;
  Value records = Explode({text, "|"});
  Self(v::explode) = records;
  if (!records.IsArray() || !IsSet(Is_Numeric({records[0]}))) return;
  int32_t announced = Call(bi::real, records[0]).Int();
  // A count beyond the records that follow stops at the last one; no reply
  // walks more records than the table holds.
  int32_t last = std::min({announced, records.Length() - 1, kMaxRows});
  for (int32_t s = 1; s <= last; ++s) {
    Self(v::s) = s;
    ReadRecord(records[s]);
  }
}

}  // namespace

GAME_SCRIPT(Hole_Punch_Create) {
  MakeLists(kPunchLists);
  return {};
}

GAME_SCRIPT(Hole_Punch_Clear) {
  ClearLists(kPunchLists);
  return {};
}

GAME_SCRIPT(Hole_Punch_Destroy) {
  DestroyLists(kPunchLists);
  return {};
}

// (computer number): the peer answered; its first row goes. 1 when found.
GAME_SCRIPT(Hole_Punch_Clear_Specific) {
  if (Rows() == 0) return 0;
  Value row = ListFind(Self(v::web_explore_name), args[0]);
  if (row < 0) return 0;
  TellPlayer("Hole punch success! ID: " + args[0].Text() + " @ addr: " +
             IP_Hide({Cell(v::web_explore_ip, row.Int())}).Text() + ":" + Cell(v::web_explore_port, row.Int()).Text());
  DeleteRow(row.Int());
  return 1;
}

// Counts through the rows and changes nothing.
GAME_SCRIPT(Hole_Punch_Remove) {
  for (int32_t i = 0; i < Rows(); ++i) Self(v::gen_i) = i;
  return {};
}

GAME_SCRIPT(Server_Find_Clients_HTTP) {
  Value id = AsyncEntry("id");
  if (id == Self(v::create_net_server)) ReadKeepAliveReply();
  if (id == Self(v::server_update_client_port) && Same(AsyncEntry("status"), 0)) {
    Value text = HTTP_Clean_Reply_Beginning({AsyncEntry("result").Text()});
    if (!text.Text().empty()) TellPlayer(text);
  }
  return {};
}

// Host: one expiry, then message 90 to every row's ten ports.
GAME_SCRIPT(Hole_Punch_Server_Side) {
  ExpireOldest();
  Self(v::glob_buffer) = Global(g::buffer);
  Value buffer = Self(v::glob_buffer);
  for (int32_t i = 0; i < Rows(); ++i) {
    LogFirstAttempt(i, "Client name: ");
    Standard_Header_Local({Cell(v::web_explore_name, i), kHostPunchType, buffer});
    Write(buffer, kU8, 0);
    Spray(Self(v::iudp), i, buffer);
  }
  return {};
}

// Client (the browser): one expiry, then message 91 to every row's ten ports.
GAME_SCRIPT(Hole_Punch_Client_Side) {
  ExpireOldest();
  Value buffer = Global(g::buffer);
  for (int32_t i = 0; i < Rows(); ++i) {
    LogFirstAttempt(i, "Host name: ");
    Standard_Client_Header({kClientPunchType});
    Write(buffer, kU8, 0);
    Spray(Global(g::udp_socket), i, buffer);
    const int first = Cell(v::web_explore_port, i).Int();
    NoteAddressAsked(Cell(v::web_explore_ip, i).Text(), first, first + kPortsPerPeer - 1, CurrentTime());
  }
  return {};
}

}  // namespace game
