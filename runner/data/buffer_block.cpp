// Operations on whole ranges of a buffer: copies, fill, files, base64 and
// digests. None of them moves the cursor.
#include <cstdio>
#include <cstring>

#include "runner/core/digest.h"
#include "runner/core/memory.h"
#include "runner/data/buffer.h"
#include "runner/data/data_files.h"
#include "runner/data/data_hooks.h"

namespace {

int64_t Mod(int64_t a, int64_t m) {
  int64_t r = a % m;
  return r < 0 ? r + m : r;
}

// The destination of a copy: a buffer (used size raised, may be enlarged) or
// a plain block.
struct CopyTarget {
  IBuffer* buffer;
  uint8_t* block;
  int32_t blockSize;
  uint8_t* Data() const { return buffer ? buffer->GetData() : block; }
  int32_t Size() const { return buffer ? buffer->GetSize() : blockSize; }
  void Written(int64_t end) const {
    if (buffer) buffer->NoteWritten(end);
  }
};

int32_t CopyInto(const CopyTarget& dst, const uint8_t* src, int32_t srcSize, int32_t srcOffset, int32_t count,
                 int32_t dstOffset, bool enlarge, bool dstWraps, bool srcWraps) {
  if (!dst.buffer && !dst.block) return -1;
  if (!src || srcSize < 1) return -1;
  int64_t n = count < 0 ? srcSize : count;
  int64_t so = srcOffset;
  if (srcWraps) {
    so = Mod(so, srcSize);
    if (so + n <= srcSize) srcWraps = false;
  } else {
    if (so < 0) so = 0;
    if (so >= srcSize) so = srcSize - 1;
    if (n > srcSize - so) n = srcSize - so;
  }
  int64_t dof = dstOffset;
  if (enlarge && dst.buffer) {
    dstWraps = false;
    if (dof < 0) dof = 0;
    if (dof + n > kBufferMaxSize) return -1;
    if (dof + n > dst.Size()) dst.buffer->Resize(static_cast<int32_t>(dof + n));
  } else {
    int32_t size = dst.Size();
    if (size < 1 || !dst.Data()) return -1;
    if (dstWraps) {
      dof = Mod(dof, size);
      if (dof + n <= size) dstWraps = false;
    } else {
      // A raw block is bounded as a buffer is: cutting the count only to the
      // block's size would write past its end for any offset above 0.
      if (dof < 0) dof = 0;
      if (dof >= size) return -1;
      if (n > size - dof) n = size - dof;
    }
  }
  uint8_t* out = dst.Data();
  int32_t dstSize = dst.Size();
  if (!dstWraps && !srcWraps) {
    if (n > 0) std::memmove(out + dof, src + so, static_cast<size_t>(n));
    dst.Written(dof + n);
    return static_cast<int32_t>(dof + n);
  }
  // in pieces, each up to the end of whichever block ends first
  int64_t remaining = n;
  while (remaining > 0) {
    int64_t piece = remaining;
    if (piece > dstSize - dof) piece = dstSize - dof;
    if (piece > srcSize - so) piece = srcSize - so;
    std::memmove(out + dof, src + so, static_cast<size_t>(piece));
    dst.Written(dof + piece);
    remaining -= piece;
    dof = (dof + piece) % dstSize;
    so = (so + piece) % srcSize;
  }
  return static_cast<int32_t>(dof);
}

// Feeds n bytes from offset (continuing at 0 at the end of the block).
template <class F>
void ForEachPiece(const uint8_t* data, int32_t size, int64_t offset, int64_t n, F&& feed) {
  while (n > 0) {
    int64_t piece = n < size - offset ? n : size - offset;
    feed(data + offset, static_cast<size_t>(piece));
    n -= piece;
    offset = 0;
  }
}

// The digest range: wrap buffers run on from offset 0 as often as needed,
// other buffers are clamped into the block.
bool DigestRange(const IBuffer& b, int32_t offset, int32_t count, int64_t* start, int64_t* n) {
  int32_t size = b.GetSize();
  if (size <= 0) {
    *start = 0;
    *n = 0;
    return true;
  }
  *n = count < 0 ? size : count;
  if (b.GetType() == BUFFER_WRAP) {
    *start = Mod(offset, size);
  } else {
    *start = offset < 0 ? 0 : (offset >= size ? size - 1 : offset);
    if (*n > size - *start) *n = size - *start;
  }
  return true;
}

void SetHexString(RValue* out, const uint8_t* bytes, size_t n) {
  static constexpr char kLower[] = "0123456789abcdef";
  char text[41];
  for (size_t i = 0; i < n; ++i) {
    text[2 * i] = kLower[bytes[i] >> 4];
    text[2 * i + 1] = kLower[bytes[i] & 15];
  }
  text[2 * n] = '\0';
  RValue_SetString(out, text);
}

}  // namespace

