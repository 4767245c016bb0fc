/*
 * Builds images from BMP streams, raw pixels, flat colours and gradients, and edits them pixel by
 * pixel. A TBitmap owns one block, a 52-byte header and then the rows; LoadFromStream and Attach
 * test the header's numbers against the block size before the pixels are used. CBitmap32 copies
 * rows out of an IBitmap through GetScanLine into words of its own, and background removal, edge
 * smoothing and stretching then work on those. Its valid mark is set by Allocate alone, so a valid
 * bitmap has pixels and both sides are at least 1.
 */
#include "runner/gfx/bitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runner/core/byte_reader.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/core/stream.h"
#include "runner/gfx/image_decode.h"

namespace {

// Stores the low byte first, one byte at a time, so the result depends neither on the host's byte
// order nor on the alignment of p.
void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Both sides are bounded before they are multiplied, and the product is taken in 64 bits, so later
// 32-bit size sums rest on numbers already tested here.
bool SizeFits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

// Writes the header of a block the system makes for a 32-bit image.
void WriteHeader32(uint8_t* block, int32_t width, int32_t height) {
  // The offset is counted from the start of the block, so pixels right after the header give 52,
  // where a file that still has its two leading bytes would say 54. Bytes not written here keep
  // what the caller allocated, so the block has to arrive zero-filled.
  WriteU32(block + 8, kBitmapHeaderSize);
  WriteU32(block + 12, 40);
  WriteU32(block + 16, static_cast<uint32_t>(width));
  WriteU32(block + 20, static_cast<uint32_t>(height));
  block[24] = 1;
  block[26] = 32;
}

}  // namespace

// ---- TBitmap ----------------------------------------------------------------

int32_t TBitmap_Stride(int32_t format, int32_t width) {
  // Formats 1 and 2 pack several pixels in a byte and the division rounds down: in format 1 a
  // width of 16 gives 2 bytes, a width of 7 gives 0. GetScanLine makes no block for a stride of 0,
  // and LoadFromStream refuses one.
  switch (format) {
    case 1: return width / 8;
    case 2: return width / 2;
    case 3: return width;
    case 4:
    case 5: return width * 2;
    case 6: return width * 3;
    default: return width * 4;
  }
}

int32_t TBitmap_FormatForBits(uint32_t bits) {
  switch (bits) {
    case 1: return 1;
    case 4: return 2;
    case 8: return 3;
    case 15: return 4;
    case 16: return 5;
    case 24: return 6;
    default: return 7;
  }
}

TBitmap* TBitmap_Create() { return new TBitmap(); }

TBitmap::~TBitmap() { KW_FREE(m_block); }

void TBitmap::UpdateStride() { m_stride = TBitmap_Stride(m_format, m_width); }
// The three setters change numbers only and leave an existing block as it is. Set size and format
// before the first GetScanLine, which sizes the block from them.
void TBitmap::SetWidth(int32_t width) {
  m_width = width;
  UpdateStride();
}
void TBitmap::SetHeight(int32_t height) {
  m_height = height;
  UpdateStride();
}
void TBitmap::SetPixelFormat(int32_t format) {
  m_format = format;
  UpdateStride();
}

// Width, height, format and stride survive, so the next GetScanLine makes a fresh zeroed block of
// the same size.
void TBitmap::FreeImage() {
  KW_FREE(m_block);
  m_block = nullptr;
  m_pixels = nullptr;
  m_blockSize = 0;
}

// `row` is not range-checked, and the return value is the start of the pixels whatever row was
// asked for; the row's own address comes back through rowAddress. A format 7 image of 10 x 4 has a
// stride of 40 and gets a block of 40 * 4 + 52 = 212 bytes. Null means that no block exists and
// the size or stride is unusable.
uint8_t* TBitmap::GetScanLine(int32_t row, uint8_t** rowAddress, int32_t* stride) {
  if (!m_block) {
    if (m_stride <= 0 || m_height <= 0 || !SizeFits(m_width, m_height)) return nullptr;
    const uint64_t size = static_cast<uint64_t>(m_stride) * m_height + kBitmapHeaderSize;
    m_block = static_cast<uint8_t*>(KW_ALLOC_ZERO(static_cast<uint32_t>(size)));
    m_blockSize = static_cast<uint32_t>(size);
    // Only the pixel offset goes into the header; size and format of such an image live in the
    // members alone.
    WriteU32(m_block + 8, kBitmapHeaderSize);
    m_pixels = m_block + kBitmapHeaderSize;
  }
  if (stride) *stride = m_stride;
  if (rowAddress) *rowAddress = m_pixels + static_cast<int64_t>(row) * m_stride;
  return m_pixels;
}

