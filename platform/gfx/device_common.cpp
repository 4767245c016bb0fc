/*
 * Gives a device its starting states, sizes and range-checks its draws, and keeps a texture's
 * pixels in memory while they are locked. A draw first turns its primitive count into a vertex or
 * index count, and an indexed draw then passes that count to the range check before anything
 * reaches the device. CpuPixels allocates nothing until its pixels are asked for, and allows one
 * lock at a time. Unlocking hands back the locked rectangle, so the owner can upload just that
 * part.
 */
#include "platform/gfx/device_common.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::gfx {

// Position and colour with one texture coordinate pair take 12 + 4 + 8 = 24 bytes.
uint32_t FvfVertexSize(uint32_t fvf) {
  uint32_t size = 0;
  if (fvf & FVF_XYZ) size += 12;
  if (fvf & FVF_XYZRHW) size += 16;
  if (fvf & FVF_NORMAL) size += 12;
  if (fvf & FVF_DIFFUSE) size += 4;
  if (fvf & FVF_TEX1) size += 8;
  return size;
}

DeviceStates DefaultDeviceStates() {
  // The arrays start zeroed, so a state not set below is 0: blending, fog and the alpha test begin
  // switched off.
  DeviceStates s;
  auto& r = s.render;
  float one = 1.0f;
  uint32_t oneBits;
  // Render states are 32-bit integers, so a float state holds the float's bit pattern (1.0 is
  // 0x3F800000), not the number 1.
  std::memcpy(&oneBits, &one, 4);
  r[RS_ZENABLE] = 1;
  r[RS_FILLMODE] = FILL_SOLID;
  r[RS_SHADEMODE] = SHADE_GOURAUD;
  r[RS_ZWRITEENABLE] = 1;
  r[RS_LASTPIXEL] = 1;
  r[RS_SRCBLEND] = BLEND_ONE;
  r[RS_DESTBLEND] = BLEND_ZERO;
  r[RS_CULLMODE] = CULL_CCW;
  r[RS_ZFUNC] = CMP_LESSEQUAL;
  r[RS_ALPHAFUNC] = CMP_ALWAYS;
  r[RS_FOGEND] = oneBits;
  r[RS_FOGDENSITY] = oneBits;
  r[RS_STENCILFAIL] = r[RS_STENCILZFAIL] = r[RS_STENCILPASS] = STENCILOP_KEEP;
  r[RS_STENCILFUNC] = CMP_ALWAYS;
  r[RS_STENCILMASK] = r[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  r[RS_LIGHTING] = 1;
  r[RS_COLORWRITEENABLE] = 0xF;
  r[RS_BLENDFACTOR] = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < kMaxStages; ++i) {
    s.sampler[i][SAMP_ADDRESSU] = s.sampler[i][SAMP_ADDRESSV] = TADDRESS_WRAP;
    s.sampler[i][SAMP_MAGFILTER] = s.sampler[i][SAMP_MINFILTER] = TEXF_POINT;
    // Only stage 0 works at first: texture times current colour, with alpha from the texture
    // alone.
    s.stage[i][TSS_COLOROP] = i == 0 ? TOP_MODULATE : TOP_DISABLE;
    s.stage[i][TSS_ALPHAOP] = i == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
    s.stage[i][TSS_COLORARG1] = s.stage[i][TSS_ALPHAARG1] = TA_TEXTURE;
    s.stage[i][TSS_COLORARG2] = s.stage[i][TSS_ALPHAARG2] = TA_CURRENT;
  }
  return s;
}

// Four triangles take 12 vertices as a list but 6 as a strip or fan, where each one after the
// first adds a single vertex.
uint32_t VertexCountOf(uint32_t type, uint32_t n) {
  switch (type) {
    case PT_LINELIST: return n * 2;
    case PT_LINESTRIP: return n + 1;
    case PT_TRIANGLELIST: return n * 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return n + 2;
    default: return n;
  }
}

