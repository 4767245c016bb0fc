#include "runner/gfx/png_direct.h"

#include <libdeflate.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdlib>
#include <cstring>
#include <memory>

#include "runner/core/memory.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;
constexpr size_t kChunkFrame = 12;  // length, type and checksum around the data

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool TypeIs(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Chunks that may come before the image data and change nothing in the
// pixels this decoder gives: colour-space notes, the pixel size, text, time.
bool Skippable(const uint8_t* type) {
  for (const char* name : {"sRGB", "gAMA", "cHRM", "pHYs", "tEXt", "tIME"})
    if (TypeIs(type, name)) return true;
  return false;
}

// One chunk at `pos`, its data and checksum inside the data.
struct Chunk {
  const uint8_t* type = nullptr;
  const uint8_t* body = nullptr;
  uint32_t length = 0;
};

bool ReadChunk(const uint8_t* data, size_t size, size_t pos, Chunk* chunk) {
  if (pos > size || size - pos < kChunkFrame) return false;
  const uint32_t length = BigEndian32(data + pos);
  if (length > kMaxChunkLength || length > size - pos - kChunkFrame) return false;
  *chunk = {data + pos + 4, data + pos + 8, length};
  return true;
}

// The chunk's checksum covers its type and data.
bool ChecksumHolds(const Chunk& c) {
  return libdeflate_crc32(0, c.type, size_t{c.length} + 4) == BigEndian32(c.body + c.length);
}

struct Header {
  uint32_t width = 0, height = 0;
  int bytesPerPixel = 0;  // 3 RGB, 4 RGBA
};

bool ReadHeader(const Chunk& c, Header* h) {
  if (!TypeIs(c.type, "IHDR") || c.length != 13 || !ChecksumHolds(c)) return false;
  const uint8_t* b = c.body;
  h->width = BigEndian32(b);
  h->height = BigEndian32(b + 4);
  const uint8_t depth = b[8], colourType = b[9], compression = b[10], filter = b[11], interlace = b[12];
  if (depth != 8 || compression != 0 || filter != 0 || interlace != 0) return false;
  if (colourType == 2) h->bytesPerPixel = 3;
  else if (colourType == 6) h->bytesPerPixel = 4;
  else return false;
  return h->width > 0 && h->height > 0 && h->width <= static_cast<uint32_t>(kMaxImageSide) &&
         h->height <= static_cast<uint32_t>(kMaxImageSide) && int64_t{h->width} * h->height <= kMaxImagePixels;
}

// A block from malloc, freed with its owner.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t[], FreeDeleter>;

struct Decompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The image data: the IDAT chunks, one after another, after the header and
// the skippable chunks. Their data is joined into `joined` when there are
// several. False when a chunk is out of place, unknown, cut or damaged.
bool GatherImageData(const uint8_t* data, size_t size, size_t pos, Buffer* joined, const uint8_t** stream,
                     size_t* streamSize) {
  Chunk c;
  for (;;) {
    if (!ReadChunk(data, size, pos, &c)) return false;
    if (TypeIs(c.type, "IDAT")) break;
    if (!Skippable(c.type)) return false;
    pos += kChunkFrame + c.length;
  }
  const size_t first = pos;
  size_t total = 0, count = 0;
  // The run ends at the first other chunk, or where the data ends; a chunk
  // cut short in it is refused.
  while (size - pos >= 8 && TypeIs(data + pos + 4, "IDAT")) {
    if (!ReadChunk(data, size, pos, &c) || !ChecksumHolds(c)) return false;
    total += c.length;
    ++count;
    pos += kChunkFrame + c.length;
  }
  if (count == 1) {
    *stream = data + first + 8;
    *streamSize = total;
    return true;
  }
  joined->reset(static_cast<uint8_t*>(std::malloc(total ? total : 1)));
  if (!*joined) return false;
  size_t at = 0;
  for (pos = first; count > 0; --count) {
    ReadChunk(data, size, pos, &c);
    std::memcpy(joined->get() + at, c.body, c.length);
    at += c.length;
    pos += kChunkFrame + c.length;
  }
  *stream = joined->get();
  *streamSize = total;
  return true;
}

// The stream's header names the window its distances stay in. A window of
// the deflate maximum (32 KiB) holds every distance there is, and so does
// one no smaller than the whole output. A stream naming a smaller window may
// still reach further back: libdeflate would follow such a distance, zlib
// refuses it, so the stream is left to libpng and its answer.
bool WindowHoldsEveryDistance(const uint8_t* stream, size_t streamSize, size_t outputSize) {
  if (streamSize < 2) return false;
  const unsigned windowLog = (stream[0] >> 4) + 8u;
  return windowLog >= 15 || (size_t{1} << windowLog) >= outputSize;
}

#if defined(__SSE2__)
// The filters that predict from the pixel on the left run a pixel at a
// time, its channels side by side in 16-bit lanes of a vector register.
template <int Bpp>
__m128i LoadPixel(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, Bpp);
  return _mm_cvtsi32_si128(static_cast<int>(v));
}

// Stores only the pixel's own bytes: the next pixel's are not undone yet.
template <int Bpp>
void StorePixel(uint8_t* p, __m128i v) {
  const auto w = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
  std::memcpy(p, &w, Bpp);
}

__m128i Widen(__m128i bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }
__m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
__m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Each filter adds its predictor byte-wise (wrapping) to the row's byte.
// `left` and `aboveLeft` start at zero: the first pixel has none.
template <int Bpp, typename Predict>
void UndoFromLeft(uint8_t* row, const uint8_t* prev, size_t n, Predict predict) {
  __m128i left = _mm_setzero_si128(), aboveLeft = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += Bpp) {
    const __m128i above = Widen(LoadPixel<Bpp>(prev + i));
    const __m128i guess = predict(left, above, aboveLeft);
    const __m128i pixel = _mm_add_epi8(LoadPixel<Bpp>(row + i), _mm_packus_epi16(guess, guess));
    StorePixel<Bpp>(row + i, pixel);
    left = Widen(pixel);
    aboveLeft = above;
  }
}