void TBitmap::Assign(IBitmap* source) {
  // Must come before FreeImage, which would otherwise drop the very pixels to be copied.
  if (source == this) return;
  FreeImage();
  if (!source) return;
  m_width = source->GetWidth();
  m_height = source->GetHeight();
  UpdateStride();
  auto* other = dynamic_cast<TBitmap*>(source);
  // From a source that is no TBitmap, or one without a block, just the width and height are taken.
  // The format stays this bitmap's own, and the stride was worked out from it above.
  if (!other || !other->m_block) return;
  m_block = static_cast<uint8_t*>(KW_ALLOC(other->m_blockSize));
  std::memcpy(m_block, other->m_block, other->m_blockSize);
  m_blockSize = other->m_blockSize;
  m_format = other->m_format;
  m_stride = other->m_stride;
  // The pixels need not start right after the header, as a loaded file names its own offset. The
  // distance is carried over, not the pointer, which belongs to the other block.
  m_pixels = m_block + (other->m_pixels - other->m_block);
}

// Takes ownership: the block is later released with KW_FREE, so it has to come from the memory
// manager. The image is treated as format 7 whatever bit count the header states.
void TBitmap::Attach(uint8_t* block, uint32_t size) {
  FreeImage();
  if (!block) return;
  m_block = block;
  m_blockSize = size;
  m_format = 7;
  if (size < kBitmapHeaderSize) {
    m_width = m_height = 0;
    UpdateStride();
    return;
  }
  ByteReader header(block, size);
  header.Seek(8);
  uint32_t offset = header.U32();
  header.Seek(16);
  m_width = header.I32();
  m_height = header.I32();
  UpdateStride();
  // A header that claims more pixels than the block holds shows nothing.
  const uint64_t need = static_cast<uint64_t>(std::max(m_stride, 0)) * static_cast<uint64_t>(std::max(m_height, 0));
  // The offset is compared with the size first, so that `size - offset` cannot wrap. A 2 x 2 image
  // needs 16 bytes: with offset 52 a block of 68 bytes is just enough, and one of 67 turns the
  // image into 0 x 0.
  if (m_width < 0 || m_height < 0 || offset > size || need > size - offset) {
    m_width = m_height = 0;
    UpdateStride();
    offset = kBitmapHeaderSize;
  }
  m_pixels = block + offset;
}

