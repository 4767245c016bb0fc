// What the host's message handlers share: the datagram being handled, the
// checked reading of its fields, and the dispatch tables of the three stages.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "game/common/game.h"
#include "game/common/lists.h"
#include "game/net_core/dispatch.h"

namespace game::host {

// The datagram being handled: where it came from, its header's computer
// number (also left in the controller's `comp_name`), and its fields read
// by the dispatch (game/net_core/dispatch.h).
using Incoming = net::Message;

// The handler rows of each stage, gathered into the host's one table. Stage
// 1: registered clients while a map room runs. Stage 2: registered clients
// in any room. Stage 3: any sender.
std::span<const net::HandlerEntry> InMapHandlers();
std::span<const net::HandlerEntry> ConnectedHandlers();
std::span<const net::HandlerEntry> AnySenderHandlers();

// Joins whose client has not spoken since (level.unheardJoins): a client's
// first datagram from the address it joined from ends its join's short hold;
// DropUnheardJoins, run with the heartbeat check, removes the clients still
// unheard after it.
void JoinHeard(const Incoming& in);
void DropUnheardJoins(const std::function<void(const Value& computer)>& drop);

// The roster handlers of stage 2 (5, 64 and 93 share one).
void LobbyArrival(const Incoming& in, const net::from_client::ArrivedInLobby& m);
void TeamScoreRequest(const Incoming& in, const net::from_client::TeamScoreRequest& m);
void HoldingAnnouncement(const Incoming& in, const net::from_client::HoldingAnnouncement& m);
void EmergencyClientList(const Incoming& in);
// 54: a client has loaded the map room; the drops in the map and the other
// players' crossbow rounds are sent to it.
void ClientInGame(const Incoming& in, const net::from_client::InGame& m);
// The second half of 54: where the match stands, for the client that
// reported. 51 and 37: the warm-up and the host's in-game state on request.
void CatchUp(const Incoming& in);
// Every player's time in the match (Send_Time_In_Game's mode) to one client.
void SendTimeInGameTo(const Value& client, const Value& mode);
void WarmupRequest(const Incoming& in);
void HostInGameRequest(const Incoming& in);

// Relays of a client's state to every other client: `send` runs when the
// value differs from the one last relayed of that kind for that client and
// net::kRelayGapMs (net_core/level.h) has passed since; a change that comes
// sooner is held, the latest replacing an older one, and SendDueRelays sends
// it once the gap has passed. An event (a respawn) is always news and is held
// the same way. So one client's flood of changes costs the others a few
// relays a second, and they still end with its latest state.
void RelayChange(const Value& client, net::Msg kind, const Value& value, std::function<void()> send);
void RelayEvent(const Value& client, net::Msg kind, std::function<void()> send);
// Sends the held relays that are due, with the host's controller as self;
// a relay of a client that has left is dropped.
void SendDueRelays();

}  // namespace game::host

// The peer clip transfer's handlers of this side's table, written with the
// taunts (game/taunts/transfer_control.cpp).
namespace game::taunts {
// On the host, from a registered client: a chunk request (109) for a clip
// the host holds, a chunk of the client's own clip (110), and a busy answer
// to the host's own request (112).
void HostChunkRequest(const net::Message& in, const net::from_client::TauntChunkRequest& m);
void HostChunk(const net::Message& in);
void HostBusy(const net::Message& in, const net::from_client::TauntThrottle& m);

}  // namespace game::taunts
