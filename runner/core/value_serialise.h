// Writing values into a binary buffer and reading them back (saved games).
//
// Layout, little-endian: the kind word as s32; then a real as f64, a string
// as a zero-terminated string, an array with a record as its row count (s32)
// followed, per row, by its element count (s32) and its elements written the
// same way. Every other kind (and an array without record) is the kind word
// alone, so int32, int64, bool and pointer payloads are not kept.
//
// The buffer type is a template parameter so that the core does not depend on
// the buffer module; any type with these operations will do:
//   Write(int type, double* value)      writes one value of a buffer type
//   Read(int type, double* value)       -> bool, false when too few bytes remain
//   WriteString(const char* text)       writes a zero-terminated string
//   ReadString()                        -> char*, a MemoryManager block the
//                                          caller frees; null when no
//                                          terminated string remains
#pragma once

#include <concepts>
#include <cstdint>

#include "runner/core/memory.h"
#include "runner/core/value.h"

namespace ValueSerial {

// Buffer value types used by the layout.
inline constexpr int kTypeS32 = 6;
inline constexpr int kTypeF64 = 9;
inline constexpr int kTypeString = 11;

// Arrays nested deeper than this are written empty and refused when read, so
// that neither direction can exhaust the stack.
inline constexpr int kMaxNesting = 512;
// First allocation for a count read from the data; blocks then double up to
// the count, so a corrupt count fails on the missing data before it costs
// memory.
inline constexpr int32_t kFirstBlock = 64;
// The largest element or row count whose block size fits 32 bits.
inline constexpr int32_t kMaxCount = 0x0FFFFFFF;

template <typename B>
concept Buffer = requires(B& b, int type, double* d, const char* text) {
  b.Write(type, d);
  { b.Read(type, d) } -> std::convertible_to<bool>;
  b.WriteString(text);
  { b.ReadString() } -> std::convertible_to<char*>;
};

inline bool IsKnownKind(int64_t kind) { return (kind >= KIND_REAL && kind <= KIND_ITERATOR) || kind == KIND_UNSET; }

template <Buffer B>
void WriteS32(B& buffer, int32_t n) {
  double d = n;
  buffer.Write(kTypeS32, &d);
}

template <Buffer B>
void Serialise(const RValue* v, B& buffer, const RefArray** path, int depth) {
  WriteS32(buffer, static_cast<int32_t>(v->Kind()));
  switch (v->Kind()) {
    case KIND_REAL: {
      double d = v->real;
      buffer.Write(kTypeF64, &d);
      break;
    }
    case KIND_STRING: {
      const char* text = RValue_GetText(v);
      buffer.WriteString(text ? text : "");
      break;
    }
    case KIND_ARRAY: {
      const RefArray* a = v->arr;
      if (!a) break;
      // An array met again inside itself is written as an empty one.
      bool cycle = depth >= kMaxNesting;
      for (int i = 0; i < depth && !cycle; ++i) cycle = path[i] == a;
      if (cycle) {
        WriteS32(buffer, 0);
        break;
      }
      path[depth] = a;
      WriteS32(buffer, a->rowCount);
      for (int32_t r = 0; r < a->rowCount; ++r) {
        const ArrayRow& row = a->rows[r];
        WriteS32(buffer, row.length);
        for (int32_t c = 0; c < row.length; ++c) Serialise(&row.items[c], buffer, path, depth + 1);
      }
      break;
    }
    default: break;
  }
}

struct ReadState {
  const char* error = nullptr;
};

template <Buffer B>
bool ReadS32(B& buffer, int32_t* out, ReadState& st) {
  double d = 0;
  if (!buffer.Read(kTypeS32, &d)) {
    st.error = "saved value is truncated";
    return false;
  }
  *out = static_cast<int32_t>(d);
  return true;
}

// Grows a block of `have` items of `size` bytes towards `want`, by doubling.
inline int32_t NextCapacity(int32_t have, int32_t want) {
  if (have == 0) return want < kFirstBlock ? want : kFirstBlock;
  return have > want / 2 ? want : have * 2;
}

template <Buffer B>
bool Deserialise(RValue* v, B& buffer, int depth, ReadState& st);

template <Buffer B>
bool ReadArray(RValue* v, B& buffer, int depth, ReadState& st) {
  RefArray* a = RefArray_Create(v);
  v->arr = a;
  if (depth >= kMaxNesting) {
    st.error = "saved value is nested too deeply";
    return false;
  }
  int32_t rowCount;
  if (!ReadS32(buffer, &rowCount, st)) return false;
  if (rowCount < 0 || rowCount > kMaxCount) {
    st.error = "saved array has a bad row count";
    return false;
  }
  // rowCount and each row's length always cover what is allocated (zero
  // bytes read as the real 0), so a failed read releases cleanly.
  for (int32_t r = 0; r < rowCount; ++r) {
    if (r == a->rowCount) {
      int32_t grown = NextCapacity(a->rowCount, rowCount);
      a->rows = static_cast<ArrayRow*>(KW_REALLOC(a->rows, static_cast<uint32_t>(grown * sizeof(ArrayRow))));
      a->rowCount = grown;
    }
    ArrayRow& row = a->rows[r];
    int32_t length;
    if (!ReadS32(buffer, &length, st)) return false;
    if (length < 0 || length > kMaxCount) {
      st.error = "saved array has a bad element count";
      return false;
    }
    for (int32_t c = 0; c < length; ++c) {
      if (c == row.length) {
        int32_t grown = NextCapacity(row.length, length);
        row.items = static_cast<RValue*>(KW_REALLOC(row.items, static_cast<uint32_t>(grown * sizeof(RValue))));
        row.length = grown;
      }
      if (!Deserialise(&row.items[c], buffer, depth + 1, st)) return false;
    }
    // The row block no longer moves: nested records now own their slots.
    for (int32_t c = 0; c < row.length; ++c)
      if (row.items[c].Kind() == KIND_ARRAY && row.items[c].arr) row.items[c].arr->owner = &row.items[c];
  }
  return true;
}

// Reads into a value that holds nothing that needs release.
template <Buffer B>
bool Deserialise(RValue* v, B& buffer, int depth, ReadState& st) {
  int32_t kind;
  if (!ReadS32(buffer, &kind, st)) return false;
  if (!IsKnownKind(static_cast<uint32_t>(kind))) {
    st.error = "saved value has an unknown kind";
    return false;
  }
  *v = MakeUndefined();
  v->kind = static_cast<uint32_t>(kind);
  switch (kind) {
    case KIND_REAL:
      if (!buffer.Read(kTypeF64, &v->real)) {
        st.error = "saved value is truncated";
        return false;
      }
      return true;
    case KIND_STRING: {
      char* text = buffer.ReadString();
      if (!text) {
        st.error = "saved string is truncated";
        return false;
      }
      RValue_InitString(v, text);
      MemoryManager::Free(text);
      return true;
    }
    case KIND_ARRAY: return ReadArray(v, buffer, depth, st);
    default: return true;
  }
}

}  // namespace ValueSerial

// Writes the value at the buffer's cursor.
template <ValueSerial::Buffer B>
void RValue_Serialise(const RValue* v, B& buffer) {
  const RefArray* path[ValueSerial::kMaxNesting];
  ValueSerial::Serialise(v, buffer, path, 0);
}

// Reads a value written by RValue_Serialise and stores it in *v (releasing
// what v held). Malformed or truncated data leaves *v as it was and returns
// false, with a reason in *error when error is given.
template <ValueSerial::Buffer B>
bool RValue_Deserialise(RValue* v, B& buffer, const char** error = nullptr) {
  ValueSerial::ReadState st;
  RValue read = MakeUndefined();
  bool ok = ValueSerial::Deserialise(&read, buffer, 0, st);
  if (!ok) {
    if (read.Kind() < 4) RValue_Free(&read);
    if (error) *error = st.error;
    return false;
  }
  if (v->Kind() < 4) RValue_Free(v);
  *v = read;
  if (v->Kind() == KIND_ARRAY && v->arr) v->arr->owner = v;
  return true;
}