// The old image is gone from the first line on. The new header is read into locals and copied to
// the members only after it has passed the checks, so a refused stream leaves a bitmap without a
// block that still reports its former size and format.
void TBitmap::LoadFromStream(CStream* stream) {
  FreeImage();
  if (!stream) return;
  const int64_t left = stream->GetSize() - stream->GetPosition();
  if (left <= 2) return;
  uint8_t magic[2];
  if (stream->Read(magic, 2) != 2 || magic[0] != 'B' || magic[1] != 'M') return;
  const int64_t size = left - 2;
  if (size < static_cast<int64_t>(kBitmapHeaderSize) || size > CStream::kMaxSize) return;
  auto* block = static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(size)));
  if (stream->Read(block, size) != size) {
    KW_FREE(block);
    return;
  }
  // The header is whole: the block is at least its size.
  ByteReader header(block, static_cast<size_t>(size));
  header.Seek(8);
  const uint32_t offset = header.U32();
  header.Seek(16);
  const int32_t width = header.I32();
  const int32_t height = header.I32();
  header.Skip(2);  // planes
  const uint32_t bits = header.U16();
  const int32_t format = TBitmap_FormatForBits(bits);
  const int32_t stride = TBitmap_Stride(format, width);
  // The file's pixel offset counts from the "BM" the block does not hold.
  const bool fits = offset >= 2 && SizeFits(width, height) && stride > 0 &&
                    static_cast<uint64_t>(offset - 2) + static_cast<uint64_t>(stride) * height <=
                        static_cast<uint64_t>(size);
  if (!fits) {
    KW_FREE(block);
    return;
  }
  m_block = block;
  m_blockSize = static_cast<uint32_t>(size);
  m_pixels = block + (offset - 2);
  m_width = width;
  m_height = height;
  m_format = format;
  m_stride = stride;
  // Rows are stored bottom-up in the file.
  std::vector<uint8_t> tmp(static_cast<size_t>(stride));
  // Swaps rows from both ends towards the middle. With 5 rows, 0 changes with 4 and 1 with 3; row
  // 2 is the middle and stays.
  for (int32_t i = 0; i < height - 1 - i; ++i) {
    uint8_t* a = m_pixels + static_cast<size_t>(i) * stride;
    uint8_t* b = m_pixels + static_cast<size_t>(height - 1 - i) * stride;
    std::memcpy(tmp.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, tmp.data(), stride);
  }
  if (format != 3) return;
  // Palette images become 32-bit. Only an entry's blue, green and red are
  // read: an entry whose three bytes are not all inside the block reads as black.
  const uint64_t newSize = static_cast<uint64_t>(width) * height * 4 + kBitmapHeaderSize;
  auto* expanded = static_cast<uint8_t*>(KW_ALLOC_ZERO(static_cast<uint32_t>(newSize)));
  // The old header is kept for its width and height; the offset and the bit count are then
  // overwritten to suit the new pixels.
  std::memcpy(expanded, block, kBitmapHeaderSize);
  WriteU32(expanded + 8, kBitmapHeaderSize);
  expanded[26] = 32;
  expanded[27] = 0;
  uint8_t* out = expanded + kBitmapHeaderSize;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = m_pixels + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x, out += 4) {
      // The palette is taken to start right after the header, four bytes an entry, so index 3 is
      // read at 52 + 12 = 64. m_blockSize is still the old block's size here, the one the entry
      // must lie in.
      const uint32_t entry = kBitmapHeaderSize + 4u * row[x];
      if (entry + 3 <= m_blockSize) std::memcpy(out, block + entry, 3);
      out[3] = 0xFF;
    }
  }
  // The old block can go only now: both the palette and the rows were read from it until the loop
  // ended.
  KW_FREE(block);
  m_block = expanded;
  m_blockSize = static_cast<uint32_t>(newSize);
  m_pixels = expanded + kBitmapHeaderSize;
  m_format = 7;
  m_stride = width * 4;
}

// ---- BitmapLoader -----------------------------------------------------------

BitmapLoader::BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height) {
  // The size is not tested here, so objects should be made through BitmapLoader_Create, which
  // refuses sizes that do not fit. Null pixels leave the image zeroed, that is transparent black.
  const uint64_t bytes = static_cast<uint64_t>(width) * height * 4;
  m_blockSize = static_cast<uint32_t>(bytes + kBitmapHeaderSize);
  m_block = static_cast<uint8_t*>(KW_ALLOC_ZERO(m_blockSize));
  WriteHeader32(m_block, width, height);
  if (pixels) std::memcpy(m_block + kBitmapHeaderSize, pixels, bytes);
}

BitmapLoader::~BitmapLoader() { KW_FREE(m_block); }

IBitmap* BitmapLoader::GetBitmap(int32_t index) {
  if (index < 0 || index >= m_count) return nullptr;
  // Each call hands out its own copy, because Attach makes the new bitmap the owner of the block
  // it is given; the loader's block stays for the next call.
  auto* copy = static_cast<uint8_t*>(KW_ALLOC(m_blockSize));
  std::memcpy(copy, m_block, m_blockSize);
  TBitmap* b = TBitmap_Create();
  b->Attach(copy, m_blockSize);
  return b;
}

BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height) {
  if (!SizeFits(width, height)) return nullptr;
  return new BitmapLoader(pixels, width, height);
}

// ---- CBitmap32 ----------------------------------------------------------------

uint32_t CBitmap32_MergeColour(uint32_t a, uint32_t b, double t) {
  // Channels are blended one at a time and the top byte of the result stays 0. With a channel at
  // 16 in `a` and 80 in `b`, t = 0.25 gives 16 * 0.75 + 80 * 0.25 = 32.
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double v = ((a >> shift) & 0xFF) * (1.0 - t) + ((b >> shift) & 0xFF) * t;
    result |= (static_cast<uint32_t>(Num_RoundToInt64(v)) & 0xFF) << shift;
  }
  return result;
}

void CBitmap32::Clear() {
  KW_FREE(m_pixels);
  m_pixels = nullptr;
  m_valid = 0;
  m_width = m_height = m_size = 0;
}

// Drops the old pixels before it tests the new size, so a refusal leaves the bitmap invalid and
// not as it was. The new pixels start as zero. m_size counts bytes, not pixels.
bool CBitmap32::Allocate(int32_t width, int32_t height) {
  Clear();
  if (!SizeFits(width, height)) return false;
  m_width = width;
  m_height = height;
  m_size = width * height * 4;
  m_pixels = static_cast<uint32_t*>(KW_ALLOC_ZERO(static_cast<uint32_t>(m_size)));
  m_valid = 1;
  return true;
}

CBitmap32::~CBitmap32() { Clear(); }

CBitmap32::CBitmap32(const CBitmap32& other) { Assign(other); }

CBitmap32::CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t w, int32_t h) {
  // A rectangle without pixels (w or h below 1) gives an invalid bitmap, not
  // a valid empty one: every operation on a valid bitmap reads its pixels
  // (MakeTransparent its bottom-left one), which an empty one does not have.
  if (!source.IsValid() || x < 0 || y < 0 || w <= 0 || h <= 0 || static_cast<int64_t>(x) + w > source.m_width ||
      static_cast<int64_t>(y) + h > source.m_height)
    return;
  if (!Allocate(w, h)) return;
  for (int32_t row = 0; row < h; ++row)
    std::memcpy(m_pixels + static_cast<size_t>(row) * w,
                source.m_pixels + static_cast<size_t>(y + row) * source.m_width + x, static_cast<size_t>(w) * 4);
}

CBitmap32::CBitmap32(int32_t width, int32_t height, int32_t colour) {
  // A side below 1 becomes 1, so even a size of 0 x 0 gives one pixel.
  if (!Allocate(std::max(width, 1), std::max(height, 1))) return;
  const uint32_t c = static_cast<uint32_t>(colour);
  // The colour has red in its low byte while pixel words have blue there, so the outer two are
  // exchanged: 0x0000FF, pure red, becomes 0xFFFF0000.
  const uint32_t px = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  std::fill(m_pixels, m_pixels + static_cast<size_t>(m_width) * m_height, px);
}

// Reads blue, green, red from 3 or 4 bytes a pixel and sets alpha to 255; a fourth byte in the
// source is ignored. Other formats leave this bitmap invalid. Once GetScanLine has returned a
// base, both ways out release it.
void CBitmap32::FromOpaque(IBitmap* bitmap) {
  const int32_t format = bitmap->GetPixelFormat();
  if (format != 6 && format != 7) return;
  uint8_t* first = nullptr;
  int32_t stride = 0;
  uint8_t* base = bitmap->GetScanLine(0, &first, &stride);
  const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  if (!base || !first || !Allocate(w, h)) {
    if (base) bitmap->ReleaseScanLine(base);
    return;
  }
  const int bpp = format == 6 ? 3 : 4;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = first + static_cast<size_t>(y) * stride;
    uint32_t* out = m_pixels + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x, in += bpp)
      out[x] = 0xFF000000u | (uint32_t{in[2]} << 16) | (uint32_t{in[1]} << 8) | in[0];
  }
  bitmap->ReleaseScanLine(base);
}

