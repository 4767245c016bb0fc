#include "runner/core/stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/core_host.h"
#include "runner/core/digest.h"
#include "runner/core/memory.h"

namespace {

constexpr uInt kZlibChunk = 16384;

void StoreLE(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t LoadLE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

// zlib's allocations go through the memory manager (zero-filled blocks).
voidpf ZAlloc(voidpf, uInt items, uInt size) {
  uint64_t bytes = uint64_t{items} * size;
  if (bytes == 0 || bytes > UINT32_MAX) return Z_NULL;
  return KW_ALLOC_ZERO(static_cast<uint32_t>(bytes));
}

void ZFree(voidpf, voidpf p) { KW_FREE(p); }

// The byte permutation of a scramble seed: the identity shuffled by 255
// exchanges driven by a linear congruential sequence from the seed.
void BuildPermutation(uint32_t seed, uint8_t forward[256], uint8_t inverse[256]) {
  for (int i = 0; i < 256; ++i) forward[i] = static_cast<uint8_t>(i);
  uint32_t state = seed;
  for (int i = 255; i > 0; --i) {
    state = state * 1664525u + 1013904223u;
    int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
    std::swap(forward[i], forward[j]);
  }
  for (int i = 0; i < 256; ++i) inverse[forward[i]] = static_cast<uint8_t>(i);
}

}  // namespace

CStream::CStream(int64_t size) {
  if (size > 0 && size <= kMaxSize) {
    data_ = static_cast<uint8_t*>(KW_ALLOC_ZERO(static_cast<uint32_t>(size)));
    size_ = size;
  }
}

CStream::~CStream() { FreeData(); }

void CStream_Delete(CStream* stream) { delete stream; }

int64_t CStream::Seek(int64_t offset, int origin) {
  switch (origin) {
    case 0: SetPosition(offset); break;
    case 1: SetPosition(position_ + offset); break;
    case 2: SetPosition(size_ + offset); break;
    default: break;
  }
  return position_;
}

int64_t CStream::Read(void* destination, int64_t n) {
  int64_t count = std::min(n, size_ - position_);
  if (count <= 0 || !destination) return 0;
  std::memcpy(destination, data_ + position_, static_cast<size_t>(count));
  position_ += count;
  return count;
}

bool CStream::Reserve(int64_t n) {
  if (n > kMaxSize || position_ > kMaxSize - n) return false;
  int64_t need = position_ + n;
  if (need <= size_) return true;
  int64_t grown = std::max(need, std::min(2 * size_, kMaxSize));
  if (borrowed_) {
    // A window cannot grow the block it looks into: take a copy of our own.
    auto* own = static_cast<uint8_t*>(KW_ALLOC_ZERO(static_cast<uint32_t>(grown)));
    if (size_ > 0) std::memcpy(own, data_, static_cast<size_t>(size_));
    data_ = own;
    borrowed_ = false;
  } else {
    data_ = static_cast<uint8_t*>(KW_REALLOC(data_, static_cast<uint32_t>(grown)));
  }
  size_ = grown;
  return true;
}

int64_t CStream::Write(const void* source, int64_t n) {
  if (n < 1 || !source) return 0;
  if (!Reserve(n)) return 0;
  std::memmove(data_ + position_, source, static_cast<size_t>(n));
  position_ += n;
  return n;
}

void CStream::WriteInteger(uint32_t value) {
  uint8_t bytes[4];
  StoreLE(bytes, value, 4);
  Write(bytes, 4);
}

void CStream::WriteReal(double value) {
  uint8_t bytes[8];
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  StoreLE(bytes, bits, 8);
  Write(bytes, 8);
}

uint32_t CStream::ReadInteger() {
  if (position_ < 0 || size_ - position_ < 4) return 0;
  uint32_t v = static_cast<uint32_t>(LoadLE(data_ + position_, 4));
  position_ += 4;
  return v;
}

double CStream::ReadReal() {
  if (position_ < 0 || size_ - position_ < 8) return 0.0;
  uint64_t bits = LoadLE(data_ + position_, 8);
  position_ += 8;
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

void CStream::WriteString(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  WriteInteger(static_cast<uint32_t>(length));
  Write(text, static_cast<int64_t>(length));
}

void CStream::ReadString(char** text) {
  *text = nullptr;
  if (size_ - position_ < 4) return;
  uint32_t length = ReadInteger();
  if (length == 0) return;
  // A stored length that runs past the data takes what remains; the block is
  // sized by the bytes there, not by the length.
  const int64_t n = std::min<int64_t>(length, std::max<int64_t>(0, size_ - position_));
  auto* block = static_cast<char*>(KW_ALLOC_ZERO(static_cast<uint32_t>(n + 1)));
  Read(block, n);
  *text = block;
}

void CStream::ConvertToHex(char** text) const {
  *text = nullptr;
  int64_t n = std::min(position_, size_);
  if (n <= 0) return;
  auto* block = static_cast<char*>(KW_ALLOC(static_cast<uint32_t>(2 * n + 1)));
  Hex_Encode(data_, static_cast<size_t>(n), block);
  *text = block;
}

namespace {

// Hex_DigitValue of every character, looked up (the texts of saved data
// structures run to megabytes).
struct HexDigits {
  int8_t value[256];
  HexDigits() {
    for (int c = 0; c < 256; ++c) value[c] = static_cast<int8_t>(Hex_DigitValue(static_cast<char>(c)));
  }
  int operator()(char c) const { return value[static_cast<uint8_t>(c)]; }
};
const HexDigits& Digits() {
  static const HexDigits digits;
  return digits;
}

}  // namespace

void CStream::ConvertFromHex(const char* text) {
  FreeData();
  if (!text) return;
  const HexDigits& digit = Digits();
  const size_t length = std::strlen(text);
  // One pass into room for every pair; a pair that is not two hex digits
  // gives no byte.
  const size_t room = length / 2;
  if (room == 0 || room > static_cast<size_t>(kMaxSize)) return;
  auto* bytes = static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(room)));
  size_t out = 0;
  for (const char *p = text, *end = text + room * 2; p != end; p += 2) {
    const int high = digit(p[0]);
    const int low = digit(p[1]);
    bytes[out] = static_cast<uint8_t>(high << 4 | low);
    out += (high | low) >= 0;
  }
  if (out == 0) {
    KW_FREE(bytes);
    return;
  }
  // The room a skipped pair left stays in the block: zero it, as a later
  // write that grows the stream keeps it and shows it in any gap.
  std::memset(bytes + out, 0, room - out);
  data_ = bytes;
  size_ = static_cast<int64_t>(out);
}

