/*
 * Moves rectangles of pixels between the device and memory blocks, and converts colours between
 * packed and hue/saturation/value forms. The transfers first flush waiting drawing, then clip the
 * rectangle and lock or read, so the pixels include what was queued before the call. A copy
 * between records is a read into a temporary block followed by a write; a screen capture is a read
 * of the current target followed by a row copy into a bitmap. The colour functions keep no state
 * and share none with the transfers; their main trap is which end of a packed value holds red.
 */
#include "runner/gfx/readback.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/device9.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/bitmap.h"
#include "runner/gfx/device.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"

namespace pg = platform::gfx;

namespace {

// The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
bool BlockFits(int64_t width, int64_t height) { return width > 0 && height > 0 && width * height <= kMaxImagePixels; }

// The part of (x, y, width, height) inside a record; false when empty.
bool ClipToRecord(const TextureRecord* r, int32_t x, int32_t y, int32_t width, int32_t height, int32_t* cw,
                  int32_t* ch) {
  // The 64-bit sums keep a large width from overflowing past the edge test. In a record 64 wide, x
  // = 48 and width = 32 reach 80, so *cw becomes 16; x = 70 gives -6 and the result is false. A
  // negative x or y is not handled here, so callers raise both to 0 first.
  const int64_t rw = r->Width(), rh = r->Height();
  *cw = static_cast<int32_t>(static_cast<int64_t>(x) + width > rw ? rw - x : width);
  *ch = static_cast<int32_t>(static_cast<int64_t>(y) + height > rh ? rh - y : height);
  return *cw > 0 && *ch > 0;
}

// A page made on its first use is made on its first read too.
bool PrepareRecord(TextureRecord* r) {
  if (!r) return false;
  if (GR_TextureRecord_MadeOnFirstUse(r) && !r->texture) SetupD3DTexture(r);
  // False as well for a record that is not of the first-use kind and has no texture, and when the
  // setup left none.
  return r->texture != nullptr;
}

}  // namespace

void GR_D3D_ApplyViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!g_GfxProcess.device) return;
  g_GfxProcess.device->SetViewport(pg::Viewport{x, y, width, height, 0.0f, 1.0f});
}

// The size is cut first to the caller's limits and then to the real target, and the block is sized
// from the outcome. Callers must step through the rows with the width and height written back, not
// the ones they asked for. Both may have changed even when the result is null.
uint8_t* GR_Surface_ReadRegion(int32_t limitWidth, int32_t limitHeight, int32_t x, int32_t y, int32_t* width,
                               int32_t* height) {
  if (!g_GfxProcess.device || !width || !height) return nullptr;
  GraphicsFlush();
  // A negative start moves to 0 without shortening the rectangle: x = -10 with width 50 reads
  // columns 0 to 49. GR_Surface_Copy trims the width instead.
  x = std::max(x, 0);
  y = std::max(y, 0);
  // Leaves zero or a negative size when x or y lies at or past the edge; the tests after each call
  // catch that.
  auto clamp = [&](int32_t w, int32_t h) {
    if (static_cast<int64_t>(x) + *width > w) *width = w - x;
    if (static_cast<int64_t>(y) + *height > h) *height = h - y;
  };
  clamp(limitWidth, limitHeight);
  if (*width <= 0 || *height <= 0) return nullptr;
  int32_t tw, th;
  if (TextureRecord* r = GR_Surface_CurrentTarget(0)) {
    // A bound target without a texture ends the read; it does not fall back to the back buffer.
    if (!r->texture) return nullptr;
    tw = static_cast<int32_t>(r->Width());
    th = static_cast<int32_t>(r->Height());
  } else {
    tw = static_cast<int32_t>(g_GfxProcess.present.backBufferWidth);
    th = static_cast<int32_t>(g_GfxProcess.present.backBufferHeight);
  }
  clamp(tw, th);
  if (*width <= 0 || *height <= 0 || !BlockFits(*width, *height)) return nullptr;
  // Needs no zeroing, unlike the block in GR_Surface_ReadPixels: the rectangle now lies wholly
  // inside the target.
  auto* block = static_cast<uint8_t*>(KW_ALLOC(static_cast<uint32_t>(*width) * static_cast<uint32_t>(*height) * 4));
  if (!pg::Succeeded(g_GfxProcess.device->ReadPixels(x, y, *width, *height, block))) {
    KW_FREE(block);
    return nullptr;
  }
  return block;
}