void CBitmap32::FromAlpha(IBitmap* bitmap) {
  if (bitmap->GetFlag()) bitmap->Assign(bitmap);
  if (bitmap->GetPixelFormat() != 7) return;
  uint8_t* first = nullptr;
  int32_t stride = 0;
  uint8_t* base = bitmap->GetScanLine(0, &first, &stride);
  const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  if (!base || !first || !Allocate(w, h)) {
    if (base) bitmap->ReleaseScanLine(base);
    return;
  }
  // Rows go one by one because the source stride need not be the width times 4. On a little-endian
  // host the bytes blue, green, red, alpha already form the word 0xAARRGGBB, so no pixel is
  // rebuilt.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(m_pixels + static_cast<size_t>(y) * w, first + static_cast<size_t>(y) * stride,
                static_cast<size_t>(w) * 4);
  bitmap->ReleaseScanLine(base);
}

void CBitmap32::ApplyOptions(bool removeBackground, bool smoothEdges) {
  // smoothEdges has no effect without removeBackground.
  if (!IsValid() || !removeBackground) return;
  MakeTransparent();
  if (smoothEdges) SmoothEdges();
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smoothEdges) {
  if (!bitmap) return;
  FromOpaque(bitmap);
  ApplyOptions(removeBackground, smoothEdges);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smoothEdges, bool keepAlpha) {
  if (!bitmap) return;
  if (keepAlpha) FromAlpha(bitmap);
  else FromOpaque(bitmap);
  ApplyOptions(removeBackground, smoothEdges);
}

// Draws the gradient on a 24-bit canvas and converts that through FromOpaque, so the pixels come
// out opaque. The loops run over the sizes as given, the canvas over sizes of at least 1: with a
// width of 0, or an unknown kind, nothing is drawn and the canvas stays black.
CBitmap32::CBitmap32(int32_t width, int32_t height, int32_t colour1, int32_t colour2, int32_t kind) {
  const int32_t cw = std::max(width, 1), ch = std::max(height, 1);
  if (!SizeFits(cw, ch)) return;
  TBitmap canvas;
  canvas.SetPixelFormat(6);
  canvas.SetWidth(cw);
  canvas.SetHeight(ch);
  uint8_t* first = nullptr;
  int32_t stride = 0;
  uint8_t* base = canvas.GetScanLine(0, &first, &stride);
  if (!base) return;
  const uint32_t c1 = static_cast<uint32_t>(colour1), c2 = static_cast<uint32_t>(colour2);
  auto put = [&](int32_t x, int32_t y, uint32_t c) {
    uint8_t* p = first + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
    p[0] = static_cast<uint8_t>(c >> 16);  // blue
    p[1] = static_cast<uint8_t>(c >> 8);
    p[2] = static_cast<uint8_t>(c);  // red
  };
  auto merge = [&](double t) { return CBitmap32_MergeColour(c1, c2, t); };
  switch (kind) {
    case 0:
      for (int32_t x = 0; x < width; ++x) {
        // The blend starts at colour1 and stops one step short of colour2: a width of 4 gives t =
        // 0, 0.25, 0.5 and 0.75.
        const uint32_t c = merge(static_cast<double>(x) / width);
        for (int32_t y = 0; y < height; ++y) put(x, y, c);
      }
      break;
    case 1:
      for (int32_t y = 0; y < height; ++y) {
        const uint32_t c = merge(static_cast<double>(y) / height);
        for (int32_t x = 0; x < width; ++x) put(x, y, c);
      }
      break;
    case 2: {
      // Blends by the distance to the nearest edge, measured against half the shorter side. At 8 x
      // 8 half is 4, so the border has t = 0 and the middle pixels, 3 from an edge, have 0.75.
      const double half = std::min(width, height) * 0.5;
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          const int32_t dx = std::min(x, width - 1 - x), dy = std::min(y, height - 1 - y);
          put(x, y, merge(std::min(dx, dy) / half));
        }
      break;
    }
    case 3: {
      // The corners lie outside the largest ellipse, so everything gets colour1 first. Ellipses
      // are then drawn from the outside in, each over the inner part of the one before. As i stays
      // below half the shorter side, both radii remain above 0 and the divisions are sound.
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) put(x, y, c1);
      const double half = std::min(width, height) * 0.5;
      for (int32_t i = 0; i < half; ++i) {
        const uint32_t c = merge(i / half);
        const double rx = (width - 2.0 * i) * 0.5, ry = (height - 2.0 * i) * 0.5;
        // Squares over squares: a pixel exactly on the ring's edge is inside.
        const double rx2 = rx * rx, ry2 = ry * ry;
        for (int32_t y = i; y < height - i; ++y)
          for (int32_t x = i; x < width - i; ++x) {
            const double dx = x - width * 0.5, dy = y - height * 0.5;
            if (dx * dx / rx2 + dy * dy / ry2 <= 1.0) put(x, y, c);
          }
      }
      break;
    }
    case 4:
      for (int32_t x = 0; x < width; ++x) {
        // Mirrored about the middle: a width of 4 gives t = 0, 0.5, 0.5, 0.
        const uint32_t c = merge(std::min(x, width - 1 - x) / (width * 0.5));
        for (int32_t y = 0; y < height; ++y) put(x, y, c);
      }
      break;
    case 5:
      for (int32_t y = 0; y < height; ++y) {
        const uint32_t c = merge(std::min(y, height - 1 - y) / (height * 0.5));
        for (int32_t x = 0; x < width; ++x) put(x, y, c);
      }
      break;
    default: break;
  }
  canvas.ReleaseScanLine(base);
  FromOpaque(&canvas);
}