int32_t CopyMemoryToBuffer(IBuffer* dst, const uint8_t* src, int32_t srcSize, int32_t srcOffset, int32_t count,
                           int32_t dstOffset, bool enlarge, bool dstWraps, bool srcWraps) {
  if (!dst) return -1;
  return CopyInto(CopyTarget{dst, nullptr, 0}, src, srcSize, srcOffset, count, dstOffset, enlarge, dstWraps, srcWraps);
}

int32_t CopyMemoryToMemory(uint8_t* dst, int32_t dstSize, const uint8_t* src, int32_t srcSize, int32_t srcOffset,
                           int32_t count, int32_t dstOffset, bool dstWraps, bool srcWraps) {
  if (!dst) return -1;
  return CopyInto(CopyTarget{nullptr, dst, dstSize}, src, srcSize, srcOffset, count, dstOffset, false, dstWraps,
                  srcWraps);
}

bool IBuffer::CopyIn(const void* block, int32_t blockSize, int32_t srcOffset, int32_t count, int32_t dstOffset) {
  if (!block) return false;
  CopyMemoryToBuffer(this, static_cast<const uint8_t*>(block), blockSize, srcOffset, count, dstOffset,
                     m_type == BUFFER_GROW || m_size == 0, m_type == BUFFER_WRAP, false);
  return true;
}

bool IBuffer::GetBytes(uint8_t** out, int32_t* outSize, int32_t offset, int32_t count) const {
  *out = nullptr;
  *outSize = 0;
  if (m_size <= 0) return true;
  int32_t start = offset < 0 ? 0 : (offset >= m_size ? m_size - 1 : offset);
  int32_t n = count < 0 ? m_size : count;
  if (n > m_size - start) n = m_size - start;
  if (n > 0) {
    *out = static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(n)));
    std::memcpy(*out, m_data + start, static_cast<size_t>(n));
  }
  *outSize = n;
  return true;
}

void IBuffer::Copy(int32_t srcOffset, int32_t count, IBuffer* dst, int32_t dstOffset) {
  if (!dst) return;
  CopyMemoryToBuffer(dst, m_data, m_size, srcOffset, count, dstOffset,
                     dst->GetType() == BUFFER_GROW || dst->GetSize() == 0, dst->GetType() == BUFFER_WRAP,
                     m_type == BUFFER_WRAP);
}

bool IBuffer::Save(const char* name, int32_t offset, int32_t count) {
  uint8_t* bytes = nullptr;
  int32_t n = 0;
  GetBytes(&bytes, &n, offset, count);
  bool ok = Data_WriteFile(name, bytes, n);
  KW_FREE(bytes);
  return ok;
}

bool IBuffer::Load(const char* name, int32_t fileOffset, int32_t count, int32_t bufferOffset) {
  if (!name) return false;
  if (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) return false;
  uint8_t* bytes = nullptr;
  int32_t size = 0;
  if (Data_SaveFileExists(name)) {
    bytes = Data_ReadSaveFile(name, &size);
  } else if (Data_BundleFileExists(name)) {
    bytes = Data_ReadBundleFile(name, &size);
  } else {
    return false;
  }
  if (!bytes) return false;
  CopyIn(bytes, size, fileOffset, count, bufferOffset);
  KW_FREE(bytes);
  return true;
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t count) {
  if (!out) return;
  uint8_t* bytes = nullptr;
  int32_t n = 0;
  GetBytes(&bytes, &n, offset, count);
  size_t capacity = Base64_EncodedLength(static_cast<size_t>(n)) + 1;
  char* text = static_cast<char*>(KW_ALLOC_ZERO(static_cast<uint32_t>(capacity)));
  Base64_Encode(bytes, static_cast<size_t>(n), text, capacity);
  RValue_SetString(out, text);
  KW_FREE(text);
  KW_FREE(bytes);
}

bool IBuffer::Base64Decode(const char* text, int32_t offset, int32_t count) {
  if (!text) return false;
  size_t length = std::strlen(text);
  if (length > static_cast<size_t>(kBufferMaxSize)) return false;
  int32_t m = static_cast<int32_t>(length * 3 / 4 + 4);
  auto* block = static_cast<uint8_t*>(KW_ALLOC_ZERO(static_cast<uint32_t>(m)));
  Base64_Decode(text, static_cast<size_t>(m), block, false);
  CopyIn(block, m, 0, count, offset);
  KW_FREE(block);
  return true;
}

void IBuffer::MD5(RValue* out, int32_t offset, int32_t count) {
  if (!out || m_size == 0) return;
  int64_t start, n;
  DigestRange(*this, offset, count, &start, &n);
  MD5Context context;
  MD5Init(&context);
  ForEachPiece(m_data, m_size, start, n, [&](const uint8_t* p, size_t k) { MD5Update(&context, p, k); });
  uint8_t digest[16];
  MD5Final(digest, &context);
  SetHexString(out, digest, 16);
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t count) {
  if (!out) return;
  int64_t start, n;
  DigestRange(*this, offset, count, &start, &n);
  SHA1Context context;
  SHA1Reset(&context);
  ForEachPiece(m_data, m_size, start, n, [&](const uint8_t* p, size_t k) { SHA1Input(&context, p, k); });
  uint8_t digest[20];
  SHA1Result(&context);
  SHA1Digest(&context, digest);
  SetHexString(out, digest, 20);
}

