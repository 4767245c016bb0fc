// The small recurring host messages: ping request and list, relayed chat,
// ready states, host texts and the answer to a forced start.

#include "game/client_messages/client.h"
#include "game/client_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/send.h"
#include "game/net_core/texts.h"
#include "game/player_registry/scripts.h"

namespace game::client {

namespace {}  // namespace

void PingRequest(const Incoming&) { net::PlainToHost(net::from_client::PingAnswer{}); }

// Pairs the registry does not know are reported once each; the rest are
// applied. A list cut short is dropped whole.
void PingList(const Incoming& in) {
  net::from_host::PingList::Count count;
  std::vector<net::from_host::PingList::Entry> pairs;
  if (!net::ReadPart(in, &count) || !net::ReadParts(in, count.count, &pairs)) return;
  for (const net::from_host::PingList::Entry& pair : pairs) {
    if (IsSet(Get_Client_From_Comp_Name({pair.computer}))) {
      Set_Client_Ping_From_Position({Self(v::cli_position), pair.ping});
    } else {
      net::PlainToHost(net::from_client::EmergencyUpdate{});
    }
  }
}

void ChatLine(const Incoming&, const net::from_host::ChatRelay& m) {
  // Cleaned again here: the host may be another program.
  Value text = net::CleanLine(m.text, net::kChatMax);
  if (text.Text().empty()) return;
  if (IsSet(Get_Client_Exists({m.speaker}))) {
    Message_Player_Message({m.speaker, text});
  } else {
    net::PlainToHost(net::from_client::EmergencyUpdate{});
  }
}

void HostReady(const Incoming& in, const net::from_host::HostReady& m) {
  Console_Add_Text({m.ready ? "Host is ready to start.." : "Host is NOT ready to start"});
  Set_Client_Ready_State({in.sender, m.ready});
}

void PlayerReady(const Incoming&, const net::from_host::ReadyRelay& m) {
  Set_Client_Ready_State({m.computer, m.ready});
}

void HostText(const Incoming&, const net::from_host::Notice& m) {
  Message_Data_Message_Text({net::CleanLine(m.text, net::kNoticeMax)});
}

void ForceStartResult(const Incoming&, const net::from_host::ForceStart& m) {
  const char* result = Same(m.result, 0) ? "Success." : "Failed.";
  Console_Add_Text({std::string("Server responded to request CLIENT_FORCE_SERVER_START. Result - ") + result});
}

void ArrivedInGameRequest(const Incoming&) { Send_Client_In_Game_State({}); }

}  // namespace game::client