void CStream::Borrow(const void* data, int64_t size) {
  FreeData();
  if (!data || size <= 0 || size > kMaxSize) return;
  borrowed_ = true;
  data_ = static_cast<uint8_t*>(const_cast<void*>(data));
  size_ = size;
}

void CStream::FreeData() {
  if (!borrowed_) KW_FREE(data_);
  data_ = nullptr;
  borrowed_ = false;
  size_ = 0;
  position_ = 0;
}

int64_t CStream::CopyFrom(CStream* source, int64_t count, bool borrow) {
  if (!source || source == this || count < 0) return -1;
  int64_t available = std::max<int64_t>(0, source->size_ - source->position_);
  if (count == 0) {
    int64_t written = Write(source->data_, source->size_);
    source->position_ = source->size_;
    return written;
  }
  if (borrow) {
    if (count > available) return -1;
    FreeData();
    borrowed_ = true;
    data_ = source->data_ + source->position_;
    size_ = count;
    position_ = count;
    source->position_ += count;
    return count;
  }
  int64_t n = std::min(count, available);
  if (n <= 0) return 0;
  int64_t written = Write(source->data_ + source->position_, n);
  source->position_ += written;
  return written;
}

bool CStream::LoadFromFile(const char* path, int64_t skip) {
  FreeData();
  if (!path) return false;
  if (const auto read = CoreHost().readGameFile) {
    std::vector<uint8_t> bytes;
    if (!read(path, &bytes)) return false;
    const int64_t n = static_cast<int64_t>(bytes.size()) - std::max<int64_t>(skip, 0);
    if (n <= 0 || n > kMaxSize) return false;
    data_ = static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(n)));
    std::memcpy(data_, bytes.data() + (static_cast<int64_t>(bytes.size()) - n), static_cast<size_t>(n));
    size_ = n;
    return true;
  }
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  bool ok = false;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    int64_t fileSize = ftello(f);
    int64_t n = fileSize - std::max<int64_t>(skip, 0);
    if (fileSize >= 0 && n > 0 && n <= kMaxSize && fseeko(f, fileSize - n, SEEK_SET) == 0) {
      auto* block = static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(n)));
      if (std::fread(block, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n)) {
        data_ = block;
        size_ = n;
        ok = true;
      } else {
        KW_FREE(block);
      }
    }
  }
  std::fclose(f);
  return ok;
}