uint32_t IndexSize(uint32_t format) { return format == FMT_INDEX16 ? 2 : format == FMT_INDEX32 ? 4 : 0; }

bool IndicesWithin(const void* indices, uint32_t format, uint32_t count, uint32_t minIndex, uint32_t numVertices) {
  // Summed in 64 bits: in 32, a minIndex near the top of the range would wrap to a small end.
  const uint64_t end = uint64_t{minIndex} + numVertices;
  // The smallest and largest index, without an early exit, so that the
  // loop runs over whole vectors of indices.
  auto within = [&](const auto* p) {
    // Must come before p[0] is read, since an empty list has no first index.
    if (count == 0) return true;
    uint32_t low = p[0], high = p[0];
    for (uint32_t i = 1; i < count; ++i) {
      low = std::min<uint32_t>(low, p[i]);
      high = std::max<uint32_t>(high, p[i]);
    }
    return low >= minIndex && high < end;
  };
  if (format == FMT_INDEX16) return within(static_cast<const uint16_t*>(indices));
  if (format == FMT_INDEX32) return within(static_cast<const uint32_t*>(indices));
  return false;
}

uint32_t BytesPerPixel(uint32_t format) { return format == FMT_A4R4G4B4 ? 2 : 4; }

CpuPixels::CpuPixels(uint32_t width, uint32_t height, uint32_t format)
    : m_width(width), m_height(height), m_format(format) {}

uint8_t* CpuPixels::Data() {
  if (!m_pixels) {
    // The size is multiplied as size_t and is at least 1, because calloc may return null for 0
    // bytes. Assigning a whole new unique_ptr also puts std::free back as the deleter after an
    // adopted block was dropped.
    m_pixels = std::unique_ptr<uint8_t, Free>(static_cast<uint8_t*>(
        std::calloc(std::max<size_t>(size_t{m_width} * m_height * BytesPerPixel(m_format), 1), 1)));
    if (!m_pixels) throw std::bad_alloc();
  }
  return m_pixels.get();
}

void CpuPixels::Adopt(uint8_t* block, void (*release)(void*)) {
  m_pixels = std::unique_ptr<uint8_t, Free>(block, Free{release});
}

Result CpuPixels::Lock(LockedRect* out, const Rect* rect) {
  if (!out || m_locked) return kErrInvalidCall;
  Rect r{0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)};
  if (rect) {
    // Right and bottom are exclusive, so the full texture passes and an empty rectangle fails.
    if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
        rect->left >= rect->right || rect->top >= rect->bottom)
      return kErrInvalidCall;
    r = *rect;
  }
  m_locked = true;
  m_lockRect = r;
  out->pitch = static_cast<int32_t>(Pitch());
  // The pitch stays that of a full row: at 256 pixels of 4 bytes, left 10 and top 2 start at 2 *
  // 1024 + 40 = 2088.
  out->bits = Data() + static_cast<size_t>(r.top) * Pitch() + static_cast<size_t>(r.left) * BytesPerPixel(m_format);
  return kOk;
}

Result CpuPixels::Unlock(Rect* locked) {
  if (!m_locked) return kErrInvalidCall;
  m_locked = false;
  if (locked) *locked = m_lockRect;
  return kOk;
}

void FillRect(uint8_t* pixels, uint32_t width, uint32_t height, const Viewport& vp, uint32_t argb) {
  int32_t x0 = std::max(vp.x, 0), y0 = std::max(vp.y, 0);
  // Added in 64 bits so that a large x plus width is clipped instead of wrapping.
  int32_t x1 = std::min<int64_t>(static_cast<int64_t>(vp.x) + vp.width, width);
  int32_t y1 = std::min<int64_t>(static_cast<int64_t>(vp.y) + vp.height, height);
  // Spelled out byte by byte, so 0xFF102030 is stored as 30 20 10 FF on any host.
  const uint8_t bgra[4] = {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                           static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 24)};
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) std::memcpy(pixels + (static_cast<size_t>(y) * width + x) * 4, bgra, 4);
}

}  // namespace platform::gfx
