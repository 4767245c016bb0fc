#include "runner/data/buffer.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/id_pool.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/data/data_hooks.h"
#include "runner/data/data_lifetime.h"

namespace {

// The bytes a typed write stores: a number's little-endian bytes in `small`,
// or a text (with its zero byte for buffer_string).
struct Encoded {
  uint8_t small[8];
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  bool terminator = false;  // one zero byte follows the bytes
  int32_t Width() const { return length + (terminator ? 1 : 0); }
  uint8_t At(int32_t i) const { return i < length ? bytes[i] : 0; }
};

// The number a typed write stores; kinds without one store 0.
double NumberOf(const RValue* v) {
  switch (v->Kind()) {
    case KIND_REAL:
    case KIND_BOOL: return v->real;
    case KIND_INT32: return v->v32;
    case KIND_INT64: return static_cast<double>(v->v64);
    default: return 0.0;
  }
}

void PutLE(uint8_t* out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds the stored bytes of a data type; false for f16, unknown codes and a
// text type whose value has no text.
bool Encode(int32_t type, const RValue* v, Encoded* e) {
  e->bytes = e->small;
  switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
      e->small[0] = static_cast<uint8_t>(Num_TruncToInt32(NumberOf(v)));
      e->length = 1;
      return true;
    case BUFFER_U16:
    case BUFFER_S16:
      PutLE(e->small, static_cast<uint32_t>(Num_TruncToInt32(NumberOf(v))), 2);
      e->length = 2;
      return true;
    case BUFFER_U32:
      PutLE(e->small, static_cast<uint64_t>(Num_TruncToInt64(NumberOf(v))), 4);
      e->length = 4;
      return true;
    case BUFFER_S32:
      PutLE(e->small, static_cast<uint32_t>(Num_TruncToInt32(NumberOf(v))), 4);
      e->length = 4;
      return true;
    case BUFFER_F32:
      PutLE(e->small, std::bit_cast<uint32_t>(static_cast<float>(NumberOf(v))), 4);
      e->length = 4;
      return true;
    case BUFFER_F64:
      PutLE(e->small, std::bit_cast<uint64_t>(NumberOf(v)), 8);
      e->length = 8;
      return true;
    case BUFFER_BOOL:
      e->small[0] = NumberOf(v) > 0.5 ? 1 : 0;
      e->length = 1;
      return true;
    case BUFFER_U64:
      PutLE(e->small, static_cast<uint64_t>(v->v64), 8);
      e->length = 8;
      return true;
    case BUFFER_STRING:
    case BUFFER_TEXT: {
      const char* text = RValue_GetText(v);
      if (!text) return false;
      e->bytes = reinterpret_cast<const uint8_t*>(text);
      e->length = static_cast<int32_t>(std::strlen(text));
      e->terminator = type == BUFFER_STRING;
      return true;
    }
    default: return false;
  }
}

uint64_t GetLE(const uint8_t* in, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
  return v;
}

// Decodes w bytes of a numeric type into *out; false for codes without a
// numeric reading (f16, unknown).
bool Decode(int32_t type, const uint8_t* b, RValue* out) {
  double d;
  switch (type) {
    case BUFFER_U8: d = b[0]; break;
    case BUFFER_S8: d = static_cast<int8_t>(b[0]); break;
    case BUFFER_U16: d = static_cast<uint16_t>(GetLE(b, 2)); break;
    case BUFFER_S16: d = static_cast<int16_t>(GetLE(b, 2)); break;
    case BUFFER_U32: d = static_cast<uint32_t>(GetLE(b, 4)); break;
    case BUFFER_S32: d = static_cast<int32_t>(GetLE(b, 4)); break;
    case BUFFER_F32: d = std::bit_cast<float>(static_cast<uint32_t>(GetLE(b, 4))); break;
    case BUFFER_F64: d = std::bit_cast<double>(GetLE(b, 8)); break;
    case BUFFER_BOOL: d = b[0]; break;
    case BUFFER_U64: d = std::bit_cast<double>(GetLE(b, 8)); break;
    default: return false;
  }
  *out = MakeReal(d);
  return true;
}

int64_t Mod(int64_t a, int64_t m) {
  int64_t r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

int32_t BufferType_Size(int32_t type) {
  static constexpr int32_t kWidths[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
  return type >= 1 && type <= 13 ? kWidths[type] : 0;
}

int32_t Buffer_AlignmentFor(int32_t requested) {
  int32_t a = 1;
  while (a < requested && a < 1024) a <<= 1;
  return a;
}

// ---- construction ----

namespace {

uint64_t NextSerial() { return ++g_DataProcess.lastBufferSerial; }

}  // namespace

IBuffer::IBuffer() : m_serial(NextSerial()) {}

IBuffer::IBuffer(int32_t size, int32_t type, int32_t requestedAlignment)
    : m_alignment(Buffer_AlignmentFor(requestedAlignment)), m_type(type), m_serial(NextSerial()) {
  if (size < 0) size = 0;
  if (size > kBufferMaxSize) size = kBufferMaxSize;
  m_allocated = size + m_alignment;
  m_raw = static_cast<uint8_t*>(KW_ALLOC_ZERO(static_cast<uint32_t>(m_allocated)));
  uintptr_t p = reinterpret_cast<uintptr_t>(m_raw);
  m_data = reinterpret_cast<uint8_t*>((p + m_alignment - 1) & ~static_cast<uintptr_t>(m_alignment - 1));
  m_size = m_usedSize = size;
}

IBuffer::IBuffer(void* block, int32_t size, int32_t type, int32_t requestedAlignment, bool owns)
    : m_raw(static_cast<uint8_t*>(block)),
      m_allocated(size),
      m_data(static_cast<uint8_t*>(block)),
      m_size(size < 0 ? 0 : size),
      m_alignment(Buffer_AlignmentFor(requestedAlignment)),
      m_type(type),
      m_usedSize(size < 0 ? 0 : size),
      m_owns(owns),
      m_serial(NextSerial()) {}

IBuffer::~IBuffer() {
  if (m_owns) KW_FREE(m_raw);
  RValue_Release(&m_scratch);
}

// ---- helpers ----

void IBuffer::AlignCursor() {
  int64_t a = m_alignment;
  int64_t c = ((static_cast<int64_t>(m_cursor) + m_phase + a - 1) / a) * a - m_phase;
  if (m_type == BUFFER_WRAP && m_size > 0 && c >= m_size) {
    int64_t laps = c / m_size;
    m_phase = static_cast<int32_t>(Mod(m_phase + Mod(laps, a) * (m_size % a), a));
    c -= laps * m_size;
  }
  m_cursor = c > INT32_MAX ? INT32_MAX : static_cast<int32_t>(c);
}

void IBuffer::WrapAdvance(int32_t* pos, bool isCursor) {
  if (++*pos >= m_size) {
    *pos = 0;
    if (isCursor) m_phase = (m_phase + m_size) % m_alignment;
  }
}

bool IBuffer::GrowFor(int64_t needed) {
  if (needed > kBufferMaxSize) return false;
  int64_t size = m_size > 0 ? m_size : needed;
  while (size < needed) size *= 2;
  if (size > kBufferMaxSize) size = kBufferMaxSize;
  Resize(static_cast<int32_t>(size));
  return true;
}

void IBuffer::RaiseUsed(int64_t end) {
  int64_t used = end > m_usedSize ? end : m_usedSize;
  m_usedSize = static_cast<int32_t>(used < m_size ? used : m_size);
}

// ---- typed operations ----

int32_t IBuffer::Write(int32_t type, const RValue* value) {
  AlignCursor();
  if (m_cursor >= m_size && m_type != BUFFER_GROW) return -2;
  if (type < 1 || type > 13) return -1;
  Encoded e;
  if (!Encode(type, value, &e)) return -1;
  int32_t n = e.Width();
  if (static_cast<int64_t>(m_cursor) + n > m_size) {
    if (m_type == BUFFER_GROW) {
      if (!GrowFor(static_cast<int64_t>(m_cursor) + n)) return -2;
    } else if (m_type != BUFFER_WRAP) {
      return -2;
    }
  }
  // A one-byte number is stored and the cursor stepped on, also in a wrap
  // buffer: at the last byte it stands at the size until the next access.
  if (m_type == BUFFER_WRAP && type != BUFFER_U8 && type != BUFFER_S8) {
    for (int32_t i = 0; i < n; ++i) {
      m_data[m_cursor] = e.At(i);
      WrapAdvance(&m_cursor, true);
    }
  } else {
    std::memcpy(m_data + m_cursor, e.bytes, static_cast<size_t>(e.length));
    if (e.terminator) m_data[m_cursor + e.length] = 0;
    m_cursor += n;
  }
  RaiseUsed(m_cursor);
  return 0;
}

int32_t IBuffer::Read(int32_t type, RValue* out) {
  RValue_Release(out);
  *out = MakeReal(0.0);
  AlignCursor();
  if (m_cursor >= m_size) {
    *out = MakeReal(kBufferOutsideValue);
    return -1;
  }
  if (type == BUFFER_STRING || type == BUFFER_TEXT) {
    // The text ends at its zero byte, within the written bytes (none at all
    // when the cursor stands at the used size), or within the block when the
    // cursor is past them.
    int32_t limit = (m_usedSize >= m_cursor ? m_usedSize : m_size) - m_cursor;
    const uint8_t* start = m_data + m_cursor;
    const void* zero = std::memchr(start, 0, static_cast<size_t>(limit));
    int32_t n = zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - start) : limit;
    RValue_SetStringLen(out, reinterpret_cast<const char*>(start), static_cast<uint32_t>(n));
    // Past the zero byte, also when the text ran to the end of the block
    // without one: the cursor then stands one past the end, where the next
    // read finds nothing.
    m_cursor += n + 1;
    return 0;
  }
  int32_t w = BufferType_Size(type);
  if (static_cast<int64_t>(m_cursor) + w > m_size && m_type != BUFFER_WRAP) {
    *out = MakeReal(kBufferOutsideValue);
    return -1;
  }
  uint8_t bytes[8] = {};
  if (m_type == BUFFER_WRAP) {
    for (int32_t i = 0; i < w; ++i) {
      bytes[i] = m_data[m_cursor];
      WrapAdvance(&m_cursor, true);
    }
  } else {
    std::memcpy(bytes, m_data + m_cursor, static_cast<size_t>(w));
    m_cursor += w;
  }
  return Decode(type, bytes, out) ? 0 : -1;
}

int32_t IBuffer::Write(int32_t type, double value) {
  RValue v = MakeReal(value);
  return Write(type, &v);
}

int32_t IBuffer::Read(int32_t type, double* out) {
  RValue v = MakeReal(0.0);
  int32_t r = Read(type, &v);
  *out = v.Kind() == KIND_REAL ? v.real : 0.0;
  RValue_Release(&v);
  return r;
}

void IBuffer::Peek(int32_t offset, int32_t type, RValue* out) {
  RValue_Release(out);
  *out = MakeReal(0.0);
  if (offset < 0) return;
  int32_t w = BufferType_Size(type);
  uint8_t bytes[8] = {};
  if (m_type == BUFFER_WRAP) {
    if (m_size <= 0) return;
    int32_t pos = offset % m_size;
    for (int32_t i = 0; i < w; ++i) {
      bytes[i] = m_data[pos];
      WrapAdvance(&pos, false);
    }
  } else {
    if (offset > m_size - w) return;
    std::memcpy(bytes, m_data + offset, static_cast<size_t>(w));
  }
  if (type == BUFFER_U64) return;  // not decoded by a peek
  Decode(type, bytes, out);
}

void IBuffer::Poke(int32_t offset, int32_t type, const RValue* value) {
  if (offset < 0 || type < 1 || type > 13) return;
  if (type == BUFFER_U64) return;
  Encoded e;
  if (!Encode(type, value, &e)) return;
  int32_t n = e.Width();
  if (m_type == BUFFER_WRAP) {
    if (m_size <= 0) return;
    offset %= m_size;
  } else if (static_cast<int64_t>(offset) > static_cast<int64_t>(m_size) - n) {
    return;
  }
  RaiseUsed(static_cast<int64_t>(offset) + n);
  int32_t pos = offset;
  for (int32_t i = 0; i < n; ++i) {
    m_data[pos] = e.At(i);
    if (m_type == BUFFER_WRAP) WrapAdvance(&pos, false);
    else ++pos;
  }
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
  switch (base) {
    case BUFFER_SEEK_START:
      m_cursor = offset > 0 ? offset : 0;
      m_phase = 0;
      break;
    case BUFFER_SEEK_RELATIVE: {
      int64_t p = static_cast<int64_t>(m_cursor) + offset;
      if (m_type == BUFFER_WRAP && m_size > 0) {
        int64_t a = m_alignment, size = m_size;
        if (p < 0) {
          int64_t laps = (-p + size - 1) / size;
          p += laps * size;
          m_phase = static_cast<int32_t>(Mod(m_phase + Mod(laps, a) * (a - size % a), a));
        }
        if (p >= size) {
          int64_t laps = p / size;
          m_phase = static_cast<int32_t>(Mod(m_phase + Mod(laps, a) * (size % a), a));
          p -= laps * size;
        }
      } else if (p < 0) {
        p = 0;
      }
      m_cursor = p > INT32_MAX ? INT32_MAX : static_cast<int32_t>(p);
      break;
    }
    case BUFFER_SEEK_END: {
      int32_t back = offset > 0 ? offset : 0;
      if (back > m_size) back = m_size;
      m_cursor = m_size - back;
      m_phase = 0;
      break;
    }
    default: break;
  }
  return m_cursor;
}

void IBuffer::Resize(int32_t newSize) {
  if (newSize < 0 || newSize > kBufferMaxSize) return;
  int32_t allocated = newSize + m_alignment;
  auto* raw = static_cast<uint8_t*>(KW_ALLOC_ZERO(static_cast<uint32_t>(allocated)));
  uintptr_t p = reinterpret_cast<uintptr_t>(raw);
  auto* data = reinterpret_cast<uint8_t*>((p + m_alignment - 1) & ~static_cast<uintptr_t>(m_alignment - 1));
  int32_t keep = m_size < newSize ? m_size : newSize;
  if (keep > 0) std::memcpy(data, m_data, static_cast<size_t>(keep));
  if (m_owns) KW_FREE(m_raw);
  m_raw = raw;
  m_allocated = allocated;
  m_data = data;
  m_owns = true;
  m_size = newSize;
  if (m_cursor >= newSize) {
    m_cursor = 0;
    m_phase = 0;
  }
  int32_t used = m_usedSize > m_cursor ? m_usedSize : m_cursor;
  m_usedSize = used < newSize ? used : newSize;
}

// ---- raw operations ----

int32_t IBuffer::WriteBytes(const void* source, int32_t elementSize, int32_t count) {
  int64_t n64 = static_cast<int64_t>(elementSize) * count;
  if (!source || n64 < 1 || n64 > kBufferMaxSize) return 0;
  auto n = static_cast<int32_t>(n64);
  const auto* src = static_cast<const uint8_t*>(source);
  if (m_type == BUFFER_WRAP) {
    if (m_size < 1) return 0;
    int32_t pos = static_cast<int32_t>(Mod(m_cursor, m_size));
    int32_t done = 0;
    while (done < n) {
      int32_t piece = n - done < m_size - pos ? n - done : m_size - pos;
      std::memcpy(m_data + pos, src + done, static_cast<size_t>(piece));
      done += piece;
      pos += piece;
      if (pos == m_size) pos = 0;
    }
    m_cursor = pos;
    // As a typed write does: up to where the cursor ends.
    RaiseUsed(m_cursor);
    return n;
  }
  int32_t pos = m_cursor > 0 ? m_cursor : 0;
  if (m_type == BUFFER_GROW) {
    if (static_cast<int64_t>(pos) + n > kBufferMaxSize) return 0;
    if (pos + n > m_size) Resize(pos + n);
  } else {
    if (m_size < 1 || pos >= m_size) return 0;
    if (n > m_size - pos) n = m_size - pos;
  }
  std::memcpy(m_data + pos, src, static_cast<size_t>(n));
  m_cursor = pos + n;
  RaiseUsed(m_cursor);
  return n;
}

int32_t IBuffer::ReadBytes(void* destination, int32_t elementSize, int32_t count) {
  int64_t n64 = static_cast<int64_t>(elementSize) * count;
  if (!destination || n64 < 1) return 0;
  if (m_size < 1) return 0;
  auto* dst = static_cast<uint8_t*>(destination);
  if (m_type == BUFFER_WRAP) {
    int32_t pos = static_cast<int32_t>(Mod(m_cursor, m_size));
    int64_t done = 0;
    while (done < n64) {
      int64_t piece = n64 - done < m_size - pos ? n64 - done : m_size - pos;
      std::memcpy(dst + done, m_data + pos, static_cast<size_t>(piece));
      done += piece;
      pos += static_cast<int32_t>(piece);
      if (pos == m_size) pos = 0;
    }
    m_cursor = pos;
    return static_cast<int32_t>(n64 > INT32_MAX ? INT32_MAX : n64);
  }
  int32_t pos = m_cursor > 0 ? m_cursor : 0;
  if (pos >= m_size) return 0;
  int64_t n = n64 < m_size - pos ? n64 : m_size - pos;
  std::memcpy(dst, m_data + pos, static_cast<size_t>(n));
  m_cursor = pos + static_cast<int32_t>(n);
  return static_cast<int32_t>(n);
}

int32_t IBuffer::WriteString(const char* text) {
  static const char kNullText[] = "\x04";
  RValue_SetString(&m_scratch, text ? text : kNullText);
  int32_t r = Write(BUFFER_STRING, &m_scratch);
  RValue_Release(&m_scratch);
  return r;
}

char* IBuffer::ReadString() {
  Read(BUFFER_STRING, &m_scratch);
  char* copy = nullptr;
  if (m_scratch.Kind() == KIND_STRING) {
    const char* text = RValue_GetText(&m_scratch);
    if (text) copy = String_Duplicate(text);
  }
  RValue_Release(&m_scratch);
  return copy;
}

char* BufferValueStream::ReadString() {
  IBuffer& b = m_buffer;
  int32_t at = b.GetCursor();
  int32_t end = b.GetUsedSize() >= at ? b.GetUsedSize() : b.GetSize();
  if (at < 0 || at >= end || !std::memchr(b.GetData() + at, 0, static_cast<size_t>(end - at))) return nullptr;
  return b.ReadString();
}

// ---- Buffer_Fast ----

int32_t Buffer_Fast::Write(int32_t type, const RValue* value) {
  if (type != BUFFER_U8) return -4;
  if (m_cursor < 0 || m_cursor >= m_size) return -2;
  m_data[m_cursor++] = static_cast<uint8_t>(Num_TruncToInt32(NumberOf(value)));
  return 0;
}

int32_t Buffer_Fast::Read(int32_t type, RValue* out) {
  RValue_Release(out);
  *out = MakeReal(0.0);
  if (type != BUFFER_U8) return -4;
  if (m_cursor < 0 || m_cursor >= m_size) return -2;
  *out = MakeReal(m_data[m_cursor++]);
  return 0;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* out) {
  RValue_Release(out);
  *out = MakeReal(0.0);
  if (type == BUFFER_U8 && offset >= 0 && offset < m_size) *out = MakeReal(m_data[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const RValue* value) {
  if (type == BUFFER_U8 && offset >= 0 && offset < m_size)
    m_data[offset] = static_cast<uint8_t>(Num_TruncToInt32(NumberOf(value)));
}

// ---- the buffer table ----

int32_t Buffer_Adopt(IBuffer* buffer) { return g_DataGame.buffers.Insert(buffer); }

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
  if (type < BUFFER_FIXED || type > BUFFER_VBUFFER) {
    VXError(
        "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
    return -1;
  }
  IBuffer* b = type == BUFFER_FAST ? static_cast<IBuffer*>(new Buffer_Fast(size, type, alignment))
                                   : new Buffer_Standard(size, type, alignment);
  return g_DataGame.buffers.Insert(b);
}

int32_t Buffer_CreateFromMemory(void* block, int32_t size, bool owns) {
  return Buffer_Adopt(new Buffer_Standard(block, size, BUFFER_FIXED, 1, owns));
}

IBuffer* Buffer_Lookup(int32_t index) { return g_DataGame.buffers.Get(index); }

IBuffer* Buffer_Find(int32_t index, const char* prefix) {
  IBuffer* b = Buffer_Lookup(index);
  if (!b) Data_ReportError((std::string(prefix) + "Illegal Buffer Index").c_str());
  return b;
}

void Buffer_Delete(int32_t index) { g_DataGame.buffers.Destroy(index); }

int32_t Buffer_TableCapacity() { return g_DataGame.buffers.Capacity(); }

void Buffer_DeleteAll() { g_DataGame.buffers.DestroyAll(); }