void IBuffer::Fill(int32_t offset, int32_t count, int32_t type, const RValue* value, int32_t stride, bool zeroGaps) {
  if (m_size == 0 || type < 1 || type > 13 || type == BUFFER_F16 || type == BUFFER_U64) return;
  // One element's bytes, built the way a typed write builds them.
  IBuffer element(16, BUFFER_GROW, 1);
  if (element.Write(type, value) != 0) return;
  int64_t w = element.GetCursor();
  // In aligned mode an element of no bytes (an empty buffer_text) stands at
  // every multiple of the alignment and the fill never moves on: nothing is
  // filled. (In strided mode the gaps still move it by the stride.)
  if (w == 0 && stride <= 0) return;
  const uint8_t* bytes = element.GetData();

  int64_t n = count < 0 ? m_size : count;
  int64_t pos = offset;
  if (m_type == BUFFER_WRAP) {
    pos = Mod(pos, m_size);
  } else {
    if (pos < 0 || pos >= m_size) return;
    if (n > m_size - pos) n = m_size - pos;
  }
  const int64_t end = pos + n;
  const bool aligned = stride <= 0;
  if (!aligned && w > stride) w = stride;

  // Writes (or, with source null, zeroes or only marks) k bytes at p,
  // continuing at 0 at the end of the block.
  auto put = [&](int64_t p, int64_t k, const uint8_t* source, bool touch) {
    int64_t done = 0;
    while (done < k) {
      int64_t at = p % m_size;
      int64_t piece = k - done < m_size - at ? k - done : m_size - at;
      if (touch) {
        if (source) std::memcpy(m_data + at, source + done, static_cast<size_t>(piece));
        else std::memset(m_data + at, 0, static_cast<size_t>(piece));
      }
      RaiseUsed(at + piece);
      done += piece;
      p += piece;
    }
  };

  int64_t done = 0;
  int64_t elementStart = pos;
  bool due = aligned ? (pos % m_alignment == 0 && w <= n) : w <= n;
  while (done < n) {
    if (due) {
      put(pos, w, bytes, true);
      elementStart = pos;
      pos += w;
      done += w;
      due = false;
      continue;
    }
    int64_t gapEnd = aligned ? (pos + m_alignment - 1) / m_alignment * m_alignment : elementStart + stride;
    if (gapEnd > end) gapEnd = end;
    bool last = false;
    if (gapEnd <= pos) {
      if (done + w <= n) {
        due = true;
        continue;
      }
      gapEnd = end;  // the rest is shorter than an element
      last = true;
    }
    put(pos, gapEnd - pos, nullptr, zeroGaps);
    done += gapEnd - pos;
    pos = gapEnd;
    elementStart = pos;
    due = done + w <= n;
    if (last) break;
  }
}

void IBuffer::GetSurface(int32_t surface, int32_t, int32_t offset, int32_t rowGap) {
  const GraphicsData& s = Graphics().data;
  if (!Data_SurfaceExists(surface) || !s.width || !s.height || !s.readPixels) return;
  int64_t w = s.width(surface), h = s.height(surface);
  if (w <= 0 || h <= 0 || m_size < offset + w * h * 4) return;
  uint8_t* pixels = s.readPixels(surface);
  if (!pixels) return;
  // Row r starts rowBytes + rowGap bytes after row r - 1; a negative gap steps
  // back over the row before. A row that would begin before the block or run
  // past its end is left out. The rows go straight into the block: unlike
  // writes and copies they leave the used size as it was.
  const int64_t rowBytes = w * 4, stride = rowBytes + rowGap;
  for (int64_t r = 0; r < h; ++r) {
    const int64_t at = offset + r * stride;
    if (at < 0 || at + rowBytes > m_size) continue;
    std::memcpy(m_data + at, pixels + r * rowBytes, static_cast<size_t>(rowBytes));
  }
  KW_FREE(pixels);
}

void IBuffer::SetSurface(int32_t surface, int32_t offset, int32_t) {
  const GraphicsData& s = Graphics().data;
  if (!Data_SurfaceExists(surface) || !s.width || !s.height || !s.writePixels) return;
  int64_t w = s.width(surface), h = s.height(surface);
  // The pixels are read in one piece from the offset: one before the block
  // would read memory that is not the buffer's.
  if (w <= 0 || h <= 0 || offset < 0 || m_size < offset + w * h * 4) return;
  s.writePixels(surface, m_data + offset);
}
