// The small recurring host messages: ping request and list, relayed chat,
// ready states, host texts and the answer to a forced start.

#include "game/client_messages/client.h"
#include "game/client_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/texts.h"
#include "game/utilities_registry/scripts.h"

namespace game::client {

namespace {
constexpr int kPingAnswer = net::Id(net::Msg::kPingAnswer);
constexpr int kRosterRequest = net::Id(net::Msg::kEmergencyUpdate);
}  // namespace

void PingRequest(const Incoming&) { SendBare(kPingAnswer); }

// Pairs the registry does not know are reported once each; the rest are
// applied. A list cut short is dropped whole.
void PingList(const Incoming& in) {
  std::vector<Value> count;
  std::vector<std::vector<Value>> pairs;
  if (!ReadLayout(in, "u8", &count) || !ReadEntries(in, count[0], "u16 u16", &pairs)) return;
  for (const std::vector<Value>& pair : pairs) {
    if (IsSet(Get_Client_From_Comp_Name({pair[0]}))) {
      Set_Client_Ping_From_Position({Self(v::cli_position), pair[1]});
    } else {
      SendBare(kRosterRequest);
    }
  }
}

void ChatLine(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  // Cleaned again here: the host may be another program.
  Value text = net::CleanLine(f[1], net::kChatMax);
  if (text.Text().empty()) return;
  if (IsSet(Get_Client_Exists({f[0]}))) {
    Message_Player_Message({f[0], text});
  } else {
    SendBare(kRosterRequest);
  }
}

void HostReady(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Console_Add_Text({IsSet(f[0]) ? "Host is ready to start.." : "Host is NOT ready to start"});
  Set_Client_Ready_State({in.sender, f[0]});
}

void PlayerReady(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Set_Client_Ready_State({f[0], f[1]});
}

void HostText(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  Message_Data_Message_Text({net::CleanLine(f[1], net::kNoticeMax)});
}

void ForceStartResult(const Incoming& in) {
  const std::vector<Value>& f = in.f;
  const char* result = Same(f[0], 0) ? "Success." : "Failed.";
  Console_Add_Text({std::string("Server responded to request CLIENT_FORCE_SERVER_START. Result - ") + result});
}

void ArrivedInGameRequest(const Incoming&) { Send_Client_In_Game_State({}); }

}  // namespace game::client
