// Shared pieces of the network core: the field codes of the wire format, the
// timing constants, and the small buffer and page helpers the scripts of this
// folder are written with.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "game/common/game.h"

namespace game::net {

// Field codes of a message: the runner's buffer types.
enum Field : int {
  kEnd = 0,  // ends a pair list; never written
  kU8 = 1,
  kS8 = 2,
  kU16 = 3,
  kS16 = 4,
  kU32 = 5,
  kBool = 10,
  kString = 11,
};

inline constexpr int kBufferGrow = 1;

// Packet numbers run 0..kPacketMax, then 0 again.
inline constexpr int32_t kPacketMax = 20000;
// A packet number or reliable id seen less than this long ago is a duplicate.
inline constexpr double kDuplicateWindowMs = 10000;
inline constexpr int32_t kReliableIdMax = 255;
// Every reliable message: resent once a second, five transmissions at most.
inline constexpr double kResendMs = 1000;
inline constexpr int32_t kResendTries = 5;
// On a client every pending reliable entry names the host as 1.
inline constexpr int32_t kHostRecipient = 1;

void Seek(const Value& buffer, int32_t offset = 0);
void Write(const Value& buffer, int type, const Value& value);
int32_t Tell(const Value& buffer);

// The address of a master-server page: base address, site folder, page name.
std::string PageAddress(const Value& page);
// Requests a master-server page: page + "?k1=v1&k2=v2..." (each key written
// with its separator); the request id.
Value PageRequest(g::Global page, std::initializer_list<std::pair<const char*, Value>> query);
// A query value as it goes into a page address: numbers as `string` writes
// them, texts with every byte outside the unreserved set percent-encoded.
std::string QueryValue(const Value& value);

// True for a text of four decimal numbers 0..255 separated by three dots.
bool IsDottedAddress(std::string_view text);

// The running asynchronous event's map entry (async_load[key]).
Value AsyncEntry(const char* key);

// The running instance's parallel lists (instance variables holding list
// ids): made, emptied, or freed (those that exist) in the order given.
void MakeLists(std::span<const v::Instance> lists);
void ClearLists(std::span<const v::Instance> lists);
void DestroyLists(std::span<const v::Instance> lists);

// The in-map controller that holds the reliable lists (its object index).
int32_t InMapController();

}  // namespace game::net
