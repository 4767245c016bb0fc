// Stage 2: messages of connected clients in any room: heartbeats, ping
// answers, chat, ready state, leaving, the player-count request, arrival in
// the lobby, removal requests and the force-start request.
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/net_core/texts.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace host {

namespace {

void Heartbeat(const Incoming& in) { Set_Client_Hearbeat_From_Comp_Name({in.sender}); }

void PingAnswer(const Incoming& in) {
  // An answer before the first ping request measures nothing.
  Value asked = Global(g::check_ping);
  if (!asked.IsNumber()) return;
  Value ping = CurrentTime() - asked.Real();
  if (IsSet(Get_Client_From_Comp_Name({in.sender}))) Set_Client_Ping_From_Position({Self(v::cli_position), ping});
}

// Chat lines and force-start requests are typed by hand: five a second per
// client is more than anyone types.
void Chat(const Incoming& in, const from_client::Chat& m) {
  if (!level.handTyped.Allow(in.sender.Text(), CurrentTime())) return;
  // Relayed to every screen: only the characters a chat line may hold, as
  // many as the entry field takes; a line with nothing left is not sent.
  Value text = CleanLine(m.text, kChatMax);
  if (text.Text().empty()) return;
  net::PlainToAll(from_host::ChatRelay{.speaker = Whole(in.sender), .text = TextOf(text)});
  Message_Player_Message({in.sender, text});
}

// The answer is the whole set-up: one a second per client.
void SetupRequest(const Incoming& in) {
  if (!level.setupAnswers.Allow(in.sender.Text(), CurrentTime())) return;
  Send_Update_Game_Setup_Silent_To_Client({in.sender});
}

void ReadyState(const Incoming& in, const from_client::ReadyState& m) {
  if (!IsSet(Set_Client_Ready_State({in.sender, m.ready}))) return;
  const Value client = in.sender, ready = m.ready;
  RelayChange(client, Msg::kReadyRelay, ready, [client, ready] {
    net::PlainToAll(from_host::ReadyRelay{.computer = Whole(client), .ready = Flag(ready)});
  });
}

// One answer a second per client, as the other requests of one datagram
// are answered.
void PlayerCount(const Incoming& in) {
  if (!level.playerCountAnswers.Allow(in.sender.Text(), CurrentTime())) return;
  net::PlainToClient(in.sender, from_host::PlayerCount{.clients = Whole(ListSize(Self(v::icl_comp_name)))});
}

void ArrivedInLobby(const Incoming& in) { Set_Arrived_In_Lobby_From_Comp_Name({in.sender}); }

// 25, 128, 133: the client leaves; its row goes at the next removal pass.
// Until then more of its leaving messages change nothing and are not
// relayed again.
void Leaving(const Incoming& in) {
  if (!IsSet(Get_Client_From_Comp_Name({in.sender}))) return;
  if (ListFind(Global(g::cl_queue_remove), in.sender) > -1) return;
  const char* notice = in.id() == Msg::kClientLeaving    ? "has hung up his baubles."
                       : in.id() == Msg::kLeftMissingMap ? "left the game due to map not installed."
                                                         : "left the game due to game type not installed.";
  Message_Data_Message({in.sender, notice});
  Remove_Clients_Add({in.sender});
  // Relayed as the type it came as (25 as 26), reliably while a map runs.
  auto relay = [](const auto& view) {
    if (InstanceExists(obj::obj_init_level)) {
      net::ReliableToAll(view);
    } else {
      net::PlainToAll(view);
    }
  };
  const int32_t client = Whole(in.sender);
  switch (in.id()) {
    case Msg::kLeftMissingMap: relay(from_host::LeftMissingMap{.computer = client}); break;
    case Msg::kLeftMissingGameType: relay(from_host::LeftMissingGameType{.computer = client}); break;
    default: relay(from_host::ClientLeft{.computer = client}); break;
  }
}

// 12: a client asks to be removed. A connected client on this host's list is
// queued for removal and answered 13 on the port registered for it; any
// other sender is answered 14 where the datagram came from, never on the
// port its message names, which would make this host send to a port of the
// sender's choosing (at most 20 a second to one address, so that forged
// requests draw a bounded trickle).
void RemovalRequest(const Incoming& in, const from_client::RemovalRequest& m) {
  if (!Same(m.host, Self(v::icomputer))) return;
  if (in.bound && ListFind(Self(v::icl_comp_name), in.sender) > -1) {
    Remove_Clients_Add({in.sender});
    net::ShortTo(in.sender, in.ip, Get_Client_Port_From_Name({in.sender}), from_host::RemovalAcknowledged{});
    return;
  }
  if (!level.removalAnswers.Allow(in.ip.Text(), CurrentTime())) return;
  net::ShortTo(in.sender, in.ip, in.port, from_host::RemovalUnlisted{});
}

void ForceStart(const Incoming& in) {
  if (!level.handTyped.Allow(in.sender.Text(), CurrentTime())) return;
  int result = 0;
  if (InstanceExists(obj::obj_lobby)) {
    if (InstanceExists(obj::obj_create_game)) {
      result = 1;
    } else {
      Target(obj::obj_lobby, v::force_server_start) = 1;
    }
  } else if (InstanceExists(obj::obj_game_state)) {
    if (IsSet(Target(obj::obj_game_state, v::end_of_game).Get())) {
      Target(obj::obj_score_board, v::force_server_start) = 1;
    } else {
      result = 2;
    }
  } else {
    result = 3;
  }
  std::string text = result == 0 ? "Success." : "Failed.";
  Console_Add_Text({Get_Client_Player_Name_From_Name({in.sender}).Text() +
                    " requested CLIENT_FORCE_SERVER_START. Result - " + text});
  net::PlainToClient(in.sender, from_host::ForceStart{.result = result});
}

using net::From;
using net::Msg;

constexpr net::HandlerEntry kConnected[] = {
    net::Route<LobbyArrival>(From::kBound, nullptr),
    net::Route<RemovalRequest>(From::kAnyone, nullptr),
    {Msg::kHeartbeat, From::kBound, nullptr, Heartbeat},
    {Msg::kPingAnswer, From::kBound, nullptr, PingAnswer},
    net::Route<Chat>(From::kBound, nullptr),
    {Msg::kClientLeaving, From::kBound, nullptr, Leaving},
    net::Route<ReadyState>(From::kBound, nullptr),
    net::Route<TeamScoreRequest>(From::kBound, nullptr),
    {Msg::kPlayerCount, From::kBound, nullptr, PlayerCount},
    net::Route<HoldingAnnouncement>(From::kBound, nullptr),
    {Msg::kArrivedInLobbyPlain, From::kBound, nullptr, ArrivedInLobby},
    {Msg::kLeftMissingMap, From::kBound, nullptr, Leaving},
    {Msg::kLeftMissingGameType, From::kBound, nullptr, Leaving},
    {Msg::kEmergencyUpdate, From::kBound, nullptr, EmergencyClientList},
    {Msg::kForceStart, From::kBound, nullptr, ForceStart},
    {Msg::kSetupRequest, From::kBound, nullptr, SetupRequest},
    net::Route<taunts::HostChunkRequest>(From::kBound, nullptr),
    {Msg::kTauntChunk, From::kBound, nullptr, taunts::HostChunk},
    net::Route<taunts::HostBusy>(From::kBound, nullptr),
};

}  // namespace

std::span<const net::HandlerEntry> ConnectedHandlers() { return kConnected; }

}  // namespace host

}  // namespace game
