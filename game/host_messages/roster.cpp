// Stage 2, roster messages of connected clients: arrival in the lobby (5),
// the team score request (64), the holding-area announcement with the
// client's taunts (93) and the emergency client list request (146).
#include <string>
#include <vector>

#include "game/modes/scripts.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/net_core/level.h"
#include "game/net_core/net_core.h"
#include "game/net_core/rate_limits.h"
#include "game/net_core/texts.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game::host {

using namespace net;

namespace {

constexpr int kArrivalsPlaceholder = 11111;
constexpr int kTauntSlots = 3;

Value NewBuffer() { return Call(bi::buffer_create, 16, kBufferGrow, 1); }

// Message 141 for `recipient`: every registry row, then the file id.
void SendClientList(const Incoming& in) {
  namespace List = from_host::ClientList;
  Value buffer = NewBuffer();
  WriteToClients(buffer, in.sender, List::Count{});
  int32_t rows = ListSize(Self(v::icl_comp_name)).Int();
  int count = 0;
  for (int32_t p = 0; p < rows; ++p) {
    Get_Client_From_Position({p});
    const List::Row row{.computer = Whole(Self(v::cli_comp_name)),
                        .name = TextOf(Self(v::cli_play_name)),
                        .ping = PingField(Self(v::cli_ping)),
                        .ready = Whole(Self(v::cli_ready)),
                        .colour = Whole64(Self(v::cli_colour)),
                        .team = Flag(Self(v::cli_team))};
    if (AppendPart(buffer, row)) ++count;
  }
  Value file = Global(g::http_file_id);
  AppendPart(buffer, List::FileId{.fileId = file.IsString() ? file.Text() : ""});
  PatchPart(buffer, kHostHeaderSize, List::Count{.count = count});
  udp_send({Self(v::iudp), in.ip, in.port, buffer});
  Call(bi::buffer_delete, buffer);
}

// Message 142 to every client: who has reached the lobby, and who just did.
void SendLobbyArrivals(const Value& arrived) {
  namespace Arrivals = from_host::LobbyArrivals;
  Value buffer = NewBuffer();
  WriteToClients(buffer, kArrivalsPlaceholder, Arrivals::Count{});
  int32_t rows = ListSize(Self(v::icl_comp_name)).Int();
  int count = 0;
  for (int32_t p = 0; p < rows; ++p) {
    const Arrivals::Entry entry{.computer = Whole(Get_Client_Comp_Name_From_Position({p})),
                                .arrived = Flag(Get_Arrived_In_Lobby_From_Position({p}))};
    if (AppendPart(buffer, entry)) ++count;
  }
  AppendPart(buffer, Arrivals::Announced{.computer = Whole(arrived)});
  PatchPart(buffer, kHostHeaderSize, Arrivals::Count{.count = count});
  net::SendToEveryClient(buffer);
  Call(bi::buffer_delete, buffer);
}

// The taunt slots a client may announce: none while taunts are off, else the
// first game_taunt_num + 1.
bool SlotAllowed(int slot) { return IsSet(Self(v::game_taunts)) && slot < Self(v::game_taunt_num).Real() + 1; }

// Each of 5, 64 and 93 makes the host send to every client (142, 80, a
// roster row) or send a whole client list (141): one of each kind a second
// per client is taken, the rest are dropped unanswered.
bool RosterAnswerAllowed(const Incoming& in) {
  return level.rosterAnswers.Allow(in.sender.Text() + "/" + std::to_string(in.type), CurrentTime());
}

void StoreTaunts(const Value& row, const from_client::HoldingAnnouncement& m) {
  const std::string titles[kTauntSlots] = {m.title1, m.title2, m.title3};
  for (int slot = 0; slot < kTauntSlots; ++slot) {
    ListSet(Global(g::cl_taunt_title)[slot], row, CleanLine(titles[slot], kTitleMax));
  }
}

void AllowTaunts(const Value& row, const from_client::HoldingAnnouncement& m) {
  const bool held[kTauntSlots] = {m.taunt1, m.taunt2, m.taunt3};
  for (int slot = 0; slot < kTauntSlots; ++slot) {
    ListSet(Global(g::cl_has_taunt)[slot], row, SlotAllowed(slot) ? Value(held[slot]) : Value(0));
  }
}

// 5, 64 and 93, each addressed to a host by its computer number; 93 brings
// the sender's taunt slots and titles.
void RosterRequest(const Incoming& in, int32_t host, const from_client::HoldingAnnouncement* holding) {
  // Only a message addressed to this host is taken, titles included.
  if (!Same(host, Self(v::icomputer))) return;
  Value row = Get_Client_Position_From_Name({in.sender});
  if (!(row > -1) || !RosterAnswerAllowed(in)) return;
  if (holding) StoreTaunts(row, *holding);
  Get_Client_From_Comp_Name({in.sender});
  // An arrival is news once: a client already in the lobby that says so
  // again makes nobody's roster change, and is not announced again.
  if (in.id() == Msg::kArrivedInLobby && !IsSet(Get_Arrived_In_Lobby_From_Comp_Name({in.sender}))) {
    Set_Arrived_In_Lobby_From_Comp_Name({in.sender});
    SendLobbyArrivals(in.sender);
    Message_Data_Message({in.sender, "joined the lobby."});
  }
  if (holding) {
    SendClientList(in);
    net::PlainToAllExcept(in.sender, from_host::RosterRow{.computer = Whole(in.sender),
                                                          .name = TextOf(Self(v::cli_play_name)),
                                                          .ping = PingField(Self(v::cli_ping)),
                                                          .ready = 3,
                                                          .colour = Whole64(Self(v::cli_colour)),
                                                          .team = Flag(Self(v::cli_team)),
                                                          .arrived = false});
    AllowTaunts(row, *holding);
  }
  if (in.id() == Msg::kTeamScoreRequest) {
    Send_Team_Scores({});
  }
}

}  // namespace

void LobbyArrival(const Incoming& in, const from_client::ArrivedInLobby& m) { RosterRequest(in, m.host, nullptr); }
void TeamScoreRequest(const Incoming& in, const from_client::TeamScoreRequest& m) {
  RosterRequest(in, m.host, nullptr);
}
void HoldingAnnouncement(const Incoming& in, const from_client::HoldingAnnouncement& m) {
  RosterRequest(in, m.host, &m);
}

// A full client list is a large datagram: one a second per client. Its
// debug line is limited as the dropped-message lines are.
void EmergencyClientList(const Incoming& in) {
  if (!level.clientListAnswers.Allow(in.sender.Text(), CurrentTime())) return;
  SendClientList(in);
  if (MayNoteAbout(in.ip.Text(), CurrentTime()))
    Call(bi::show_debug_message, "Client requested emergency client update!!");
}

}  // namespace game::host
