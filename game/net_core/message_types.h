// The game's message types: for each type and direction its delivery, its
// role and the fields that follow the packet header, in wire order. Senders
// and handlers on both sides read the layouts from this one table, and
// ReadFields takes a message's fields off a received datagram with every read
// checked against the datagram's end.
#pragma once

#include <string_view>
#include <vector>

#include "game/common/game.h"

namespace game::net {

enum class Direction { kHostToClient, kClientToHost };

enum class Delivery {
  kPlain,
  kReliable,
  kPlainOrReliable,  // plain from one sender, queued reliably by another
  kReliableInMatch,  // reliable while a map room runs, plain in the lobby
  kDirectReply,      // host header with packet number 0, to a peer not yet registered
  kShortHeader,      // u16 host, u16 recipient, u8 type: no packet number
};

struct MessageLayout {
  int type;
  Direction direction;
  Delivery delivery;
  const char* role;
  // Field names in wire order ("u16 string bool"), "" for the header alone;
  // null where the layout repeats, depends on a field or belongs to its
  // sender, so that the handler reads it field by field itself.
  const char* fields;
};

// Packet header sizes.
inline constexpr int kHostHeaderSize = 7;
inline constexpr int kShortHeaderSize = 5;
inline constexpr int kClientHeaderSize = 3;

// The row of a type in one direction, null when that side never receives it.
const MessageLayout* FindMessage(int type, Direction direction);
// Every row, in type order.
const std::vector<MessageLayout>& MessageTable();

// The field codes of a fixed layout (buffer types), empty for none.
std::vector<int> FieldCodes(const MessageLayout& layout);
// Bytes a value of a fixed-width field takes; 0 for a string.
int FieldWidth(int code);

// Reads the layout's fields from the buffer's position in a datagram of
// `size` bytes; a reliable client message's trailing id is read as a last u8
// when `withReliableId` is set. False, with nothing read into `out`, for a
// layout that is not fixed or a datagram that ends before the last field (a
// string without its closing zero included); the read position is then left
// where it was.
bool ReadFields(const Value& buffer, int32_t size, const MessageLayout& layout, bool withReliableId,
                std::vector<Value>* out);

}  // namespace game::net
