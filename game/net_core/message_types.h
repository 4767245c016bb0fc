// The game's message types: for each type and direction its delivery, its
// role and the fields that follow the packet header, in wire order. Senders
// and handlers on both sides read the layouts from this one table; the
// layouts are compiled into field kinds once, at start-up, and the dispatch
// (dispatch.h) reads a message's fields with the checked reader of wire.h
// before its handler runs.
#pragma once

#include <string_view>
#include <vector>

#include "game/common/game.h"
#include "game/net_core/wire.h"

namespace game::net {

// Every message type by name: Msg::kHeartbeat is 18.
enum class Msg : int {
#define MESSAGE_ID(name, number) k##name = number,
#include "game/net_core/message_ids.def"
#undef MESSAGE_ID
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
  kDirectReply,      // host header with packet number 0, to a peer not yet registered
  kShortHeader,      // u16 host, u16 recipient, u8 type: no packet number
};

struct MessageLayout {
  int type;
  Direction direction;
  Delivery delivery;
  const char* role;
  // Field kinds in wire order ("u16 string bool", wire.h names the kinds),
  // "" for the header alone; null where the layout repeats, depends on a
  // field or belongs to its sender, so that the handler reads it itself.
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

// The compiled fields of a type's row (a reliable client message's trailing
// id not included); null when the side never receives the type or the row's
// layout is left to its handler. The first call compiles the whole table.
const CompiledLayout* CompiledFields(int type, Direction direction);
// Compiles every layout of the table; false (and the rows named in
// `errors`) when a layout names an unknown kind. Run once at start-up.
bool CompileMessageTable(std::vector<std::string>* errors = nullptr);

// The buffer types (u8, u16, string ...) a fixed layout's fields take on
// the wire, empty for none: what a sender writes.
std::vector<int> FieldCodes(const MessageLayout& layout);
// Bytes a value of a fixed-width buffer type takes; 0 for a string.
int FieldWidth(int code);

// Reads the layout's fields from the buffer's position in a datagram of
// `size` bytes; a reliable client message's trailing id is read as a last u8
// when `withReliableId` is set. False, with nothing read into `out`, for a
// layout that is not fixed, a datagram that ends before the last field (a
// string without its closing zero included) or a value outside its kind's
// range; the read position is then left where it was.
bool ReadFields(const Value& buffer, int32_t size, const MessageLayout& layout, bool withReliableId,
                std::vector<Value>* out);

}  // namespace game::net
