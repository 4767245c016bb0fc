// The game's message types: for each type and direction its number, its
// delivery, its role and the fields that follow the packet header, in wire
// order, from the one table of messages.def. The dispatch (dispatch.h) reads
// a fixed row's fields with the checked reader of wire.h straight into the
// row's typed view (message_views.h) before its handler runs.
#pragma once

#include <span>
#include <vector>

#include "game/common/game.h"
#include "game/net_core/wire.h"

namespace game::net {

// Every message type by name, from the first row of each type in the
// message table: Msg::kHeartbeat is 18.
enum class Msg : int {
#define NET_ID_H(name, number) k##name = number,
#define NET_ID_C(name, number) k##name = number,
#define NET_ID_ALSO_H(name, number)
#define NET_ID_ALSO_C(name, number)
#define FIXED(name, number, direction, ...) NET_ID_##direction(name, number)
#define OPEN(name, number, direction, ...) NET_ID_##direction(name, number)
#include "game/net_core/messages.def"
#undef OPEN
#undef FIXED
#undef NET_ID_ALSO_C
#undef NET_ID_ALSO_H
#undef NET_ID_C
#undef NET_ID_H
};
constexpr int Id(Msg m) { return static_cast<int>(m); }

// The type's name ("Heartbeat"), "" for a number that is no type.
const char* MessageName(int type);

enum class Direction { kHostToClient, kClientToHost };

enum class Delivery {
  kPlain,
  kReliable,
  kPlainOrReliable,  // plain from one sender, queued reliably by another
  kReliableInMatch,  // reliable while a map room runs, plain in the lobby
  // Reliable while a map room runs, and confirmed by its handler, only once
  // it has taken effect (or never), rather than on arrival.
  kReliableInMatchByHandler,
  kDirectReply,  // host header with packet number 0, to a peer not yet registered
  kShortHeader,  // u16 host, u16 recipient, u8 type: no packet number
};

struct MessageLayout {
  int type;
  Direction direction;
  Delivery delivery;
  const char* name;  // "Heartbeat", as Msg::kHeartbeat
  const char* role;
  // A fixed row's field kinds in wire order, none for the header alone.
  std::span<const Kind> kinds;
  // Reads a fixed row's fields off the reader into its typed view and drops
  // them, so that the reader says whether they were all there and valid;
  // null where the layout repeats, depends on a field or belongs to its
  // sender, so that the handler reads it itself.
  void (*skip)(WireReader* reader);

  bool fixed() const { return skip != nullptr; }
};

// Packet header sizes.
inline constexpr int kHostHeaderSize = 7;
inline constexpr int kShortHeaderSize = 5;
inline constexpr int kClientHeaderSize = 3;

// The row of a type in one direction, null when that side never receives it.
const MessageLayout* FindMessage(int type, Direction direction);
// The row when its layout is fixed, null for an open row or none.
const MessageLayout* FixedMessage(int type, Direction direction);
// Every row, in type order.
std::span<const MessageLayout> MessageTable();

}  // namespace game::net
