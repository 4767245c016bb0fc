// The host's answers to a join request and to a password check, handled by
// the server browser while this copy is not joined.

#include <cmath>
#include <string>

#include "game/client_messages/client.h"
#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/net_core/scripts.h"
#include "game/net_core/texts.h"

namespace game::client {

namespace {

// Takes over the assigned number and the host's address, then hands the
// arrival over to the holding area. The dispatch lets only the server the
// join went to reach this (its address is the join's), and the packet
// record starts afresh: an earlier host's numbers mean nothing for this one.
void Accept(const Incoming& in, int32_t computer, bool tauntsAllowed, int32_t tauntCount,
            const std::string& lineStart) {
  if (!InstanceExists(obj::obj_serverlist)) return;
  if (std::floor(NumberOr0(Self(v::join_server))) <= 0) return;
  if (IsSet(Global(g::connected))) return;
  Global(g::computer_name) = computer;
  Global(g::taunts_allow) = tauntsAllowed ? Value(tauntCount + 1) : Value(0);
  Self(v::icomputer) = computer;
  Global(g::connected) = 1;
  Global(g::host_ip) = Self(v::join_ip);
  Global(g::host_port) = Self(v::join_pt);
  Packet_Number_Create_List({});
  Packet_Number_Reset({});
  Global(g::host_comp_name) = in.sender;
  Self(v::ihost) = in.sender;
  Console_Add_Text({Value(lineStart) + Global(g::player_name) + " connected."});
  Call(bi::show_debug_message, "joined as client " + Value(computer).Text());
  Self(v::kill) = 1;
  InstanceCreate(0, 0, obj::obj_holding_area);
  InstanceDestroy();
}

// A refusal always shows its line (and writes it to the output); the
// browser, when there is one, keeps the outcome for its notice.
void Refuse(const char* line, v::Instance flag) {
  Console_Add_Text({line});
  Call(bi::show_debug_message, Value(std::string("join refused: ") + line));
  if (InstanceExists(obj::obj_serverlist)) Self(flag) = 1;
}

}  // namespace

void JoinAccepted(const Incoming& in, const net::from_host::JoinAccepted& m) {
  Accept(in, m.computer, m.tauntsAllowed, m.tauntCount, "");
}
void JoinAcceptedInMatch(const Incoming& in, const net::from_host::JoinAcceptedInMatch& m) {
  Accept(in, m.computer, m.tauntsAllowed, m.tauntCount, "[SERVER]: ");
}

void ServerFull(const Incoming&) { Refuse("[SERVER]: Server if full.", v::join_replied_full); }

void Banned(const Incoming&) {
  Refuse("[SERVER]: The IP and port combination was previously banned from this server.", v::join_replied_banned);
}

void WrongPassword(const Incoming&) { Refuse("[SERVER]: Wrong password for this server.", v::join_replied_wrong_pass); }

void WrongVersion(const Incoming&, const net::from_host::WrongVersion& m) {
  const Value version = net::CleanLine(m.version, net::kVersionMax);
  Console_Add_Text({Value("[SERVER]: Incorrect version. Server version is ") + version + ". Client version is " +
                    Global(g::game_version)});
  if (!InstanceExists(obj::obj_serverlist)) return;
  Self(v::join_server_version) = version;
  Self(v::join_replied_version) = 1;
}

// A verdict counts only for the password dialog that asked that server:
// the address and port it sent its check to, and its request's id.
void PasswordVerdict(const Incoming& in, const net::from_host::PasswordCheck& m) {
  Self(v::passw_id) = m.requestId;
  Self(v::passw_resp) = m.match;
  With(obj::obj_enter_password, [&] {
    Value ip = Self(v::sip);
    const bool fromAsked = ip.IsString() && in.ip.IsString() && ip.Text() == in.ip.Text() &&
                           SameNumber(Self(v::sport), in.port);
    if (fromAsked && SameNumber(Self(v::reply_id), m.requestId)) {
      Self(v::got_reply) = 1;
      Self(v::join_allowed) = m.match;
      Call(bi::show_debug_message, m.match ? "password accepted by the host" : "password refused by the host");
    }
  });
}

}  // namespace game::client
