#include "runner/data/ds_stream.h"

#include <bit>
#include <cstring>

#include "runner/core/digest.h"
#include "runner/core/memory.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Arrays nested deeper than this in a text are refused (the stack of the
// recursive reader stays small whatever the text holds).
constexpr int kMaxArrayDepth = 64;

int HexValue(char c) { return Hex_DigitValue(c); }

// A digit of a number field of the map text: below 'A' it counts from '0',
// any other from 'A' plus 10, a character outside the hex digits included.
// Lower-case hex digits count as their upper-case forms.
int NumberDigit(char c) {
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c < 'A' ? c - '0' : c - 'A' + 10;
}

bool IsFieldEnd(char c) { return c == ':' || c == ','; }

void ReadValueAt(DsStreamReader& in, RValue* dst, bool legacy, int depth);

void ReadArray(DsStreamReader& in, RValue* dst, int depth) {
  // dst is undefined here; it becomes an array owned by itself.
  RefArray* arr = RefArray_Create(dst);
  dst->arr = arr;
  dst->flags = 0;
  dst->kind = KIND_ARRAY;
  uint32_t rows = in.CapCount(in.ReadU32(), 4);
  if (rows == 0) return;
  if (depth >= kMaxArrayDepth) {
    in.Fail();
    return;
  }
  arr->rows = static_cast<ArrayRow*>(KW_ALLOC_ZERO(rows * static_cast<uint32_t>(sizeof(ArrayRow))));
  arr->rowCount = static_cast<int32_t>(rows);
  for (uint32_t r = 0; r < rows && !in.Failed(); ++r) {
    uint32_t count = in.CapCount(in.ReadU32(), 4);
    if (count == 0) continue;
    ArrayRow& row = arr->rows[r];
    row.items = static_cast<RValue*>(KW_ALLOC_ZERO(count * static_cast<uint32_t>(sizeof(RValue))));
    row.length = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count && !in.Failed(); ++i) ReadValueAt(in, &row.items[i], false, depth + 1);
  }
}

void ReadValueAt(DsStreamReader& in, RValue* dst, bool legacy, int depth) {
  RValue_Release(dst);
  if (legacy) {
    in.ReadU32();
    in.ReadF64();
    std::string text = in.ReadText();
    RValue_SetStringLen(dst, text.data(), static_cast<uint32_t>(text.size()));
    return;
  }
  uint32_t kindWord = in.ReadU32();
  // Marks name structures of this process; a text never brings them in.
  uint32_t kind = kindWord & ~0xC0000000u;
  switch (kind) {
    case KIND_REAL: *dst = kindWord == 0 ? MakeReal(in.ReadF64()) : MakeReal(0.0); return;
    case KIND_STRING: {
      if (kindWord != KIND_STRING) break;
      std::string text = in.ReadText();
      RValue_SetStringLen(dst, text.data(), static_cast<uint32_t>(text.size()));
      return;
    }
    case KIND_ARRAY:
      if (kindWord != KIND_ARRAY) break;
      ReadArray(in, dst, depth);
      return;
    case KIND_PTR: *dst = MakePtr(nullptr); return;
    case KIND_INT32: *dst = MakeInt32(0); return;
    case KIND_INT64: *dst = MakeInt64(0); return;
    case KIND_BOOL: *dst = MakeBool(false); return;
    case KIND_NULL:
      *dst = MakeUndefined();
      dst->kind = KIND_NULL;
      return;
    default: break;
  }
  // A marked string or array, or a kind that refers to something that cannot
  // travel in a text.
  if (kind == KIND_STRING || kind == KIND_ARRAY) {
    *dst = MakeReal(0.0);
    return;
  }
  *dst = MakeUndefined();
}

}  // namespace

void DsStreamWriter::WriteText(const char* text, uint32_t length) {
  if (!text) length = 0;
  m_stream.WriteInteger(length);
  if (length) m_stream.Write(text, length);
}

std::string DsStreamWriter::ToHex() const {
  char* hex = nullptr;
  m_stream.ConvertToHex(&hex);
  std::string out = hex ? hex : "";
  KW_FREE(hex);
  return out;
}

std::string DsStreamReader::ReadText() {
  uint32_t length = ReadU32();
  size_t n = length < Remaining() ? length : Remaining();
  std::string text(n, '\0');
  if (n) m_stream.Read(text.data(), static_cast<int64_t>(n));
  return text;
}

uint32_t DsStreamReader::CapCount(uint32_t count, uint32_t minBytes) const {
  size_t most = Remaining() / minBytes;
  return count < most ? count : static_cast<uint32_t>(most);
}

void DsWriteValue(DsStreamWriter& out, const RValue* v) {
  out.WriteU32(v->kind);
  switch (v->kind) {
    case KIND_REAL: out.WriteF64(v->real); break;
    case KIND_STRING: {
      const char* text = RValue_GetText(v);
      out.WriteText(text, text ? v->str->length : 0);
      break;
    }
    case KIND_ARRAY: {
      const RefArray* arr = v->arr;
      if (!arr || !arr->rows) {
        out.WriteU32(0);
        break;
      }
      out.WriteU32(static_cast<uint32_t>(arr->rowCount));
      for (int32_t r = 0; r < arr->rowCount; ++r) {
        const ArrayRow& row = arr->rows[r];
        int32_t n = row.items ? row.length : 0;
        out.WriteU32(static_cast<uint32_t>(n));
        for (int32_t i = 0; i < n; ++i) DsWriteValue(out, &row.items[i]);
      }
      break;
    }
    default: break;
  }
}

void DsReadValue(DsStreamReader& in, RValue* dst, bool legacy) { ReadValueAt(in, dst, legacy, 0); }

void DsHex_WriteNumber(std::string& out, const RValue* v) {
  uint64_t word = static_cast<uint64_t>(v->v64);
  while (word != 0) {
    uint8_t top = static_cast<uint8_t>(word >> 56);
    out.push_back(kHexDigits[top >> 4]);
    out.push_back(kHexDigits[top & 15]);
    word <<= 8;
  }
}

void DsHex_WriteText(std::string& out, const char* text, uint32_t length) {
  for (uint32_t i = 0; text && i < length; ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 15]);
  }
}

double DsHex_ReadNumber(const char* text, size_t length, size_t* pos) {
  uint64_t word = 0;
  int filled = 0;
  size_t p = *pos;
  while (p + 1 < length && !IsFieldEnd(text[p]) && !IsFieldEnd(text[p + 1])) {
    if (filled < 8) {
      // The pair's value taken as one byte (a digit past 15 or below 0 carries
      // into, or borrows from, the high nibble).
      const uint64_t b = static_cast<uint8_t>(NumberDigit(text[p]) * 16 + NumberDigit(text[p + 1]));
      word |= b << (8 * (7 - filled));
      ++filled;
    }
    p += 2;
  }
  // a lone digit before the end of the field is skipped
  while (p < length && !IsFieldEnd(text[p])) ++p;
  *pos = p;
  return std::bit_cast<double>(word);
}

std::string DsHex_ReadString(const char* text, size_t length, size_t* pos) {
  std::string out;
  size_t p = *pos;
  while (p + 1 < length && !IsFieldEnd(text[p]) && !IsFieldEnd(text[p + 1])) {
    int hi = HexValue(text[p]), lo = HexValue(text[p + 1]);
    out.push_back(static_cast<char>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo)));
    p += 2;
  }
  while (p < length && !IsFieldEnd(text[p])) ++p;
  *pos = p;
  return out;
}