void CBitmap32::Assign(const CBitmap32& other) {
  if (&other == this) return;
  Clear();
  if (!other.IsValid()) return;
  if (Allocate(other.m_width, other.m_height)) std::memcpy(m_pixels, other.m_pixels, static_cast<size_t>(m_size));
}

void CBitmap32::MakeTransparent() {
  if (!IsValid()) return;
  // The bottom-left pixel names the background colour. Matching pixels lose their alpha wherever
  // they are, not only where they touch that corner, and alpha takes no part in the comparison.
  const uint32_t key = m_pixels[static_cast<size_t>(m_height - 1) * m_width] & 0xFFFFFFu;
  for (int32_t i = 0; i < m_width * m_height; ++i)
    if ((m_pixels[i] & 0xFFFFFFu) == key) m_pixels[i] &= 0xFFFFFFu;
  BleedTransparentColours();
}

// Gives a transparent pixel the colour of its first visible neighbour, tried left, right, above,
// below, so that filtered drawing does not mix the background colour into the edge. Beside
// 0xFF204060 it becomes 0x00204060. The alpha stays 0, so a filled pixel is no source for the next
// and the colour spreads by one pixel only.
void CBitmap32::BleedTransparentColours() {
  if (!IsValid()) return;
  const int32_t w = m_width, h = m_height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& p = m_pixels[static_cast<size_t>(y) * w + x];
      if (p >> 24) continue;
      const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h) continue;
        const uint32_t q = m_pixels[static_cast<size_t>(ny[k]) * w + nx[k]];
        if (q >> 24) {
          p = q & 0xFFFFFFu;
          break;
        }
      }
    }
}

// Each transparent pixel takes 32 from the alpha of the pixels around it, diagonals included, and
// the losses add up: an opaque pixel on a straight edge has three such neighbours and ends at 255
// - 96 = 159. Alpha below 32 is left alone, which keeps the subtraction from wrapping.
void CBitmap32::SmoothEdges() {
  if (!IsValid()) return;
  const int32_t w = m_width, h = m_height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (m_pixels[static_cast<size_t>(y) * w + x] >> 24) continue;
      for (int32_t yy = std::max(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy)
        for (int32_t xx = std::max(x - 1, 0); xx <= std::min(x + 1, w - 1); ++xx) {
          uint32_t& q = m_pixels[static_cast<size_t>(yy) * w + xx];
          const uint32_t a = q >> 24;
          if (a >= 32) q = (q & 0xFFFFFFu) | ((a - 32) << 24);
        }
    }
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other) {
  if (!IsValid() || !other || !other->IsValid()) return;
  // Only the area both images share is changed. The other image's grey level, not its alpha, acts
  // as a ceiling: a colour of 255, 128, 0 averages to 127, so alpha 255 falls to 127 and alpha 0
  // stays 0.
  const int32_t w = std::min(m_width, other->m_width), h = std::min(m_height, other->m_height);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& p = m_pixels[static_cast<size_t>(y) * m_width + x];
      const uint32_t o = other->m_pixels[static_cast<size_t>(y) * other->m_width + x];
      const uint32_t grey = (((o >> 16) & 0xFF) + ((o >> 8) & 0xFF) + (o & 0xFF)) / 3;
      const uint32_t a = std::min(p >> 24, grey);
      p = (p & 0xFFFFFFu) | (a << 24);
    }
}

