// One dispatch for every datagram of the game socket, on the host and on a
// client alike:
//
//   datagram -> header -> handler table lookup -> sender check (the bound
//   ip:port) -> fields read whole -> packet number -> reliable confirmation
//   -> handler
//
// Each side gives a table of HandlerEntry rows, one per message type it
// takes: who may send it, the room condition it is taken in, and the
// handler. A fixed-layout row's handler takes the message and the row's typed
// view (message_views.h), its fields read straight from the datagram and
// range-checked, and is entered as Route<Handler>(from, gate); a type whose
// layout is left to its handler reads the rest of the datagram with
// Message::rest. Adding a handler is one row and one function.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "game/common/game.h"
#include "game/net_core/message_types.h"
#include "game/net_core/message_views.h"
#include "game/net_core/wire.h"

namespace game::net {

// Who may send a type.
enum class From : uint8_t {
  kBound,       // the peer this copy is bound to: the host, or a registered client at its ip:port
  kAnyone,      // any sender (discovery, join requests, replies to them)
  kJoinTarget,  // the server a join request went to, while the join is pending
};

struct Side;

// The datagram being handled.
struct Message {
  Value ip;
  Value port;
  Value buffer;  // the runner's buffer, read position after the header
  int32_t size = 0;
  Value sender;  // the header's computer number
  Value packet;  // the host header's packet number (host datagrams only)
  int type = 0;
  bool bound = false;  // from the bound peer
  Value reliableId;    // a reliable client message's trailing id
  WireReader rest;     // after the header and the row's fields

  Msg id() const { return static_cast<Msg>(type); }
};

// An open row's handler reads its parts from the runner buffer's read
// position, where the scripts it calls read on: a reader from there (within
// the datagram), and the position moved to where a reader stands.
WireReader BufferReader(const Message& in);
void MoveBufferTo(const Message& in, const WireReader& reader);

// Reads a part of an open row at the buffer's read position, all or
// nothing: the position moves past the part only when it was read whole.
template <class Part>
bool ReadPart(const Message& in, Part* out) {
  WireReader reader = BufferReader(in);
  if (!ReadPart(&reader, out)) return false;
  MoveBufferTo(in, reader);
  return true;
}
template <class Part>
bool ReadParts(const Message& in, int count, std::vector<Part>* out) {
  WireReader reader = BufferReader(in);
  if (!ReadParts(&reader, count, out)) return false;
  MoveBufferTo(in, reader);
  return true;
}

using Handler = void (*)(const Message&);
// A condition the message is taken in: the room, or what the handler needs
// before a reliable message is confirmed (a message refused by its gate is
// left unconfirmed, so its sender resends it). Null: always.
using Gate = bool (*)();

struct HandlerEntry;
// Reads a fixed row's fields into its typed view and runs the handler with
// it when Admit lets it.
using ViewRunner = void (*)(const Side& side, const HandlerEntry& entry, Message& m);

struct HandlerEntry {
  Msg type;
  From from;
  Gate gate;
  // A handler of the message alone: an open row's, which reads the rest
  // itself, or a fixed row's that needs none of its fields (they are read
  // and checked all the same).
  Handler handle = nullptr;
  // A handler of the row's typed view (Route).
  ViewRunner run = nullptr;
};

// What the dispatch does once a message's fields are read (`fields` after
// them, null for an open row): drops a message cut short, takes the packet
// number and notes the bound peer's contact, refuses a sender or room that
// is not allowed, drops an invalid value (confirming it when reliable), and
// confirms a reliable message. True when the handler is to run; `m.rest` is
// then after the fields.
bool Admit(const Side& side, const HandlerEntry& entry, Message& m, WireReader* fields);

// The row of a handler that takes a typed view: the view names the type, and
// the handler runs with the view read straight from the datagram.
template <class T>
struct ViewOf;
template <class View>
struct ViewOf<void (*)(const Message&, const View&)> {
  using type = View;
};
template <auto H>
void RunView(const Side& side, const HandlerEntry& entry, Message& m) {
  using View = typename ViewOf<decltype(H)>::type;
  View view;
  WireReader fields = m.rest;
  View::Read(&fields, &view);
  if (Admit(side, entry, m, &fields)) H(m, view);
}
template <auto H>
constexpr HandlerEntry Route(From from, Gate gate) {
  return {ViewOf<decltype(H)>::type::kType, from, gate, nullptr, &RunView<H>};
}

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

  // The socket event (Receive): the header's size; whether this copy takes
  // datagrams now (null: always); what it notes of the sender's number as
  // soon as it is read (null: nothing); and the rest of the header after the
  // sender's number, which sets Message::type and is false for a datagram
  // to drop.
  int headerSize;
  bool (*open)();
  void (*noteSender)(const Message&);
  bool (*header)(WireReader* header, Message* m);
};

// Counters of what the dispatch did, per receiving side (level.Dispatched).
struct DispatchCounts {
  uint64_t handled = 0;
  uint64_t shortDropped = 0;    // ended before its last field
  uint64_t invalidDropped = 0;  // a value outside its range (confirmed when reliable)
  uint64_t refused = 0;         // sender not allowed, or no handler
};

// Dispatches a datagram whose header has been read (the fields of `m` up to
// `type` set, `rest` positioned after the header).
void Dispatch(const Side& side, Message& m);

// The socket event of either side, run by its networking event: a datagram
// of this copy's game socket with at least a header, whose sender is a
// number other than this copy's, goes through the side's header and then
// Dispatch.
void Receive(const Side& side);

// Whether a datagram's bytes may be shown in a network dump: not a client's
// password check or direct join request, which carry the password in clear.
bool MayDumpDatagram(const uint8_t* bytes, int32_t size);

// Whether a row of the type in the direction is confirmed by its receiver
// on arrival (reliable rows; the in-match rows only while a map room runs;
// not the rows whose handlers confirm them).
bool IsReliable(int type, Direction direction);

}  // namespace game::net
