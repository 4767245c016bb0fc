// Binary buffers: a block of bytes with a type that decides what happens at
// its end (fixed, grow, wrap), an alignment applied before every typed access
// and one cursor shared by reading and writing. Scripts hold buffers by index
// in the buffer table; every game message is written into one and every
// datagram arrives in one.
//
// The typed operations never report errors; they answer 0 (done), -1 (type
// refused), -2 (no room) or -4 (a fast buffer given another type), and a read
// outside the buffer yields the value -3.0.
#pragma once

#include <cstdint>

#include "runner/core/value.h"

enum BufferType : int32_t {
  BUFFER_FIXED = 0,
  BUFFER_GROW = 1,
  BUFFER_WRAP = 2,
  BUFFER_FAST = 3,
  BUFFER_VBUFFER = 4,
};

enum BufferDataType : int32_t {
  BUFFER_U8 = 1,
  BUFFER_S8 = 2,
  BUFFER_U16 = 3,
  BUFFER_S16 = 4,
  BUFFER_U32 = 5,
  BUFFER_S32 = 6,
  BUFFER_F16 = 7,
  BUFFER_F32 = 8,
  BUFFER_F64 = 9,
  BUFFER_BOOL = 10,
  BUFFER_STRING = 11,
  BUFFER_U64 = 12,
  BUFFER_TEXT = 13,
};

enum BufferSeekBase : int32_t { BUFFER_SEEK_START = 0, BUFFER_SEEK_RELATIVE = 1, BUFFER_SEEK_END = 2 };

inline constexpr double kBufferOutsideValue = -3.0;
// The largest size a buffer may reach (its block, alignment included, stays
// addressable by a 32-bit size).
inline constexpr int32_t kBufferMaxSize = 0x7FFFF000;

// Width of a data type: 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 8 for codes 1-10 and
// 12; 0 for the texts and unknown codes.
int32_t BufferType_Size(int32_t type);

// The smallest power of two not below the request, at most 1024.
int32_t Buffer_AlignmentFor(int32_t requested);

class IBuffer {
 public:
  // An empty grow buffer (filled from a file or base64 text afterwards).
  IBuffer();
  // `size` zero bytes.
  IBuffer(int32_t size, int32_t type, int32_t requestedAlignment);
  // A buffer over a block it may or may not own (the block is not realigned).
  IBuffer(void* block, int32_t size, int32_t type, int32_t requestedAlignment, bool owns);
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;
  virtual ~IBuffer();

  virtual int32_t Write(int32_t type, const RValue* value);
  virtual int32_t Read(int32_t type, RValue* out);
  virtual int32_t Seek(int32_t base, int32_t offset);
  virtual void Peek(int32_t offset, int32_t type, RValue* out);
  virtual void Poke(int32_t offset, int32_t type, const RValue* value);
  // Block operations (files, base64, digests, copy, fill).
  virtual bool Save(const char* name, int32_t offset, int32_t count);
  virtual bool Load(const char* name, int32_t fileOffset, int32_t count, int32_t bufferOffset);
  virtual void Base64Encode(RValue* out, int32_t offset, int32_t count);
  virtual bool Base64Decode(const char* text, int32_t offset, int32_t count);
  virtual void MD5(RValue* out, int32_t offset, int32_t count);
  virtual void SHA1(RValue* out, int32_t offset, int32_t count);
  // Negative sizes are refused. Cuts the cursor back to 0 when it no longer fits.
  virtual void Resize(int32_t newSize);
  virtual void Copy(int32_t srcOffset, int32_t count, IBuffer* dst, int32_t dstOffset);
  virtual void Fill(int32_t offset, int32_t count, int32_t type, const RValue* value, int32_t stride, bool zeroGaps);
  // Pixels of a surface into the buffer, row r at offset + r x (width x 4 +
  // rowGap); rows that would not fit are left out. `mode` has no effect.
  virtual void GetSurface(int32_t surface, int32_t mode, int32_t offset, int32_t rowGap);
  // All of a surface's pixels from the buffer at offset, rows packed.
  virtual void SetSurface(int32_t surface, int32_t offset, int32_t rowGap);

  // Numbers without a value record (native writers and the value
  // serialisation): the same as the value forms with a real.
  int32_t Write(int32_t type, double value);
  int32_t Read(int32_t type, double* out);

  uint8_t* GetData() const { return m_data; }
  int32_t GetSize() const { return m_size; }
  int32_t GetUsedSize() const { return m_usedSize; }
  int32_t GetType() const { return m_type; }
  int32_t GetAlignment() const { return m_alignment; }
  int32_t GetCursor() const { return m_cursor; }
  int32_t GetPhase() const { return m_phase; }
  bool OwnsBlock() const { return m_owns; }
  // A number no other buffer of this run carries (tells a buffer from a
  // later one at the same index).
  uint64_t Serial() const { return m_serial; }