int CStream::Inflate(CStream* source, CStream* destination) {
  z_stream z{};
  z.zalloc = ZAlloc;
  z.zfree = ZFree;
  // inflateInit hands zlib the version string and z_stream size of the
  // headers this file was built with; zlib refuses another major version or
  // another z_stream size. The headers are those of the library linked, so
  // the version is theirs rather than a release named here.
  int rc = inflateInit(&z);
  if (rc != Z_OK) return rc;

  // The whole compressed block is in memory: zlib reads it in place, and never
  // past what remains in the source. Reading it whole rather than in 16 KB
  // pieces leaves the source's position right after the input zlib used, not
  // at the end of the last piece read.
  int64_t available = std::max<int64_t>(0, source->size_ - source->position_);
  z.next_in = available > 0 ? source->data_ + source->position_ : Z_NULL;
  z.avail_in = static_cast<uInt>(available);
  uint8_t out[kZlibChunk];
  do {
    z.next_out = out;
    z.avail_out = kZlibChunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_NEED_DICT || rc == Z_BUF_ERROR) rc = Z_DATA_ERROR;  // a dictionary we do not have; input ended early
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    int64_t have = kZlibChunk - z.avail_out;
    if (have > 0 && destination->Write(out, have) != have) {
      rc = -1;
      break;
    }
  } while (rc != Z_STREAM_END);
  source->position_ += available - z.avail_in;
  inflateEnd(&z);
  return rc == Z_STREAM_END ? Z_OK : rc;
}

int CStream::Deflate(CStream* source, CStream* destination, int level) {
  z_stream z{};
  z.zalloc = ZAlloc;
  z.zfree = ZFree;
  int rc = deflateInit(&z, level);
  if (rc != Z_OK) return rc;

  int64_t available = std::max<int64_t>(0, source->size_ - source->position_);
  z.next_in = available > 0 ? source->data_ + source->position_ : Z_NULL;
  z.avail_in = static_cast<uInt>(available);
  uint8_t out[kZlibChunk];
  do {
    z.next_out = out;
    z.avail_out = kZlibChunk;
    rc = deflate(&z, Z_FINISH);
    if (rc == Z_STREAM_ERROR) break;
    int64_t have = kZlibChunk - z.avail_out;
    if (have > 0 && destination->Write(out, have) != have) {
      rc = -1;
      break;
    }
  } while (rc != Z_STREAM_END);
  source->position_ += available - z.avail_in;
  deflateEnd(&z);
  return rc == Z_STREAM_END ? Z_OK : rc;
}

void CStream::Substitute(const uint8_t table[256], int64_t start, int64_t count) {
  if (start < 0 || start >= size_) return;
  int64_t end = count < 1 ? size_ : std::min(size_, start + count);
  for (int64_t i = start; i < end; ++i) data_[i] = table[data_[i]];
}

void CStream::Scramble(uint32_t seed, int64_t start, int64_t count) {
  uint8_t forward[256], inverse[256];
  BuildPermutation(seed, forward, inverse);
  Substitute(forward, start, count);
}

void CStream::Unscramble(uint32_t seed, int64_t start, int64_t count) {
  uint8_t forward[256], inverse[256];
  BuildPermutation(seed, forward, inverse);
  Substitute(inverse, start, count);
}

CStream* ZDecompressStream(CStream* stream) {
  if (!stream) return nullptr;
  int64_t start = stream->GetPosition();
  // Fewer than four bytes read as the length 0; an empty block holds no zlib
  // stream.
  uint32_t n = stream->ReadInteger();
  g_Console.debug->Output("ZDecompressStream %d\n", static_cast<int>(n));
  if (n == 0) {
    stream->SetPosition(start);
    return nullptr;
  }
  CStream window;
  if (window.CopyFrom(stream, n, true) < 0) {
    stream->SetPosition(start);  // the stored length runs past the data
    return nullptr;
  }
  window.SetPosition(0);
  auto* result = new CStream();
  if (CStream::Inflate(&window, result) != Z_OK) {
    delete result;
    // A block that does not inflate is not taken: the stream stays where it
    // was, as after any read that fails, so the caller can report or skip it.
    stream->SetPosition(start);
    return nullptr;
  }
  g_Console.debug->Output("Done ZDecompressStream\n");
  result->SetPosition(0);
  return result;
}

bool ZCompressStream(CStream* stream, const void* data, int64_t n, int level) {
  if (n < 0 || n > CStream::kMaxSize || (n > 0 && !data)) return false;
  // A window on the caller's bytes: Deflate only reads from it.
  CStream input;
  input.Borrow(data, n);
  CStream compressed;
  if (CStream::Deflate(&input, &compressed, level) != Z_OK) return false;
  int64_t length = compressed.GetPosition();
  if (length > UINT32_MAX) return false;
  stream->WriteInteger(static_cast<uint32_t>(length));
  return stream->Write(compressed.GetData(), length) == length;
}