uint8_t* GR_Surface_ReadPixels(TextureRecord* record, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!g_GfxProcess.device || !record) return nullptr;
  GraphicsFlush();
  x = std::max(x, 0);
  y = std::max(y, 0);
  // The size is checked first, so a rejected one does not cause a texture to be made.
  if (!BlockFits(width, height) || !PrepareRecord(record)) return nullptr;
  int32_t cw, ch;
  if (!ClipToRecord(record, x, y, width, height, &cw, &ch)) return nullptr;
  // Zeroed because only the clipped part gets filled, while rows keep the width asked for. In a
  // record 64 wide, x = 48 and width = 32 give rows 128 bytes apart, of which the first 64 bytes
  // are copied and the rest stay 0.
  auto* block = static_cast<uint8_t*>(KW_ALLOC_ZERO(static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4));
  pg::Rect rect{x, y, x + cw, y + ch};
  pg::LockedRect lr;
  if (!pg::Succeeded(record->texture->LockRect(&lr, &rect, pg::LOCK_READONLY))) {
    KW_FREE(block);
    return nullptr;
  }
  // The lock covers just the rectangle, so lr.bits already points at its corner and takes no x or
  // y offset. The texture's row step is lr.pitch, which can exceed the bytes copied.
  for (int32_t row = 0; row < ch; ++row)
    std::memcpy(block + static_cast<size_t>(row) * width * 4,
                static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(row) * lr.pitch, static_cast<size_t>(cw) * 4);
  record->texture->UnlockRect();
  return block;
}

// Passes the rectangle on as given; the record's own size is not put in its place.
uint8_t* GR_Surface_ReadPixelsWhole(TextureRecord* record, int32_t x, int32_t y, int32_t width, int32_t height) {
  return GR_Surface_ReadPixels(record, x, y, width, height);
}

void GR_Surface_WritePixels(const uint8_t* block, TextureRecord* record, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
  if (!g_GfxProcess.device || !record || !block) return;
  GraphicsFlush();
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (width <= 0 || height <= 0 || !PrepareRecord(record)) return;
  int32_t cw, ch;
  if (!ClipToRecord(record, x, y, width, height, &cw, &ch)) return;
  pg::Rect rect{x, y, x + cw, y + ch};
  pg::LockedRect lr;
  if (!pg::Succeeded(record->texture->LockRect(&lr, &rect, 0))) return;
  // The block was laid out before clipping, so its rows are stepped by width; stepping by cw would
  // skew the picture.
  for (int32_t row = 0; row < ch; ++row)
    std::memcpy(static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(row) * lr.pitch,
                block + static_cast<size_t>(row) * width * 4, static_cast<size_t>(cw) * 4);
  record->texture->UnlockRect();
  record->flags |= TRF_WRITTEN;
  // Records in the managed pool are left without this flag here; GR_Surface_Copy sets it on its
  // destination either way.
  if (!(record->flags & TRF_POOL_MANAGED)) record->flags |= TRF_NEEDS_RESOLVE;
}

void GR_Surface_Copy(TextureRecord* dest, int32_t dx, int32_t dy, TextureRecord* source, int32_t sx, int32_t sy,
                     int32_t width, int32_t height) {
  if (!g_GfxProcess.device || !dest || !source) return;
  GraphicsFlush();
  // Cutting a negative start shifts the other side equally, so pixels keep their partners: sx =
  // -10, dx = 5, width = 50 become sx = 0, dx = 15, width = 40. The destination step can only
  // raise sx or sy, so after both steps no start is negative.
  if (sx < 0) {
    dx -= sx;
    width += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    height += sy;
    sy = 0;
  }
  if (dx < 0) {
    sx -= dx;
    width += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    height += dy;
    dy = 0;
  }
  const int64_t dw = dest->Width(), dh = dest->Height(), sw = source->Width(), sh = source->Height();
  if (dx + static_cast<int64_t>(width) > dw) width = static_cast<int32_t>(dw - dx);
  if (dy + static_cast<int64_t>(height) > dh) height = static_cast<int32_t>(dh - dy);
  if (sx + static_cast<int64_t>(width) > sw) width = static_cast<int32_t>(sw - sx);
  if (sy + static_cast<int64_t>(height) > sh) height = static_cast<int32_t>(sh - sy);
  // An empty rectangle returns before either record has a texture made for it.
  if (width <= 0 || height <= 0 || !PrepareRecord(dest) || !PrepareRecord(source)) return;
  // Through memory: read the source rectangle, then write it (the two may be one record).
  uint8_t* block = GR_Surface_ReadPixels(source, sx, sy, width, height);
  if (!block) return;
  GR_Surface_WritePixels(block, dest, dx, dy, width, height);
  KW_FREE(block);
  dest->flags |= TRF_NEEDS_RESOLVE | TRF_WRITTEN;
}

