// One dispatch for every datagram of the game socket, on the host and on a
// client alike:
//
//   datagram -> header -> handler table lookup -> sender check (the bound
//   ip:port) -> fields read whole -> packet number -> reliable confirmation
//   -> handler
//
// Each side gives a table of HandlerEntry rows, one per message type it
// takes: who may send it, the room condition it is taken in, and the typed
// handler. The handler receives the message with the fields of the type's
// row in the message table already read and range-checked (Message::f); a
// type whose layout is left to its handler reads the rest of the datagram
// with Message::rest. Adding a handler is one row and one function.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "game/common/game.h"
#include "game/net_core/message_types.h"
#include "game/net_core/wire.h"

namespace game::net {

// Who may send a type.
enum class From : uint8_t {
  kBound,       // the peer this copy is bound to: the host, or a registered client at its ip:port
  kAnyone,      // any sender (discovery, join requests, replies to them)
  kJoinTarget,  // the server a join request went to, while the join is pending
};

// The datagram being handled.
struct Message {
  Value ip;
  Value port;
  Value buffer;  // the runner's buffer, read position after the header
  int32_t size = 0;
  Value sender;  // the header's computer number
  Value packet;  // the host header's packet number (host datagrams only)
  int type = 0;
  bool bound = false;     // from the bound peer
  std::vector<Value> f;   // the row's fields, read and checked
  Value reliableId;       // a reliable client message's trailing id
  ByteReader rest;        // after the header and the row's fields

  Msg id() const { return static_cast<Msg>(type); }
};

using Handler = void (*)(const Message&);
// A room condition; null for any room.
using Gate = bool (*)();

struct HandlerEntry {
  Msg type;
  From from;
  Gate gate;
  Handler handle;
};

// What differs between the two sides.
struct Side {
  Direction incoming;
  std::span<const HandlerEntry> handlers;
  // Whether the datagram comes from the bound peer.
  bool (*isBound)(const Message&);
  // Whether it comes from the server a pending join went to (null: never).
  bool (*isJoinTarget)(const Message&);
  // Whether a bound peer's datagram is new (packet numbers); null: always.
  bool (*isNew)(const Message&);
  // Runs for every new datagram of the bound peer (null: nothing).
  void (*boundContact)(const Message&);
  // Confirms a reliable message; true when it is new and is to take effect.
  bool (*confirm)(const Message&);
};

// Counters of what the dispatch did, per receiving side.
struct DispatchCounts {
  uint64_t handled = 0;
  uint64_t shortDropped = 0;    // ended before its last field
  uint64_t invalidDropped = 0;  // a value outside its range (confirmed when reliable)
  uint64_t refused = 0;         // sender not allowed, or no handler
};
DispatchCounts& Counts(Direction incoming);

// Dispatches a datagram whose header has been read (the fields of `m` up to
// `type` set, `rest` positioned after the header).
void Dispatch(const Side& side, Message& m);

// Whether a datagram's bytes may be shown in a network dump: not a client's
// password check or direct join request, which carry the password in clear.
bool MayDumpDatagram(const uint8_t* bytes, int32_t size);

// Whether a row of the type in the direction is confirmed by its receiver
// (reliable rows; the in-match rows only while a map room runs).
bool IsReliable(int type, Direction direction);

}  // namespace game::net