  void AddUse() { ++m_inUse; }
  void ReleaseUse() {
    if (m_inUse > 0) --m_inUse;
  }
  int32_t InUse() const { return m_inUse; }

  // Raw copies at the cursor: no alignment step, no conversion.
  int32_t WriteBytes(const void* source, int32_t elementSize, int32_t count);
  int32_t ReadBytes(void* destination, int32_t elementSize, int32_t count);
  // A null text is stored as the one-byte text 0x04.
  int32_t WriteString(const char* text);
  // A new memory-manager copy of the text read (the caller frees it), or null.
  char* ReadString();

  // Copies block bytes into this buffer (grow and empty buffers enlarge, wrap
  // buffers wrap); false only for a null block.
  bool CopyIn(const void* block, int32_t blockSize, int32_t srcOffset, int32_t count, int32_t dstOffset);
  // A new memory-manager copy of a range (the caller frees it); the range is
  // clamped into the buffer. An empty buffer gives an empty range.
  bool GetBytes(uint8_t** out, int32_t* outSize, int32_t offset, int32_t count) const;
  // Raises the used size to `end` (never past the size).
  void NoteWritten(int64_t end) { RaiseUsed(end); }

 protected:
  // Rounds the cursor up to the alignment (counted in the stream since the
  // last seek for wrap buffers) and brings it back into a wrap buffer.
  void AlignCursor();
  // Advances a wrap position by one byte.
  void WrapAdvance(int32_t* pos, bool isCursor);
  // Sizes a grow buffer for `needed` bytes by doubling; false when too large.
  bool GrowFor(int64_t needed);
  void RaiseUsed(int64_t end);

  uint8_t* m_raw = nullptr;
  int32_t m_allocated = 0;
  uint8_t* m_data = nullptr;
  int32_t m_size = 0;
  int32_t m_alignment = 1;
  int32_t m_type = BUFFER_GROW;
  int32_t m_cursor = 0;
  int32_t m_usedSize = 0;
  int32_t m_phase = 0;
  int32_t m_inUse = 0;
  RValue m_scratch = MakeReal(0.0);
  bool m_owns = true;
  uint64_t m_serial;
};

class Buffer_Standard : public IBuffer {
 public:
  using IBuffer::IBuffer;
};

// u8 values only; alignment, phase and used size play no part.
class Buffer_Fast : public IBuffer {
 public:
  using IBuffer::IBuffer;
  using IBuffer::Read;
  using IBuffer::Write;
  int32_t Write(int32_t type, const RValue* value) override;
  int32_t Read(int32_t type, RValue* out) override;
  void Peek(int32_t offset, int32_t type, RValue* out) override;
  void Poke(int32_t offset, int32_t type, const RValue* value) override;
};

// A buffer seen by the value serialisation (RValue_Serialise and
// RValue_Deserialise): reads answer true when the value was there.
class BufferValueStream {
 public:
  explicit BufferValueStream(IBuffer& buffer) : m_buffer(buffer) {}
  void Write(int type, double* value) { m_buffer.Write(type, *value); }
  bool Read(int type, double* value) { return m_buffer.Read(type, value) == 0; }
  void WriteString(const char* text) { m_buffer.WriteString(text); }
  // Null unless a zero-terminated text starts at the cursor.
  char* ReadString();

 private:
  IBuffer& m_buffer;
};

// ---- the general copy into a buffer or a block ----
// Returns the end position of the copy in the destination, or -1 when
// nothing could be copied.
int32_t CopyMemoryToBuffer(IBuffer* dst, const uint8_t* src, int32_t srcSize, int32_t srcOffset, int32_t count,
                           int32_t dstOffset, bool enlarge, bool dstWraps, bool srcWraps);
int32_t CopyMemoryToMemory(uint8_t* dst, int32_t dstSize, const uint8_t* src, int32_t srcSize, int32_t srcOffset,
                           int32_t count, int32_t dstOffset, bool dstWraps, bool srcWraps);

// ---- the buffer table ----
// Ids: the lowest free index; the table grows from 0 to 32 entries, then doubles.
// A new buffer of a type 0-4; any other type is a fatal runtime error (-1).
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
int32_t Buffer_CreateFromMemory(void* block, int32_t size, bool owns);
// Stores a buffer made elsewhere in a new slot.
int32_t Buffer_Adopt(IBuffer* buffer);
IBuffer* Buffer_Lookup(int32_t index);
// The buffer kind's check: the buffer of an index, or null after reporting
// "Illegal Buffer Index" (after a prefix naming the routine, when given).
IBuffer* Buffer_Find(int32_t index, const char* prefix = "");
struct BufferKind {
  using Item = IBuffer;
  static IBuffer* Find(int32_t index) { return Buffer_Find(index); }
};
// Destroys the buffer (in use or not) and frees its index.
void Buffer_Delete(int32_t index);
int32_t Buffer_TableCapacity();
void Buffer_DeleteAll();
