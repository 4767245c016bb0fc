// What the host's message handlers share: the datagram being handled, the
// checked reading of its fields, and the dispatch tables of the three stages.
#pragma once

#include <span>
#include <vector>

#include "game/common/game.h"
#include "game/common/lists.h"

namespace game::host {

// The datagram being handled: where it came from and its buffer, positioned
// just after the 3-byte client header. `sender` is the header's computer
// number (also left in the controller's `comp_name`).
struct Incoming {
  Value ip;
  Value port;
  Value buffer;
  int32_t size = 0;
  Value sender;
  int type = 0;
};

using Handler = void (*)(const Incoming&);
struct Route {
  int type;
  Handler handle;
};

// Stage 1: connected clients while a map room runs. Stage 2: connected
// clients in any room. Stage 3: any sender.
std::span<const Route> InMapRoutes();
std::span<const Route> ConnectedRoutes();
std::span<const Route> AnySenderRoutes();

// The roster handlers of stage 2 (5, 64 and 93 share one).
void RosterRequest(const Incoming& in);
void EmergencyClientList(const Incoming& in);

// Reads the message's fields as the message table lays them out (a reliable
// message's trailing id included as the last value). False, with nothing
// read, when the datagram ends before the last field; the caller then drops
// the message.
bool ReadMessage(const Incoming& in, bool reliable, std::vector<Value>* fields);

// Reads fields of the given layout ("u16 bool string ...") from the
// buffer's position, all or nothing, as ReadMessage does: for messages whose
// layout depends on a field read before.
bool ReadLayout(const Incoming& in, const char* fields, std::vector<Value>* out);

// Confirms a reliable message's id to its sender; true when the message is
// new and is to take effect.
bool ConfirmReliable(const Incoming& in, const Value& id);

// A (value, buffer type) pair of a message.
struct Pair {
  Value value;
  int type;
};

// Queues a reliable message for every client (1000 ms between tries, five at
// most), all under one new packet number.
void ReliableToAll(int type, std::initializer_list<Pair> pairs);
// Sends one unreliable message to every client, or to one client.
void PlainToAll(int type, std::initializer_list<Pair> pairs);
void PlainToClient(int type, const Value& client, std::initializer_list<Pair> pairs);
void PlainToAllExcept(int type, const Value& excluded, std::initializer_list<Pair> pairs);
// Queues a reliable message for every client but one.
void ReliableToAllExcept(int type, const Value& excluded, std::initializer_list<Pair> pairs);

// Counted broadcasts (the ping list, the event batches): the host header with
// the recipient placeholder 55555 and a new packet number, the type, and a
// u8 count at offset 7 that the writer patches once the entries are in.
inline constexpr int kCountOffset = 7;
void BeginCountedBroadcast(const Value& buffer, int type, int count);
// Sends the written part of the buffer to every client row through the
// controller's socket, each copy with its recipient patched in.
void SendToEveryClient(const Value& buffer);

}  // namespace game::host
