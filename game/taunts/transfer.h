// The handlers of the peer clip transfer's messages, for the rows of the
// host's and the client's dispatch tables.
#pragma once

#include "game/net_core/dispatch.h"

namespace game::taunts {

// On the host, from a registered client: a chunk request (109) for a clip
// the host holds, a chunk of the client's own clip (110), and a busy answer
// to the host's own request (112).
void HostChunkRequest(const net::Message& in, const net::from_client::TauntChunkRequest& m);
void HostChunk(const net::Message& in);
void HostBusy(const net::Message& in, const net::from_client::TauntThrottle& m);

// On a client, from its host: a request for a chunk of this copy's own clip
// (109), a chunk of another player's clip (110), which clips a player has
// (111), a busy answer (112), the note that the host holds this copy's clip
// (114) and a taunt played (115).
void ClientChunkRequest(const net::Message& in, const net::from_host::TauntChunkRequest& m);
void ClientChunk(const net::Message& in);
void ClientAvailable(const net::Message& in, const net::from_host::TauntSlots& m);
void ClientBusy(const net::Message& in, const net::from_host::TauntThrottle& m);
void ClientClipHeld(const net::Message& in);
void ClientPlayTaunt(const net::Message& in, const net::from_host::PlayTaunt& m);
// On a client in a match: which slots the players asked about have, and
// their titles (the answer to 140).
void ClientTauntAnswer(const net::Message& in);

}  // namespace game::taunts