// The bitmap needs its size before the read, so the rectangle is clamped to the view bounds here;
// GR_Surface_ReadRegion may then shrink it further to the target. When that read fails the bitmap
// is still returned, with no pixels copied in.
TBitmap* GR_D3D_ScreenToBitmap(int32_t x, int32_t y, int32_t width, int32_t height) {
  const int32_t bw = g_GfxView.viewBoundsRight - g_GfxView.viewBoundsLeft,
                bh = g_GfxView.viewBoundsBottom - g_GfxView.viewBoundsTop;
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (static_cast<int64_t>(x) + width > bw) width = bw - x;
  if (static_cast<int64_t>(y) + height > bh) height = bh - y;
  if (width <= 0 || height <= 0 || !BlockFits(width, height)) return nullptr;
  TBitmap* bitmap = TBitmap_Create();
  bitmap->SetPixelFormat(7);
  bitmap->SetWidth(width);
  bitmap->SetHeight(height);
  uint8_t* block = GR_Surface_ReadRegion(bw, bh, x, y, &width, &height);
  if (block) {
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* first = bitmap->GetScanLine(0, &row, &stride);
    if (first && row && stride > 0) {
      // width and height now describe the block, which may be smaller than the bitmap: for a
      // bitmap 800 wide and a target 640 wide, 640 pixels are copied per row.
      for (int32_t i = 0; i < height; ++i)
        std::memcpy(row + static_cast<size_t>(i) * stride, block + static_cast<size_t>(i) * width * 4,
                    static_cast<size_t>(width) * 4);
    }
    if (first) bitmap->ReleaseScanLine(first);
    KW_FREE(block);
  }
  return bitmap;
}

// ---- colours ----------------------------------------------------------------

ColourTriple GR_Colour_MakeRGB(uint8_t a, uint8_t b, uint8_t c) { return {a, b, c}; }
ColourTriple GR_Colour_MakeBGR(uint8_t a, uint8_t b, uint8_t c) { return {c, b, a}; }

// b0 lands in the highest byte: {1, 2, 3} gives 65536 + 512 + 3 = 66051.
int32_t GR_Colour_PackBytes(ColourTriple t) { return t.b0 * 65536 + t.b1 * 256 + t.b2; }

namespace {

// Rounds to nearest, so 0.5 gives 127.5 + 0.5 = 128. The limits are tested before the cast because
// converting a double outside the integer's range is undefined.
uint8_t ToByte(double x) {
  const double v = x * 255.0 + 0.5;
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

}  // namespace

// Hue is scaled from 360 degrees to a byte, so a round trip is not exact. 0xFF8000 has a hue of
// about 30.1 degrees, giving {21, 255, 255}, and GR_Colour_HSVToRGB turns that into green 126
// instead of 128.
ColourTriple GR_Colour_RGBToHSV(uint32_t colour) {
  const float r = static_cast<float>(((colour >> 16) & 0xFF) / 255.0);
  const float g = static_cast<float>(((colour >> 8) & 0xFF) / 255.0);
  const float b = static_cast<float>((colour & 0xFF) / 255.0);
  const float m = g <= r ? g : r;
  const float mn = b <= m ? b : m;
  const float mm = r > g ? r : g;
  const float mx = mm > b ? mm : b;
  const float delta = mx - mn;
  float h = 0, s = 0;
  if (mx != 0) {
    s = delta / mx;
    // Greys have delta 0, which the hue formulas divide by; they keep hue 0, and black skips the
    // division by mx too.
    if (s != 0) {
      double hd;
      if (r == mx) hd = (static_cast<double>(g) - b) * 60.0 / delta;
      else if (g == mx) hd = (static_cast<double>(b) - r) * 60.0 / delta + 120.0;
      else hd = (static_cast<double>(r) - g) * 60.0 / delta + 240.0;
      h = static_cast<float>(hd);
      // Red as the largest channel with more blue than green gives a negative angle: 0xFF0080
      // gives about -30, which becomes 330.
      if (h < 0) h += 360.0f;
    }
  }
  auto clampTrunc = [](double v) -> uint8_t {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(v));
  };
  return {clampTrunc(h * 255.0 / 360.0 + 0.5), clampTrunc(s * 255.0 + 0.5), clampTrunc(mx * 255.0 + 0.5)};
}

