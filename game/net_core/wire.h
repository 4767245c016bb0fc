// The checked reader of received datagrams and the checked writer of sent
// ones. A WireReader walks a datagram's bytes; every read that would run
// past the end fails the reader as a whole (it stays failed and every later
// read yields 0), so a caller checks once after a group of reads. A
// WireWriter takes a message's fields in wire order, each checked against its
// kind's range, and a value outside it refuses the whole message. The message
// table's typed views and parts (message_views.h) read and write their
// fields through them, kind by kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/common/game.h"
#include "runner/core/byte_reader.h"

namespace game::net {

// What a field is on the wire and what values it may take. Enumerated
// kinds are one byte on the wire and are range-checked against their
// table; kCoord is a u16 on the wire that holds a signed coordinate's low
// 16 bits and reads back signed.
enum class Kind : uint8_t {
  kU8,
  kS8,
  kU16,
  kS16,
  kU32,
  kS32,
  kF32,
  kBool,          // 0 or 1
  kString,        // zero-terminated text, valid UTF-8 after reading
  kCoord,         // u16 on the wire, -32768..32767 read
  kTeam,          // u8 0..1
  kWeapon,        // u8 0..5: the weapon in hand
  kDamageWeapon,  // u8 0..5, 20 (mine), 69 (bauble bomb)
  kSlot,          // u8 0..2: a taunt slot
  kItem,          // u8 1..6: an item on the map
  kGameType,      // u8 1..7
  kChoice,        // u8 0..6: a set-up choice (minutes, victories, ...)
  kMapIndex,      // u8 0..2
  kComputer,      // u16 10000..65535: a computer number
};

// Why a read did not give a value.
enum class ReadStatus : uint8_t { kOk, kShort, kInvalid };

// The wire's reader, over the checked byte reader of the runner: a short
// read stops it (every later read yields 0); an invalid value (a bool above
// 1, an enumerated value outside its table) marks it invalid but reading
// goes on, so that a message both invalid and cut short counts as short.
class WireReader {
 public:
  WireReader() = default;
  explicit WireReader(std::span<const uint8_t> bytes, size_t at = 0) : bytes_(bytes) { bytes_.Seek(at); }

  bool ok() const { return !bytes_.Failed() && !invalid_; }
  ReadStatus status() const {
    return bytes_.Failed() ? ReadStatus::kShort : invalid_ ? ReadStatus::kInvalid : ReadStatus::kOk;
  }
  size_t position() const { return bytes_.Position(); }
  size_t remaining() const { return bytes_.Left(); }

  uint8_t U8() { return bytes_.U8(); }
  int8_t S8() { return bytes_.I8(); }
  uint16_t U16() { return bytes_.U16(); }
  int16_t S16() { return bytes_.I16(); }
  uint32_t U32() { return bytes_.U32(); }
  int32_t S32() { return bytes_.I32(); }
  float F32() { return bytes_.F32(); }
  // A byte that must be 0 or 1; anything else marks the reader invalid.
  bool Bool();
  // Bytes up to the next zero byte (consumed); a text whose zero byte is
  // missing fails the reader as short. Invalid UTF-8 is replaced by '?'.
  std::string String();
  // A number of the kind (every kind but kString), range-checked: a value
  // outside the kind's table marks the reader invalid; 0 when short.
  double Number(Kind kind);

  // Marks the reader failed (a caller's own check of a value just read).
  void Fail(ReadStatus why) {
    if (why == ReadStatus::kShort) bytes_.Fail();
    if (why == ReadStatus::kInvalid) invalid_ = true;
  }

 private:
  ::ByteReader bytes_;
  bool invalid_ = false;
};

// One field of a message on its way out: the value and the runner's buffer
// type it is written with (net_core.h: Field). The buffer writer encodes the
// value's low bytes, so a coordinate of -5 goes out as the u16 65531 and
// reads back as -5.
struct WireField {
  Value value;
  int type;
};

// The writer of a message's fields: each write checks the value against its
// kind's range (the range the reader accepts; a coordinate -32768..32767, a
// u8 0..255, a weapon 0..5, a text without a zero byte) and keeps the field.
// The first value outside its range refuses the message: the writer keeps no
// more fields and says which one it was, and nothing of it is sent.
class WireWriter {
 public:
  // A number of the kind (every kind but kString and kBool).
  void Number(Kind kind, int64_t value, const char* field = "");
  // An f32 field: a finite number within single precision's range.
  void Real(double value, const char* field = "");
  void Bool(bool value);
  void String(const std::string& text, const char* field = "");

  bool ok() const { return refusal_.empty(); }
  // The refused field, its kind and value ("u8 field `health` = 300"); "" while ok.
  const std::string& refusal() const { return refusal_; }
  // The fields written, in wire order.
  std::span<const WireField> fields() const { return fields_; }

 private:
  void Refuse(const char* kind, const char* field, const std::string& value);
  std::vector<WireField> fields_;
  std::string refusal_;
};

// A game value as an integer field takes it: truncated toward zero, as the
// runner's buffer writer always truncated (2.7 is 2, -0.5 is 0). A value that
// is no number, or a number outside the 32-bit range (64-bit for Whole64, the
// u32 fields' type), gives the type's lowest value, which no kind but s32
// takes, so its message is refused rather than sent with a made-up field.
int32_t Whole(const Value& value);
int64_t Whole64(const Value& value);
// A game value as a bool field takes it: true for a number above 0.5, as the
// buffer writer always wrote a bool.
bool Flag(const Value& value);
// A whole number as an s8 field has always carried it: its low byte, read
// back signed (150 goes out as -106). For the few fields whose senders give
// values past the s8 range (an aim held between a player's body and gun
// reaches 180 whole degrees), the sends keep the bytes they always had; a
// value that is no number stays refused.
int32_t SignedByte(const Value& value);
// A game value as a string field takes it: its text (a number as the
// `string` built-in writes it).
inline std::string TextOf(const Value& value) { return value.Text(); }
// A ping as its u16 field carries it: the milliseconds, or for the -1 of a
// client that has not answered yet the 65535 the field has always carried
// (PingText shows it as "-").
int32_t PingField(const Value& ping);

// The table's word for a kind ("u8", "coord", "weapon").
const char* KindName(Kind kind);

// The bytes of a buffer of the runner (empty for no buffer).
std::span<const uint8_t> BufferBytes(const Value& buffer);

// Validation sets of enumerated values, for handlers that check a value
// read as a plain number.
bool IsWeaponInHand(double weapon);
bool IsDamageWeapon(double weapon);
bool IsValidComputer(double computer);

// Keeps a text within `limit` characters (UTF-8 aware).
std::string CutCharacters(const std::string& text, size_t limit);

}  // namespace game::net