template <int Bpp>
void UndoSub(uint8_t* row, const uint8_t* prev, size_t n) {
  UndoFromLeft<Bpp>(row, prev, n, [](__m128i a, __m128i, __m128i) { return a; });
}

template <int Bpp>
void UndoAverage(uint8_t* row, const uint8_t* prev, size_t n) {
  UndoFromLeft<Bpp>(row, prev, n, [](__m128i a, __m128i b, __m128i) { return _mm_srli_epi16(_mm_add_epi16(a, b), 1); });
}

// The Paeth predictor: whichever of left (a), above (b) and above-left (c) is
// nearest to a + b - c, ties going to a, then b.
template <int Bpp>
void UndoPaeth(uint8_t* row, const uint8_t* prev, size_t n) {
  UndoFromLeft<Bpp>(row, prev, n, [](__m128i a, __m128i b, __m128i c) {
    const __m128i towardsA = _mm_sub_epi16(b, c), towardsB = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(towardsA), pb = Abs16(towardsB), pc = Abs16(_mm_add_epi16(towardsA, towardsB));
    const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    return Select(_mm_cmpeq_epi16(least, pa), a, Select(_mm_cmpeq_epi16(least, pb), b, c));
  });
}
#else
uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

template <int Bpp>
void UndoSub(uint8_t* row, const uint8_t*, size_t n) {
  for (size_t i = Bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - Bpp]);
}

template <int Bpp>
void UndoAverage(uint8_t* row, const uint8_t* prev, size_t n) {
  for (size_t i = 0; i < Bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
  for (size_t i = Bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - Bpp] + prev[i]) >> 1));
}

template <int Bpp>
void UndoPaeth(uint8_t* row, const uint8_t* prev, size_t n) {
  for (size_t i = 0; i < Bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
  for (size_t i = Bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - Bpp], prev[i], prev[i - Bpp]));
}
#endif

// Undoes one row's filter in place; `prev` is the row above, already
// undone (zeros for the first row). False for a filter that does not exist.
template <int Bpp>
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t n) {
  switch (filter) {
    case 0: return true;
    case 1: UndoSub<Bpp>(row, prev, n); return true;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      return true;
    case 3: UndoAverage<Bpp>(row, prev, n); return true;
    case 4: UndoPaeth<Bpp>(row, prev, n); return true;
    default: return false;
  }
}

// Writes one undone row as words 0xAARRGGBB.
template <int Bpp>
void ToBgra(const uint8_t* row, uint32_t width, uint32_t* out) {
  for (uint32_t x = 0; x < width; ++x, row += Bpp) {
    if constexpr (Bpp == 4) {
      uint32_t v;  // bytes red, green, blue, alpha: red and blue trade places
      std::memcpy(&v, row, 4);
      out[x] = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    } else {
      out[x] = 0xFF000000u | (uint32_t{row[0]} << 16) | (uint32_t{row[1]} << 8) | row[2];
    }
  }
}

template <int Bpp>
bool UndoRows(uint8_t* rows, const Header& h, uint32_t* pixels) {
  const size_t rowBytes = size_t{h.width} * Bpp;
  const Buffer zeros(static_cast<uint8_t*>(std::calloc(rowBytes, 1)));
  if (!zeros) return false;
  const uint8_t* prev = zeros.get();
  for (uint32_t y = 0; y < h.height; ++y) {
    uint8_t* row = rows + size_t{y} * (rowBytes + 1);
    if (!Unfilter<Bpp>(row[0], row + 1, prev, rowBytes)) return false;
    ToBgra<Bpp>(row + 1, h.width, pixels + size_t{y} * h.width);
    prev = row + 1;
  }
  return true;
}

}  // namespace

bool PngDirect_Decode(const uint8_t* data, size_t size, DecodedImage* out) {
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return false;
  Chunk ihdr;
  Header h;
  if (!ReadChunk(data, size, sizeof kSignature, &ihdr) || !ReadHeader(ihdr, &h)) return false;
  Buffer joined;
  const uint8_t* stream = nullptr;
  size_t streamSize = 0;
  if (!GatherImageData(data, size, sizeof kSignature + kChunkFrame + ihdr.length, &joined, &stream, &streamSize))
    return false;

  // The stream must inflate to exactly the rows: each a filter byte and the
  // row's pixels. libdeflate checks the stream's own checksum.
  const size_t rowsSize = size_t{h.height} * (1 + size_t{h.width} * static_cast<size_t>(h.bytesPerPixel));
  if (!WindowHoldsEveryDistance(stream, streamSize, rowsSize)) return false;
  const Buffer rows(static_cast<uint8_t*>(std::malloc(rowsSize)));
  const std::unique_ptr<libdeflate_decompressor, Decompressor> inflater(libdeflate_alloc_decompressor());
  if (!rows || !inflater ||
      libdeflate_zlib_decompress(inflater.get(), stream, streamSize, rows.get(), rowsSize, nullptr) !=
          LIBDEFLATE_SUCCESS)
    return false;

  auto* pixels = static_cast<uint32_t*>(KW_ALLOC(h.width * h.height * 4));
  const bool undone = h.bytesPerPixel == 4 ? UndoRows<4>(rows.get(), h, pixels) : UndoRows<3>(rows.get(), h, pixels);
  if (!undone) {
    KW_FREE(pixels);
    return false;
  }
  *out = {pixels, static_cast<int32_t>(h.width), static_cast<int32_t>(h.height)};
  return true;
}