ColourTriple GR_Colour_HSVToRGB(ColourTriple hsv) {
  float h = static_cast<float>(hsv.b0 * 360.0 / 255.0);
  // Hue byte 255 is exactly 360 degrees, the same as 0. Left alone it would give i = 6 and f = 0,
  // and the default case would turn red into magenta.
  if (h == 360.0f) h = 0;
  const float s = static_cast<float>(hsv.b1 / 255.0), v = static_cast<float>(hsv.b2 / 255.0);
  float r, g, b;
  if (s == 0) {
    r = g = b = v;
  } else {
    const float hh = static_cast<float>(h / 60.0);
    // i is the 60-degree sector and f the fraction passed within it. p is the lowest channel, q
    // falls as f grows and t rises, and each case assigns them to the channels.
    const int32_t i = static_cast<int32_t>(hh);
    const float f = static_cast<float>(static_cast<double>(hh) - i);
    const float p = static_cast<float>((1.0 - s) * v);
    const float q = static_cast<float>((1.0 - static_cast<double>(f) * s) * v);
    const float t = static_cast<float>((1.0 - (1.0 - f) * s) * v);
    switch (i) {
      case 0:
        r = v;
        g = t;
        b = p;
        break;
      case 1:
        r = q;
        g = v;
        b = p;
        break;
      case 2:
        r = p;
        g = v;
        b = t;
        break;
      case 3:
        r = p;
        g = q;
        b = v;
        break;
      case 4:
        r = t;
        g = p;
        b = v;
        break;
      default:
        r = v;
        g = p;
        b = q;
        break;
    }
  }
  return {ToByte(b), ToByte(g), ToByte(r)};
}

ColourTriple GR_Colour_ToHSV(uint32_t engineColour) {
  // Engine colours hold red in the low byte, while GR_Colour_RGBToHSV expects it in the high one:
  // 0x0000FF becomes 0xFF0000.
  const uint32_t swapped = ((engineColour & 0xFF) << 16) | (engineColour & 0xFF00) | ((engineColour >> 16) & 0xFF);
  return GR_Colour_RGBToHSV(swapped);
}

// No swap is needed on the way back: the triple comes blue first, so packing leaves red in the low
// byte.
uint32_t GR_Colour_FromHSV(ColourTriple hsv) {
  return static_cast<uint32_t>(GR_Colour_PackBytes(GR_Colour_HSVToRGB(hsv)));
}

uint32_t GR_Colour_MergeEngine(uint32_t colour1, uint32_t colour2, float amount) {
  // A colour merged with itself is itself: each channel c comes out as
  // c * (1 - amount) + c * amount, within far less than half a step of c for
  // an amount in [0, 1] (text drawn in one colour merges its four corners
  // so for every glyph).
  if (colour1 == colour2 && amount >= 0.0f && amount <= 1.0f) return colour1 & 0xFFFFFFu;
  // Each channel is blended alone: 200 and 100 with amount 0.25 give 150 + 25 = 175. The top byte
  // of both colours is dropped.
  const float k = static_cast<float>(1.0 - amount);
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double v = ((colour1 >> shift) & 0xFF) * static_cast<double>(k) +
                     ((colour2 >> shift) & 0xFF) * static_cast<double>(amount);
    result |= (static_cast<uint32_t>(Num_RoundToInt64(v)) & 0xFF) << shift;
  }
  return result;
}
