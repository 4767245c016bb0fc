// The byte stream between the runner and a remote debugger: little-endian
// numbers without padding, count-first lists, texts with their byte count
// (terminator included), script values and opaque u64 references.
//
// DebugWriter builds a reply; DebugReader walks a request and never reads
// past its end: a read beyond it yields 0 (or an empty text) and marks the
// reader failed, so a command can stop at the first short field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/byte_reader.h"
#include "runner/core/value.h"

inline constexpr uint32_t kDebugMagic = 0xBE11C0DEu;
inline constexpr uint32_t kDebugRequestWord = 44;
inline constexpr uint32_t kDebugNotAsked = 0xFFFFFFFFu;

class DebugWriter {
 public:
  DebugWriter() { m_bytes.reserve(131072); }

  void Clear() { m_bytes.clear(); }
  uint32_t Position() const { return static_cast<uint32_t>(m_bytes.size()); }
  // The bytes the writer holds on the heap: at least its starting 131072,
  // more once a reply has grown it.
  uint32_t Capacity() const { return static_cast<uint32_t>(m_bytes.capacity()); }
  const uint8_t* Data() const { return m_bytes.data(); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  void U8(uint8_t v) { m_bytes.push_back(v); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void S32(int32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void F64(double v) { Raw(&v, 8); }
  void U64(uint64_t v) { Raw(&v, 8); }
  void Raw(const void* bytes, size_t n) {
    const size_t at = m_bytes.size();
    m_bytes.resize(at + n);
    if (n) std::memcpy(m_bytes.data() + at, bytes, n);
  }
  // Overwrites a u32 already written at `at`.
  void PatchU32(uint32_t at, uint32_t v) { std::memcpy(m_bytes.data() + at, &v, 4); }

  // u32 n (bytes with the terminator), the text and a zero; null is "<null>".
  void String(const char* text);
  void String(const std::string& text) { StringBytes(text.data(), static_cast<uint32_t>(text.size())); }
  void StringBytes(const char* text, uint32_t length);
  // u32 n, the bytes, zero bytes up to the next multiple of four.
  void Bytes(const uint8_t* bytes, uint32_t count);

  // Count-first lists: Begin writes a zero count and returns where it lies;
  // End rewrites it.
  uint32_t BeginCount() {
    uint32_t at = Position();
    U32(0);
    return at;
  }
  void EndCount(uint32_t at, uint32_t count) { PatchU32(at, count); }

 private:
  std::vector<uint8_t> m_bytes;
};

class DebugReader {
 public:
  DebugReader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_reader(bytes, size) {}

  uint32_t U32() { return m_reader.U32(); }
  int32_t S32() { return m_reader.I32(); }
  uint64_t U64() { return m_reader.U64(); }
  double F64() { return m_reader.F64(); }
  // A received text: u32 n then n bytes, cut at the first zero byte. Any
  // length the request holds in full is read (the framing bounds a request);
  // a count past its end fails the reader.
  std::string String();
  // Skips n bytes; false (and failed) when they are not there.
  bool Skip(size_t n) { return m_reader.Skip(n); }
  // A count of entries of at least `entrySize` bytes each: one that could not
  // fit in what is left of the request fails the reader and gives 0.
  uint32_t Count(size_t entrySize);

  // A failed reader stands at the end of the request.
  size_t Position() const { return m_reader.Failed() ? m_reader.Size() : m_reader.Position(); }
  size_t Remaining() const { return m_reader.Left(); }
  const uint8_t* Here() const { return m_bytes + Position(); }
  bool Failed() const { return m_reader.Failed(); }
  void Fail() { m_reader.Fail(); }

 private:
  const uint8_t* m_bytes;
  ByteReader m_reader;
};

// ---- references ----
// Arrays and script objects are named on the wire by handles of this
// process, never by addresses: a handle sent back is looked up in a registry,
// so a stale or forged one names nothing. Handles of arrays keep their array
// alive (one reference) until the registry drops them: when it is full, the
// oldest go first, and all go when the debugger disconnects.
uint64_t Debug_ArrayHandle(RefArray* array);
RefArray* Debug_FindArray(uint64_t handle);
uint64_t Debug_ObjectHandle(VXObjectBase* object);
VXObjectBase* Debug_FindObject(uint64_t handle);
void Debug_ReleaseHandles();
// The widened form of a 32-bit identity: the high word repeats its sign.
inline uint64_t Debug_Widen(uint32_t low) {
  return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(low)));
}

// ---- values and lists ----
void Debug_WriteValue(DebugWriter& out, const RValue* value);
// Slot list: u32 n, then {s32 firstIndex + slot, Value} per assigned slot.
void Debug_WriteSlots(DebugWriter& out, const RValue* slots, bool asked, int32_t firstIndex, int32_t count);

// ---- paging ----
// The head of a page of a list-like structure: writes u32 total and u32 the
// number of entries the page holds, and returns that number; a negative
// start becomes 0.
int32_t Debug_WritePagedCount(DebugWriter& out, int32_t total, int32_t* start);
// Columns a grid page holds; a negative start becomes 0.
int32_t Debug_GridColumns(int32_t width, int32_t height, int32_t* start);
// Rows an array page holds; a negative start becomes 0.
int32_t Debug_ArrayRows(int32_t rows, int32_t* start);

// Data-structure kind codes of the debugger (commands 13 and 17).
enum DebugDsKind : int32_t {
  DEBUG_DS_LIST = 0,
  DEBUG_DS_MAP = 1,
  DEBUG_DS_STACK = 2,
  DEBUG_DS_QUEUE = 3,
  DEBUG_DS_PRIORITY = 4,
  DEBUG_DS_GRID = 5,
};
// The page of one structure; false for an unknown kind (nothing written).
bool Debug_WriteDsPage(DebugWriter& out, int32_t kind, int32_t id, int32_t start);
void Debug_WriteDsCounts(DebugWriter& out);
// An array page: the echoed handle, rows, start, k and k rows.
void Debug_WriteArrayPage(DebugWriter& out, uint64_t handle, int32_t start);
