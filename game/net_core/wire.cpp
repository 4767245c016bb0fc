/*
 * Converts between raw datagram bytes and checked field values, in both directions. On the way in,
 * WireReader pulls a number or text from the byte reader, tests it against its kind, and records a
 * bad value as a sticky state that the caller inspects after a group of reads. On the way out, the
 * Whole, Flag and PingField helpers turn game values into integers or bools, and WireWriter queues
 * them with a buffer type until the first refusal. The ranges in Takes mirror those in
 * WireReader::Number, so a limit changed in one must change in the other.
 */
#include "game/net_core/wire.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "runner/core/numeric.h"
#include "runner/data/buffer.h"

namespace game::net {

bool WireReader::Bool() {
  uint8_t b = U8();
  if (b > 1) Fail(ReadStatus::kInvalid);
  return b == 1;
}

namespace {

// Length of the valid UTF-8 sequence at p (n bytes left), 0 when invalid.
size_t Utf8Length(const uint8_t* p, size_t n) {
  uint8_t c = p[0];
  size_t len;
  uint32_t min;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads p[1] to p[len - 1] without further bounds checks.
  if (n < len) return 0;
  // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three, 0x07
  // for four.
  uint32_t cp = c & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Refuses overlong forms (C0 80 decodes to 0, below the minimum of 0x80), values past the last
  // code point, and UTF-16 surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string WireReader::String() {
  const std::string raw = bytes_.Text();
  const auto* start = reinterpret_cast<const uint8_t*>(raw.data());
  const size_t n = raw.size();
  std::string text;
  text.reserve(n);
  for (size_t i = 0; i < n;) {
    size_t len = Utf8Length(start + i, n - i);
    if (len == 0) {
      text += '?';
      ++i;
    } else {
      text.append(raw, i, len);
      i += len;
    }
  }
  return text;
}

namespace {

// False for NaN, since both comparisons fail.
bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

bool IsWeaponInHand(double weapon) { return InRange(weapon, 0, 5); }
bool IsDamageWeapon(double weapon) { return InRange(weapon, 0, 5) || weapon == 20 || weapon == 69; }
bool IsValidComputer(double computer) { return InRange(computer, 10000, 65535); }

double WireReader::Number(Kind kind) {
  double n = 0;
  bool valid = true;
  switch (kind) {
    case Kind::kU8: n = U8(); break;
    case Kind::kS8: n = S8(); break;
    case Kind::kU16: n = U16(); break;
    case Kind::kS16:
    case Kind::kCoord: n = S16(); break;
    case Kind::kU32: n = U32(); break;
    case Kind::kS32: n = S32(); break;
    case Kind::kF32: n = F32(); break;
    case Kind::kBool:
      n = U8();
      valid = n <= 1;
      break;
    case Kind::kString: valid = false; break;  // a text is no number
    case Kind::kTeam:
      n = U8();
      valid = InRange(n, 0, 1);
      break;
    case Kind::kWeapon:
      n = U8();
      valid = IsWeaponInHand(n);
      break;
    case Kind::kDamageWeapon:
      n = U8();
      valid = IsDamageWeapon(n);
      break;
    case Kind::kSlot:
      n = U8();
      valid = InRange(n, 0, 2);
      break;
    case Kind::kItem:
      n = U8();
      valid = InRange(n, 1, 6);
      break;
    case Kind::kGameType:
      n = U8();
      valid = InRange(n, 1, 7);
      break;
    case Kind::kChoice:
      n = U8();
      valid = InRange(n, 0, 6);
      break;
    case Kind::kMapIndex:
      n = U8();
      valid = InRange(n, 0, 2);
      break;
    case Kind::kComputer:
      n = U16();
      valid = IsValidComputer(n);
      break;
  }
  // Tested before validity: a short read leaves n at 0, which kinds such as kItem would otherwise
  // also mark invalid.
  if (bytes_.Failed()) return 0;
  if (!valid) Fail(ReadStatus::kInvalid);
  // An out-of-range value is still returned, so callers must look at ok() or status() before using
  // it.
  return n;
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kU8: return "u8";
    case Kind::kS8: return "s8";
    case Kind::kU16: return "u16";
    case Kind::kS16: return "s16";
    case Kind::kU32: return "u32";
    case Kind::kS32: return "s32";
    case Kind::kF32: return "f32";
    case Kind::kBool: return "bool";
    case Kind::kString: return "string";
    case Kind::kCoord: return "coord";
    case Kind::kTeam: return "team";
    case Kind::kWeapon: return "weapon";
    case Kind::kDamageWeapon: return "damage";
    case Kind::kSlot: return "slot";
    case Kind::kItem: return "item";
    case Kind::kGameType: return "gametype";
    case Kind::kChoice: return "choice";
    case Kind::kMapIndex: return "map";
    case Kind::kComputer: return "computer";
  }
  return "?";
}

namespace {

// The runner's buffer type of each kind on the wire: the enumerated kinds
// are a byte (a computer number two), a coordinate the u16 of its low bits.
int BufferTypeOf(Kind kind) {
  switch (kind) {
    case Kind::kS8: return BUFFER_S8;
    case Kind::kU16:
    case Kind::kCoord:
    case Kind::kComputer: return BUFFER_U16;
    case Kind::kS16: return BUFFER_S16;
    case Kind::kU32: return BUFFER_U32;
    case Kind::kS32: return BUFFER_S32;
    case Kind::kF32: return BUFFER_F32;
    case Kind::kBool: return BUFFER_BOOL;
    case Kind::kString: return BUFFER_STRING;
    // Covers kU8 and the one-byte enumerated kinds; a new kind of another width needs its own case
    // above.
    default: return BUFFER_U8;
  }
}

// Whether the writer takes the value for the kind: the values its reader
// accepts.
bool Takes(Kind kind, int64_t n) {
  // Takes the value as 64 bits so that the whole u32 range and the lowest-value markers of Whole
  // and Whole64 can be compared without wrapping.
  switch (kind) {
    case Kind::kU8: return n >= 0 && n <= 255;
    case Kind::kS8: return n >= -128 && n <= 127;
    case Kind::kU16: return n >= 0 && n <= 65535;
    case Kind::kS16:
    case Kind::kCoord: return n >= -32768 && n <= 32767;
    case Kind::kU32: return n >= 0 && n <= 0xFFFFFFFFLL;
    case Kind::kS32: return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
    case Kind::kBool:
    case Kind::kTeam: return n == 0 || n == 1;
    case Kind::kWeapon: return IsWeaponInHand(static_cast<double>(n));
    case Kind::kDamageWeapon: return IsDamageWeapon(static_cast<double>(n));
    case Kind::kSlot:
    case Kind::kMapIndex: return n >= 0 && n <= 2;
    case Kind::kItem: return n >= 1 && n <= 6;
    case Kind::kGameType: return n >= 1 && n <= 7;
    case Kind::kChoice: return n >= 0 && n <= 6;
    case Kind::kComputer: return IsValidComputer(static_cast<double>(n));
    case Kind::kF32:
    case Kind::kString: return false;  // written by Real and String
  }
  return false;
}

}  // namespace

// The refusal text doubles as the failed flag, because ok() tests whether it is empty. The early
// return keeps the first refusal.
void WireWriter::Refuse(const char* kind, const char* field, const std::string& value) {
  if (!ok()) return;
  refusal_ = std::string(kind) + " field `" + field + "` = " + value;
}

void WireWriter::Number(Kind kind, int64_t value, const char* field) {
  if (!ok()) return;
  if (!Takes(kind, value)) {
    Refuse(KindName(kind), field, std::to_string(value));
    return;
  }
  fields_.push_back({static_cast<double>(value), BufferTypeOf(kind)});
}

void WireWriter::Real(double value, const char* field) {
  if (!ok()) return;
  // The finite test is needed for NaN, which would pass the magnitude comparison; larger doubles
  // would not fit a float.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
    Refuse("f32", field, std::to_string(value));
    return;
  }
  fields_.push_back({value, BUFFER_F32});
}

// Has no field name because neither bool value can be refused.
void WireWriter::Bool(bool value) {
  if (ok()) fields_.push_back({value ? 1 : 0, BUFFER_BOOL});
}

void WireWriter::String(const std::string& text, const char* field) {
  if (!ok()) return;
  // A zero byte would end the text early and shift every field after it.
  if (text.find('\0') != std::string::npos) {
    Refuse("string", field, "a text with a zero byte");
    return;
  }
  fields_.push_back({text, BUFFER_STRING});
}

int32_t Whole(const Value& value) {
  if (!value.IsNumber()) return std::numeric_limits<int32_t>::min();
  return Num_TruncToInt32(value.Real());
}

int64_t Whole64(const Value& value) {
  if (!value.IsNumber()) return std::numeric_limits<int64_t>::min();
  return Num_TruncToInt64(value.Real());
}

bool Flag(const Value& value) { return value.IsNumber() && value.Real() > 0.5; }

int32_t SignedByte(const Value& value) {
  const int32_t whole = Whole(value);
  // The marker must leave before the mask: its low byte is 0, which would go out as a valid s8.
  if (whole == std::numeric_limits<int32_t>::min()) return whole;
  return static_cast<int8_t>(static_cast<uint8_t>(whole & 0xFF));
}

int32_t PingField(const Value& ping) {
  const int32_t whole = Whole(ping);
  // Only -65536 to -1 wrap, so -1 becomes 65535. Lower values, including the marker from Whole,
  // stay negative and are refused as a u16.
  return whole < 0 && whole >= -65536 ? whole + 65536 : whole;
}

// The span borrows the buffer's memory and owns nothing, so it must not be used after the buffer
// is deleted or reallocated.
std::span<const uint8_t> BufferBytes(const Value& buffer) {
  if (!buffer.IsNumber()) return {};
  IBuffer* b = Buffer_Lookup(buffer.Int());
  if (b == nullptr || b->GetData() == nullptr || b->GetSize() <= 0) return {};
  return {b->GetData(), static_cast<size_t>(b->GetSize())};
}

std::string CutCharacters(const std::string& text, size_t limit) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes don't count as characters, so the cut lands on a lead byte and never
    // splits a sequence: "aéb" with limit 2 keeps the three bytes of "aé".
    if ((static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == limit) return text.substr(0, i);
    ++chars;
  }
  return text;
}

}  // namespace game::net
