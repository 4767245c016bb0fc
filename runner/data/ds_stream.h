// The byte streams behind the data-structure texts: little-endian u32 and f64
// fields and length-prefixed texts, turned into upper-case hex and back, plus
// the encoding of one value inside such a stream.
//
// Texts come from files and peers, so the reader never reads past its bytes:
// a field past the end reads as 0, a text as what remains, and every count a
// text announces is checked against what the remaining bytes can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/stream.h"
#include "runner/core/value.h"

class DsStreamWriter {
 public:
  void WriteU32(uint32_t v) { m_stream.WriteInteger(v); }
  void WriteF64(double v) { m_stream.WriteReal(v); }
  void WriteText(const char* text, uint32_t length);
  // Two upper-case hex digits per byte, high nibble first.
  std::string ToHex() const;

 private:
  CStream m_stream;
};

// Reads through the CStream the hex text decodes into, with that stream's
// own checked reads (not ByteReader): a field past the end reads as 0 while
// the later, shorter fields are still tried, so a damaged text loads as it
// always has. The failure flag here marks nesting too deep only.
class DsStreamReader {
 public:
  // Decodes hex text (either case, two characters per byte; pairs holding
  // another character are skipped).
  explicit DsStreamReader(const char* hexText) { m_stream.ConvertFromHex(hexText); }
  uint32_t ReadU32() { return m_stream.ReadInteger(); }
  double ReadF64() { return m_stream.ReadReal(); }
  // A u32 length, then at most that many of the remaining bytes.
  std::string ReadText();
  size_t Remaining() const {
    int64_t left = m_stream.GetSize() - m_stream.GetPosition();
    return left > 0 ? static_cast<size_t>(left) : 0;
  }
  // Caps a count of items, each at least `minBytes` long, to what remains.
  uint32_t CapCount(uint32_t count, uint32_t minBytes) const;
  // Set when the text nests arrays deeper than the reader accepts.
  bool Failed() const { return m_failed; }
  void Fail() { m_failed = true; }

 private:
  CStream m_stream;
  bool m_failed = false;
};

// Writes a value: kind word, then a payload for reals, strings and arrays only.
void DsWriteValue(DsStreamWriter& out, const RValue* v);
// Reads a value into *dst (releasing what it held). Structure marks are not
// taken over from the text, and kinds that carry a reference (objects,
// iterators, unknown kinds) come back undefined; a pointer comes back null.
// With `legacy` every value is kind, f64 and text, and reads as that text.
void DsReadValue(DsStreamReader& in, RValue* dst, bool legacy);

// Hex fields of the map text.
// The 8 payload bytes as one word, most significant byte first, trailing
// zero bytes dropped (0.0 gives the empty field).
void DsHex_WriteNumber(std::string& out, const RValue* v);
void DsHex_WriteText(std::string& out, const char* text, uint32_t length);
// Each reader starts at text[*pos], stops at ':' or ',' or the end and leaves
// *pos on the stopping character. At most 8 bytes fill a number.
double DsHex_ReadNumber(const char* text, size_t length, size_t* pos);
std::string DsHex_ReadString(const char* text, size_t length, size_t* pos);
