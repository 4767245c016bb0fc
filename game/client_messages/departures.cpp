// Players leaving: this copy kicked or banned, another player kicked,
// banned or gone, and the host leaving. Departed rows are queued for the
// next removal pass, so they are still there while the message is handled.

#include "game/client_messages/client.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/hud/scripts.h"
#include "game/net_core/scripts.h"
#include "game/net_core/texts.h"
#include "game/player_registry/scripts.h"

namespace game::client {

namespace {

constexpr const char* kTimedOut = "timed out";
constexpr const char* kBanned = "was banned from this server. ";

// The notice of a kick; the host's reason is cleaned and cut like a notice.
Value KickNotice(const Value& reason) {
  if (reason.IsString() && reason.Text() == kTimedOut) return reason;
  return Value("was kicked. ") + net::CleanLine(reason, net::kNoticeMax);
}

// The connection is over: no packet number of this host counts any more.
void Disconnect() {
  Global(g::connected) = 0;
  Self(v::iconnected) = 0;
  Packet_Number_Create_List({});
  Packet_Number_Reset({});
}

// One player gone for the given reason: notice and removal, when listed.
void PlayerLeft(int32_t computer, const char* text) {
  if (IsSet(Get_Client_From_Comp_Name({computer}))) {
    Message_Data_Message({computer, text});
    Remove_Clients_Add({computer});
  }
}

// A notice about another player is confirmed in a match only once it has
// taken effect: one about a player this copy does not list yet goes
// unconfirmed, so the host sends it again.
void ConfirmInMatch(const Incoming& in) {
  if (InstanceExists(obj::obj_init_level)) Important_Client_Received({in.packet});
}

}  // namespace

// Never confirmed: this copy leaves, and stops reading the host's datagrams.
void Kicked(const Incoming&, const net::from_host::Kicked& m) {
  Self(v::c_reason) = m.reason;
  RuleLog("this copy was removed by the host: " + KickNotice(m.reason).Text());
  Message_Data_Message({Global(g::computer_name), KickNotice(m.reason)});
  Self(v::kicked) = m.reason == kTimedOut ? 1 : 2;
  Disconnect();
}

void OtherKicked(const Incoming& in, const net::from_host::OtherKicked& m) {
  Self(v::c_reason) = m.reason;
  if (!IsSet(Get_Client_Exists({m.computer}))) return;
  RuleLog("player " + RuleNumber(m.computer) + " was removed by the host: " + KickNotice(m.reason).Text());
  Message_Data_Message({m.computer, KickNotice(m.reason)});
  Remove_Clients_Add({m.computer});
  ConfirmInMatch(in);
}

void HostLeft(const Incoming&) {
  Console_Add_Text({"Host has left the game"});
  Self(v::host_left) = 1;
  Packet_Number_Create_List({});
  Packet_Number_Reset({});
}

void ClientLeft(const Incoming&, const net::from_host::ClientLeft& m) {
  PlayerLeft(m.computer, "has hung up his baubles.");
}
void LeftMissingMap(const Incoming&, const net::from_host::LeftMissingMap& m) {
  PlayerLeft(m.computer, "left the game due to map not installed.");
}
void LeftMissingGameType(const Incoming&, const net::from_host::LeftMissingGameType& m) {
  PlayerLeft(m.computer, "left the game due to game type not installed.");
}

void BannedHere(const Incoming&) {
  Message_Data_Message({Global(g::computer_name), kBanned});
  Self(v::banned) = 1;
  Disconnect();
}

void OtherBanned(const Incoming& in, const net::from_host::OtherBanned& m) {
  if (!IsSet(Get_Client_Exists({m.computer}))) return;
  Message_Data_Message({m.computer, kBanned});
  Remove_Clients_Add({m.computer});
  ConfirmInMatch(in);
}

}  // namespace game::client