// A target size below 1 on either side leaves the image as it is, for the
// same reason: an image without pixels cannot stay a valid bitmap.
void CBitmap32::Stretch(int32_t newWidth, int32_t newHeight) {
  if (!IsValid() || (newWidth == m_width && newHeight == m_height) || !SizeFits(newWidth, newHeight)) return;
  auto* out = static_cast<uint32_t*>(KW_ALLOC(static_cast<uint32_t>(newWidth * newHeight * 4)));
  for (int32_t y = 0; y < newHeight; ++y) {
    // Nearest-pixel sampling, rounded down: from 4 pixels to 2 the sources are 0 and 2, from 2 to
    // 4 they are 0, 0, 1, 1. The index stays below the old size because y stays below the new one.
    const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(m_height) * y / newHeight);
    for (int32_t x = 0; x < newWidth; ++x) {
      const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(m_width) * x / newWidth);
      out[static_cast<size_t>(y) * newWidth + x] = m_pixels[static_cast<size_t>(sy) * m_width + sx];
    }
  }
  KW_FREE(m_pixels);
  m_pixels = out;
  m_width = newWidth;
  m_height = newHeight;
  m_size = newWidth * newHeight * 4;
}

BoundingBox* CBitmap32::GetBoundingBox() const {
  // All four sides are inclusive. The search starts from an inverted box, so an image with no
  // visible pixel returns it unchanged, {9, 7, 0, 0} for 10 x 8; an invalid bitmap gives four
  // zeros.
  auto* box = static_cast<BoundingBox*>(KW_ALLOC_ZERO(sizeof(BoundingBox)));
  if (!IsValid() || m_width <= 0 || m_height <= 0) return box;
  *box = {m_width - 1, m_height - 1, 0, 0};
  for (int32_t y = 0; y < m_height; ++y)
    for (int32_t x = 0; x < m_width; ++x) {
      if (!(m_pixels[static_cast<size_t>(y) * m_width + x] >> 24)) continue;
      box->left = std::min(box->left, x);
      box->right = std::max(box->right, x);
      box->top = std::min(box->top, y);
      box->bottom = std::max(box->bottom, y);
    }
  return box;
}

TBitmap* CBitmap32::ToTBitmap() const {
  if (!IsValid()) return nullptr;
  TBitmap* b = TBitmap_Create();
  b->SetPixelFormat(7);
  b->SetWidth(m_width);
  b->SetHeight(m_height);
  uint8_t* first = nullptr;
  int32_t stride = 0;
  uint8_t* base = b->GetScanLine(0, &first, &stride);
  if (!base) return b;
  for (int32_t y = 0; y < m_height; ++y) {
    uint8_t* out = first + static_cast<size_t>(y) * stride;
    const uint32_t* in = m_pixels + static_cast<size_t>(y) * m_width;
    for (int32_t x = 0; x < m_width; ++x, out += 4) {
      // Red goes first here, while FromOpaque and FromAlpha expect blue first: reading this result
      // back through them would exchange the two.
      out[0] = static_cast<uint8_t>(in[x] >> 16);
      out[1] = static_cast<uint8_t>(in[x] >> 8);
      out[2] = static_cast<uint8_t>(in[x]);
      out[3] = static_cast<uint8_t>(in[x] >> 24);
    }
  }
  b->ReleaseScanLine(base);
  return b;
}
