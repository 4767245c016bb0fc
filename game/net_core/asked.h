// What the server browser asked for a description (messages 9, 91 and 94,
// and the join request to a typed address), so that only answers to its own
// questions make rows of its list: after a LAN broadcast any address may
// answer, from a port the broadcast went to; after a probe or a
// punch-through spray, the address it went to, from one of its ports. Each
// question is answered for kAskedMs; the tables are bounded. A browser that
// opens starts a new level (level.h), without the questions of the last.
#pragma once

#include <string>

namespace game::net {

inline constexpr double kAskedMs = 10000;

void NoteBroadcastAsked(int port, double nowMs);
void NoteAddressAsked(const std::string& ip, int firstPort, int lastPort, double nowMs);
// Whether an answer from ip:port answers a question of the last kAskedMs.
bool WasAsked(const std::string& ip, int port, double nowMs);

}  // namespace game::net
