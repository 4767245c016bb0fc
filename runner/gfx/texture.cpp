#include "runner/gfx/texture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gfx/device9.h"
#include "runner/core/byte_reader.h"
#include "runner/core/console.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/memory.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/bitmap.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/render_target.h"

namespace pg = platform::gfx;


namespace {

constexpr uint32_t kMaxRecordSide = 8192;  // the packed size holds 13 bits per side

bool IsRaw(const uint8_t* data, uint32_t size) { return data && size >= 16 && std::memcmp(data, "RAW ", 4) == 0; }

bool IsPng(const uint8_t* data, uint32_t size) {
  return data && size >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
}

uint32_t BytesPerPixel(uint32_t format) { return format == TEXFMT_A4R4G4B4 ? 2 : 4; }

uint32_t FullChainLevels(uint32_t w, uint32_t h) {
  uint32_t levels = 1;
  while (w > 1 || h > 1) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    ++levels;
  }
  return levels;
}

uint32_t PoolFlag(uint32_t pool) {
  if (pool == pg::POOL_DEFAULT) return TRF_POOL_DEFAULT;
  return pool == pg::POOL_MANAGED ? uint32_t{TRF_POOL_MANAGED} : 0u;
}

void Link(TextureRecord* r) {
  r->next = g_GfxProcess.textures.records;
  g_GfxProcess.textures.records = r;
}

void Unlink(TextureRecord* r) {
  for (TextureRecord** p = &g_GfxProcess.textures.records; *p; p = &(*p)->next)
    if (*p == r) {
      *p = r->next;
      return;
    }
}

// Copies `rows` rows of `rowBytes` between buffers of different pitches.
void CopyRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, uint32_t rowBytes, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(dst + static_cast<size_t>(y) * dstPitch, src + static_cast<size_t>(y) * srcPitch, rowBytes);
}

// Writes tightly packed rows into level 0 of a texture. Every texture of the
// device can be locked, whatever its pool, so a default-pool texture is
// written as a managed one is, with no system-memory copy in between.
bool UploadWhole(pg::Texture* t, const uint8_t* src, uint32_t width, uint32_t height, uint32_t bpp) {
  pg::LockedRect lr;
  if (!pg::Succeeded(t->LockRect(&lr, nullptr, 0))) return false;
  CopyRows(static_cast<uint8_t*>(lr.bits), lr.pitch, src, static_cast<int32_t>(width * bpp), width * bpp, height);
  return pg::Succeeded(t->UnlockRect());
}

pg::Texture* TextureFromPixels(uint32_t* pixels, int32_t w, int32_t h, uint32_t levels, int32_t* width, int32_t* height,
                               uint32_t* levelsUsed, uint32_t deviceFormat = pg::FMT_A8R8G8B8,
                               pg::Result* failure = nullptr);

// The device format of a texture made from an encoded page: block-compressed
// when the command line asks for compressed textures.
uint32_t EncodedPageFormat() {
  return g_GfxGame.compressTextures ? uint32_t{pg::FMT_DXT5} : uint32_t{pg::FMT_A8R8G8B8};
}

// Loads an encoded image into a device texture: decodes PNG, JPEG or GIF with
// the image decoders and uploads 32-bit pixels at the image's own size.
// `levels` 0 asks for a full mip chain; the count used is reported.
pg::Texture* TextureFromEncoded(const uint8_t* data, uint32_t size, uint32_t levels, int32_t* width, int32_t* height,
                                uint32_t* levelsUsed) {
  int32_t w = 0, h = 0;
  uint32_t* pixels = Image_DecodeAny(data, size, &w, &h);
  if (!pixels) return nullptr;
  return TextureFromPixels(pixels, w, h, levels, width, height, levelsUsed, EncodedPageFormat());
}

void FreeDecoded(void* pixels) { KW_FREE(pixels); }

// The device texture of decoded pixels (a memory-manager block): the device
// takes the block over, or it is freed here. When no texture is made,
// `failure` receives the device's result.
pg::Texture* TextureFromPixels(uint32_t* pixels, int32_t w, int32_t h, uint32_t levels, int32_t* width, int32_t* height,
                               uint32_t* levelsUsed, uint32_t deviceFormat, pg::Result* failure) {
  if (levels == 0) levels = FullChainLevels(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  pg::Texture* t = nullptr;
  pg::Result hr = pg::kErrInvalidCall;
  if (g_GfxProcess.device && static_cast<uint32_t>(w) <= kMaxRecordSide && static_cast<uint32_t>(h) <= kMaxRecordSide)
    hr = g_GfxProcess.device->CreateTexture(static_cast<uint32_t>(w), static_cast<uint32_t>(h), levels, 0, deviceFormat,
                                            g_GfxProcess.resourcePool, &t);
  if (pg::Succeeded(hr)) {
    hr = t->AdoptPixels(pixels, FreeDecoded);
    pixels = nullptr;  // the device released it if it did not keep it
    if (!pg::Succeeded(hr)) {
      delete t;
      t = nullptr;
    }
  } else {
    t = nullptr;
  }
  if (!t && failure) *failure = hr;
  KW_FREE(pixels);
  if (t) {
    *width = w;
    *height = h;
    if (levelsUsed) *levelsUsed = levels;
  }
  return t;
}

// The clear cells of decoded pixels (see ClearCells); null when there are none.
ClearCells* FindClearCells(const uint32_t* pixels, uint32_t width, uint32_t height) {
  constexpr uint32_t kSide = kClearCellSide;
  const uint32_t columns = (width + kSide - 1) / kSide, rows = (height + kSide - 1) / kSide;
  if (columns < 3 || rows < 3) return nullptr;
  // For each texel row, the cell columns that a texel with alpha, or one
  // beside it, reaches.
  std::vector<uint8_t> reached(static_cast<size_t>(height) * columns, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * width;
    uint8_t* cells = reached.data() + static_cast<size_t>(y) * columns;
    for (uint32_t x = 0; x < width; ++x) {
      if (!(row[x] >> 24)) continue;
      cells[(x > 0 ? x - 1 : 0) / kSide] = 1;
      cells[x / kSide] = 1;
      cells[std::min(x + 1, width - 1) / kSide] = 1;
    }
  }
  auto* found = new ClearCells;
  found->columns = columns;
  found->rows = rows;
  found->clear.assign(static_cast<size_t>(columns) * rows, 0);
  bool any = false;
  for (uint32_t cy = 1; cy + 1 < rows; ++cy) {
    // The texel rows of the cell and the one above and below it.
    const uint32_t first = cy * kSide - 1, last = std::min((cy + 1) * kSide, height - 1);
    for (uint32_t cx = 1; cx + 1 < columns; ++cx) {
      bool clear = true;
      for (uint32_t y = first; y <= last && clear; ++y) clear = !reached[static_cast<size_t>(y) * columns + cx];
      found->clear[static_cast<size_t>(cy) * columns + cx] = clear;
      any |= clear;
    }
  }
  if (any) return found;
  delete found;
  return nullptr;
}

// The long opaque runs of decoded pixels (see OpaqueRuns); null when there
// are none.
OpaqueRuns* FindOpaqueRuns(const uint32_t* pixels, uint32_t width, uint32_t height) {
  if (width > 0xFFFF || width < kMinOpaqueRun) return nullptr;
  auto* found = new OpaqueRuns;
  found->width = width;
  found->height = height;
  found->rowStart.reserve(static_cast<size_t>(height) + 1);
  for (uint32_t y = 0; y < height; ++y) {
    found->rowStart.push_back(static_cast<uint32_t>(found->runs.size()));
    const uint32_t* row = pixels + static_cast<size_t>(y) * width;
    for (uint32_t x = 0; x < width;) {
      if ((row[x] >> 24) != 0xFF) {
        ++x;
        continue;
      }
      uint32_t end = x + 1;
      while (end < width && (row[end] >> 24) == 0xFF) ++end;
      if (end - x >= kMinOpaqueRun) found->runs.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(end)});
      x = end;
    }
  }
  found->rowStart.push_back(static_cast<uint32_t>(found->runs.size()));
  if (!found->runs.empty()) return found;
  delete found;
  return nullptr;
}

// Image size of encoded data without keeping the pixels.
bool EncodedSize(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
  uint32_t* pixels = Image_DecodeAny(data, size, width, height);
  KW_FREE(pixels);
  return pixels != nullptr;
}

void ReleaseTexture(TextureRecord* r) {
  if (!r->texture) return;
  GR_Batch_ForgetTexture(r->texture);
  if (g_GfxProcess.device) {
    for (uint32_t s = 0; s < pg::kMaxStages; ++s)
      if (g_GfxProcess.textures.boundOnStage[s] == r->texture) {
        g_GfxProcess.device->SetTexture(s, nullptr);
        g_GfxProcess.textures.boundOnStage[s] = nullptr;
      }
    for (uint32_t i = 0; i < 4; ++i)
      if (g_GfxProcess.device->GetRenderTarget(i) == r->texture) g_GfxProcess.device->SetRenderTarget(i, nullptr);
  }
  if (g_GfxProcess.textures.lastBound == r->texture) g_GfxProcess.textures.lastBound = nullptr;
  delete r->texture;
  r->texture = nullptr;
}

// A page that could not be made into a device texture on its first use is not
// decoded again on every later use: it stays without texture, as a page made
// at once that failed does.
void GiveUpIfNotMade(TextureRecord* r) {
  if (!r->texture) r->flags &= ~uint32_t{TRF_FIRST_USE};
}

TextureSlot* SlotOf(int32_t id) {
  if (id < 0 || static_cast<size_t>(id) >= g_GfxProcess.textures.slots.size()) return nullptr;
  TextureSlot* s = g_GfxProcess.textures.slots[static_cast<size_t>(id)].get();
  return s->inUse ? s : nullptr;
}

void FillSlot(int32_t id, TextureRecord* r, int32_t width, int32_t height, double texW, double texH) {
  TextureSlot& s = *g_GfxProcess.textures.slots[static_cast<size_t>(id)];
  s.inUse = 1;
  s.width = static_cast<uint16_t>(width);
  s.height = static_cast<uint16_t>(height);
  s.inverseWidth = texW > 0 ? static_cast<float>(1.0 / texW) : 1.0f;
  s.inverseHeight = texH > 0 ? static_cast<float>(1.0 / texH) : 1.0f;
  s.record = r;
}

}  // namespace

// ---- records ------------------------------------------------------------------

uint32_t GR_TextureFormat_ToDevice(uint32_t format) {
  static const uint32_t kTable[] = {0xFFFFFFFFu, 0x31545844u, 0x32545844u, 0x33545844u, 0x34545844u, 0x35545844u,
                                    21,          71,          75,          111,         114,         26};
  return format < 12 ? kTable[format] : format;
}

uint32_t GR_Texture_GetMaxSize() {
  if (g_GfxProcess.caps.maxTextureWidth == 0 || g_GfxProcess.caps.maxTextureHeight == 0) return 8192;
  return std::min(g_GfxProcess.caps.maxTextureWidth, g_GfxProcess.caps.maxTextureHeight);
}

uint32_t GR_Texture_SizeRule(uint32_t requested, uint32_t max) {
  uint32_t size = 1;
  while (size < requested) {
    size *= 2;
    if (size >= max) return max;
  }
  return size;
}

void GR_TextureRecord_Init(TextureRecord* r, uint32_t width, uint32_t height, uint32_t mips) {
  *r = TextureRecord{};
  r->size = ((width - 1) & 0x1FFF) | (((height - 1) & 0x1FFF) << 13) | (((mips ? mips : 1) - 1) << 26);
  Link(r);
}

void GR_TextureRecord_InitFromTexture(TextureRecord* r, pg::Texture* texture, uint32_t width, uint32_t height,
                                      uint32_t mips, uint32_t format) {
  GR_TextureRecord_Init(r, width, height, mips);
  r->texture = texture;
  r->format = format;
}

TextureRecord* GR_TextureRecord_Create(uint32_t width, uint32_t height, uint32_t, bool renderTarget, uint32_t format) {
  // A side of 0 makes no record in every mode: the packed size cannot hold 0
  // (it would read back as 8,192), and a one-texel side would be a size the
  // caller never asked for.
  if (width == 0 || height == 0) return nullptr;
  if (!g_GfxGame.createTexturesOnDemand && !renderTarget) {
    const uint32_t max = GR_Texture_GetMaxSize();
    width = GR_Texture_SizeRule(width, max);
    height = GR_Texture_SizeRule(height, max);
  }
  if (width > kMaxRecordSide || height > kMaxRecordSide) {
    g_Console.debug->Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(pg::kErrInvalidCall));
    return nullptr;
  }
  const uint32_t pool = renderTarget ? pg::POOL_DEFAULT : g_GfxProcess.resourcePool;
  auto* r = new TextureRecord;
  GR_TextureRecord_Init(r, width, height, 1);
  r->format = format;
  if (!(renderTarget && g_GfxGame.createTexturesOnDemand)) {
    r->owned = static_cast<uint8_t*>(KW_ALLOC_ZERO(width * height * 4 + 16));
    r->pixels = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(r->owned) + 15) & ~uintptr_t{15});
  }
  if (!g_GfxGame.createTexturesOnDemand) {
    pg::Result hr = g_GfxProcess.device ? g_GfxProcess.device->CreateTexture(
                                              width, height, 1, renderTarget ? uint32_t{pg::USAGE_RENDERTARGET} : 0u,
                                              GR_TextureFormat_ToDevice(format), pool, &r->texture)
                                        : pg::kErrInvalidCall;
    if (!pg::Succeeded(hr)) {
      g_Console.debug->Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(hr));
      GR_TextureRecord_Free(r);
      return nullptr;
    }
  }
  r->flags = PoolFlag(pool);
  return r;
}

namespace {

// A record whose device texture, of `tw` x `th`, is made at once from 32-bit
// pixels of `width` x `height` (cut to the texture, the rest left clear). The
// device takes the padded pixels over, so no copy stays in memory: nothing
// reads a record's pixels back unless its texture is made on demand.
TextureRecord* DeviceRecordFromPixels(const void* pixels, int32_t width, int32_t height, uint32_t tw, uint32_t th) {
  if (tw > kMaxRecordSide || th > kMaxRecordSide) {
    g_Console.debug->Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(pg::kErrInvalidCall));
    return nullptr;
  }
  auto* block = static_cast<uint8_t*>(KW_ALLOC_ZERO(tw * th * 4));
  const uint32_t cw = std::min(static_cast<uint32_t>(width), tw), ch = std::min(static_cast<uint32_t>(height), th);
  CopyRows(block, static_cast<int32_t>(tw * 4), static_cast<const uint8_t*>(pixels), width * 4, cw * 4, ch);
  int32_t w = 0, h = 0;
  pg::Result hr = pg::kErrInvalidCall;
  pg::Texture* t = TextureFromPixels(reinterpret_cast<uint32_t*>(block), static_cast<int32_t>(tw),
                                     static_cast<int32_t>(th), 1, &w, &h, nullptr, pg::FMT_A8R8G8B8, &hr);
  if (!t) {
    g_Console.debug->Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(hr));
    return nullptr;
  }
  auto* r = new TextureRecord;
  GR_TextureRecord_InitFromTexture(r, t, tw, th, 1, TEXFMT_A8R8G8B8);
  r->flags = PoolFlag(g_GfxProcess.resourcePool);
  return r;
}

}  // namespace

TextureRecord* GR_TextureRecord_CreateFromPixels(const void* pixels, int32_t width, int32_t height, PageInfo* info) {
  if (width <= 0 || height <= 0) return nullptr;
  uint32_t tw = static_cast<uint32_t>(width), th = static_cast<uint32_t>(height);
  TextureRecord* r = nullptr;
  if (g_GfxGame.createTexturesOnDemand) {
    // The record keeps the pixels: its device texture is made from them on
    // use, and again after the device gave it up.
    r = GR_TextureRecord_Create(tw, th, 0, false, TEXFMT_A8R8G8B8);
    if (r) GR_TextureRecord_UpdatePixels(r, 0, width, height, pixels);
  } else {
    const uint32_t max = GR_Texture_GetMaxSize();
    tw = GR_Texture_SizeRule(tw, max);
    th = GR_Texture_SizeRule(th, max);
    r = DeviceRecordFromPixels(pixels, width, height, tw, th);
  }
  if (info) *info = {static_cast<int32_t>(tw), static_cast<int32_t>(th)};
  return r;
}

namespace {

// The record of a page's device texture (null when the page did not make one).
TextureRecord* RecordOfPageTexture(pg::Texture* t, int32_t w, int32_t h, uint32_t levels, PageInfo* info,
                                   uint32_t format) {
  if (!t) w = h = 1;  // the record stays without texture
  if (info) *info = {w, h};
  auto* r = new TextureRecord;
  GR_TextureRecord_InitFromTexture(r, t, static_cast<uint32_t>(w), static_cast<uint32_t>(h), t ? levels : 1, format);
  if (t) r->flags = PoolFlag(g_GfxProcess.resourcePool);
  return r;
}

}  // namespace

TextureRecord* GR_TextureRecord_CreateFromPage(uint8_t* data, uint32_t size, PageInfo* info, uint32_t format) {
  if (!data || size == 0) return nullptr;
  if (IsRaw(data, size)) {
    ByteReader header(data, size);
    header.Skip(4);  // "RAW "
    const uint32_t w = header.U32(), h = header.U32(), pixelFormat = header.U32();
    if (header.Failed() || w == 0 || h == 0 || w > kMaxRecordSide || h > kMaxRecordSide) return nullptr;
    // The page's size is known from its header, even when its pixels turn
    // out to be unusable.
    if (info) *info = {static_cast<int32_t>(w), static_cast<int32_t>(h)};
    if (pixelFormat > 1) return nullptr;
    const uint32_t bpp = pixelFormat == 0 ? 4 : 2;
    if (static_cast<uint64_t>(w) * h * bpp > size - 16) return nullptr;  // block shorter than its header says
    uint8_t* px = data + 16;
    const size_t count = static_cast<size_t>(w) * h;
    if (pixelFormat == 0) {
      for (size_t i = 0; i < count; ++i) std::swap(px[i * 4], px[i * 4 + 2]);
    } else {
      for (size_t i = 0; i < count; ++i) {
        const uint16_t v = static_cast<uint16_t>(px[i * 2] | (px[i * 2 + 1] << 8));
        const uint16_t r = static_cast<uint16_t>(((v & 0xF) << 12) | ((v & 0xF0) << 4) | ((v >> 4) & 0xF0) | (v >> 12));
        px[i * 2] = static_cast<uint8_t>(r);
        px[i * 2 + 1] = static_cast<uint8_t>(r >> 8);
      }
    }
    const uint32_t recordFormat = pixelFormat == 0 ? TEXFMT_A8R8G8B8 : TEXFMT_A4R4G4B4;
    if (g_GfxGame.createTexturesOnDemand) {
      auto* r = new TextureRecord;
      GR_TextureRecord_Init(r, w, h, 1);
      r->pageData = data;
      r->pageDataSize = size;
      r->format = recordFormat;
      r->flags = PoolFlag(g_GfxProcess.resourcePool);
      return r;
    }
    TextureRecord* r = GR_TextureRecord_Create(w, h, 0, false, recordFormat);
    if (r) GR_TextureRecord_UpdatePixels(r, 0, static_cast<int32_t>(w), static_cast<int32_t>(h), px);
    return r;
  }
  if (g_GfxGame.createTexturesOnDemand) {
    auto* r = new TextureRecord;
    GR_TextureRecord_Init(r, 1, 1, 1);
    r->format = format;
    r->pageData = data;
    r->pageDataSize = size;
    int32_t w = 0, h = 0;
    if (IsPng(data, size)) {
      GR_TextureRecord_ReadPngSize(r);
      w = static_cast<int32_t>(r->Width());
      h = static_cast<int32_t>(r->Height());
    } else if (!EncodedSize(data, size, &w, &h) || w > static_cast<int32_t>(kMaxRecordSide) ||
               h > static_cast<int32_t>(kMaxRecordSide)) {
      GR_TextureRecord_Free(r);
      return nullptr;
    }
    // Other encoded data keeps its 1 x 1 record: only the page info tells the
    // image's size, and the texture made on first use takes the image's own.
    if (info) *info = {w, h};
    r->flags = PoolFlag(g_GfxProcess.resourcePool);
    return r;
  }
  int32_t w = 0, h = 0;
  uint32_t levels = 1;
  pg::Texture* t = TextureFromEncoded(data, size, 0, &w, &h, &levels);
  return RecordOfPageTexture(t, w, h, levels, info, format);
}

void SetupD3DTexture(TextureRecord* r) {
  if (!r || r->texture || !g_GfxProcess.device) return;
  const uint32_t w = r->Width(), h = r->Height();
  const uint32_t bpp = BytesPerPixel(r->format);
  const uint8_t* raw = nullptr;
  if (r->pageData && IsRaw(r->pageData, r->pageDataSize)) raw = r->pageData + 16;
  else if (!r->pageData) raw = r->pixels;
  if (r->pageData && !raw) {
    int32_t iw = 0, ih = 0, dw = 0, dh = 0;
    uint32_t* pixels = Image_DecodeAny(r->pageData, r->pageDataSize, &dw, &dh);
    if (pixels && !r->clearCells && !(r->flags & TRF_WRITTEN))
      r->clearCells = FindClearCells(pixels, static_cast<uint32_t>(dw), static_cast<uint32_t>(dh));
    if (pixels && !r->opaqueRuns && !(r->flags & TRF_WRITTEN))
      r->opaqueRuns = FindOpaqueRuns(pixels, static_cast<uint32_t>(dw), static_cast<uint32_t>(dh));
    r->texture = pixels ? TextureFromPixels(pixels, dw, dh, r->Mips(), &iw, &ih, nullptr, EncodedPageFormat())
                        : nullptr;
    GiveUpIfNotMade(r);
    return;
  }
  if (!raw) {
    pg::Result hr = g_GfxProcess.device->CreateTexture(
        w, h, 1, pg::USAGE_RENDERTARGET, GR_TextureFormat_ToDevice(r->format), pg::POOL_DEFAULT, &r->texture);
    if (!pg::Succeeded(hr)) g_Console.debug->Output("SetupD3DTexture failed - %08x\n", static_cast<uint32_t>(hr));
    return;
  }
  pg::Result hr = g_GfxProcess.device->CreateTexture(w, h, r->Mips(), 0, GR_TextureFormat_ToDevice(r->format),
                                                     g_GfxProcess.resourcePool, &r->texture);
  if (!pg::Succeeded(hr)) {
    g_Console.debug->Output("SetupD3DTexture failed - %08x\n", static_cast<uint32_t>(hr));
    return;
  }
  UploadWhole(r->texture, raw, w, h, bpp);
}

bool GR_TextureRecord_MadeOnFirstUse(const TextureRecord* r) {
  return g_GfxGame.createTexturesOnDemand || (r && (r->flags & TRF_FIRST_USE));
}

void GR_TextureRecord_EnsureCreated(TextureRecord* r) {
  if (r && !r->texture) SetupD3DTexture(r);
}

void GR_TextureRecord_Prefetch(TextureRecord* r) {
  if (r && !r->texture && GR_TextureRecord_MadeOnFirstUse(r)) SetupD3DTexture(r);
}

void GR_TextureRecord_SetStage(uint32_t stage, TextureRecord* r) {
  // Stages 0 to 8 are taken (texture_set_stage passes 8). The device has
  // eight, 0 to 7, and refuses a bind on stage 8 itself; the record is made,
  // resolved and counted all the same.
  if (stage > pg::kMaxStages || !g_GfxProcess.device) return;
  const bool deviceStage = stage < pg::kMaxStages;
  if (!r) {
    g_GfxProcess.device->SetTexture(stage, nullptr);
    if (deviceStage) g_GfxProcess.textures.boundOnStage[stage] = nullptr;
    return;
  }
  if (GR_TextureRecord_MadeOnFirstUse(r)) GR_TextureRecord_EnsureCreated(r);
  if (r->flags & TRF_NEEDS_RESOLVE) GR_TextureRecord_Resolve(r);
  g_GfxProcess.device->SetTexture(stage, r->texture);
  if (deviceStage) g_GfxProcess.textures.boundOnStage[stage] = r->texture;
  // A record without a device texture binds none, which is a change of the
  // bound texture as much as any other.
  if (r->texture != g_GfxProcess.textures.lastBound) {
    ++g_GfxProcess.counters.textureSwaps;
    g_GfxProcess.textures.lastBound = r->texture;
  }
}

void GR_TextureRecord_Resolve(TextureRecord* r) {
  if (!r || (GR_TextureRecord_MadeOnFirstUse(r) && !r->texture)) return;
  // The device draws into a render target's texture directly, so the
  // texture already holds what was drawn: nothing to copy. What is drawn into
  // a target after it was bound as a texture so shows at once, rather than
  // staying out of the texture until the record is made a target again.
  r->flags &= ~uint32_t{TRF_NEEDS_RESOLVE};
}

pg::Texture* GR_TextureRecord_ForBatch(TextureRecord* r) {
  if (!r) return nullptr;
  if (GR_TextureRecord_MadeOnFirstUse(r)) GR_TextureRecord_EnsureCreated(r);
  if (r->flags & TRF_NEEDS_RESOLVE) GR_TextureRecord_Resolve(r);
  return r->texture;
}

bool GR_TextureRecord_UpdatePixels(TextureRecord* r, uint32_t level, int32_t width, int32_t height,
                                   const void* pixels) {
  if (!r || !pixels || width <= 0 || height <= 0) return false;
  const uint32_t rw = r->Width(), rh = r->Height(), bpp = BytesPerPixel(r->format);
  if (r->pixels) {
    const uint32_t cw = std::min<uint32_t>(static_cast<uint32_t>(width), rw);
    const uint32_t ch = std::min<uint32_t>(static_cast<uint32_t>(height), rh);
    CopyRows(r->pixels, static_cast<int32_t>(rw * bpp), static_cast<const uint8_t*>(pixels),
             static_cast<int32_t>(static_cast<uint32_t>(width) * bpp), cw * bpp, ch);
  }
  if (GR_TextureRecord_MadeOnFirstUse(r) && !r->texture) SetupD3DTexture(r);
  // Pixels kept in the buffer reach the texture when it is made at first use;
  // without a buffer they have nowhere to go.
  if (!r->texture) return r->pixels != nullptr;
  r->flags |= TRF_WRITTEN;
  if (level != 0) return true;  // the device keeps level 0 only
  if (r->pixels) return UploadWhole(r->texture, r->pixels, rw, rh, bpp);
  // The device texture holds the only copy: write the new pixels into it.
  const uint32_t cw = std::min<uint32_t>(static_cast<uint32_t>(width), rw);
  const uint32_t ch = std::min<uint32_t>(static_cast<uint32_t>(height), rh);
  pg::Rect rect{0, 0, static_cast<int32_t>(cw), static_cast<int32_t>(ch)};
  pg::LockedRect lr;
  if (!pg::Succeeded(r->texture->LockRect(&lr, &rect, 0))) return false;
  CopyRows(static_cast<uint8_t*>(lr.bits), lr.pitch, static_cast<const uint8_t*>(pixels),
           static_cast<int32_t>(static_cast<uint32_t>(width) * bpp), cw * bpp, ch);
  return pg::Succeeded(r->texture->UnlockRect());
}

bool GR_TextureRecord_UploadRect(TextureRecord* r, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!r || !r->pixels) return false;
  if (!r->texture) return true;
  const int64_t right0 = static_cast<int64_t>(x) + width, bottom0 = static_cast<int64_t>(y) + height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  const int64_t rw = r->Width(), rh = r->Height();
  if (x >= rw || y >= rh || right0 < 0 || bottom0 < 0) return true;
  const int64_t right = std::min(right0, rw), bottom = std::min(bottom0, rh);
  if (right - x <= 0 || bottom - y <= 0) return true;
  pg::Rect rect{x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
  pg::LockedRect lr;
  if (!pg::Succeeded(r->texture->LockRect(&lr, &rect, 0))) return false;
  // Rows are as long as the record's format makes them: four bytes a pixel
  // would run past the locked rows of a 16-bit texture.
  const uint32_t bpp = BytesPerPixel(r->format);
  CopyRows(static_cast<uint8_t*>(lr.bits), lr.pitch, r->pixels + (static_cast<size_t>(y) * rw + x) * bpp,
           static_cast<int32_t>(rw * bpp), static_cast<uint32_t>(right - x) * bpp, static_cast<uint32_t>(bottom - y));
  return pg::Succeeded(r->texture->UnlockRect());
}

void GR_TextureRecord_ReleaseDevice(TextureRecord* r) {
  if (!g_GfxGame.createTexturesOnDemand || !r) return;
  GR_Surface_ForgetRecord(r);
  ReleaseTexture(r);
}

void GR_TextureRecord_Free(TextureRecord* r) {
  if (!r) return;
  GR_Surface_ForgetRecord(r);
  ReleaseTexture(r);
  KW_FREE(r->owned);
  delete r->clearCells;
  delete r->opaqueRuns;
  Unlink(r);
  delete r;
}

// The device keeps every texture it has resident, so a texture that exists
// has nothing to move. A page whose texture waits for its first use would
// already be on the device had it been made at once: preloading makes it
// now, so its first draw does not wait for it. Records made on demand wait
// for their first use, as any record without a texture does.
void GR_TextureRecord_PreLoad(TextureRecord* r) {
  if (r && !r->texture && !g_GfxGame.createTexturesOnDemand && (r->flags & TRF_FIRST_USE)) {
    SetupD3DTexture(r);
    GiveUpIfNotMade(r);
  }
}

// The device never evicts a texture, so it keeps no residency priority: there
// is no earlier priority to give back, and 0 is what a texture outside a
// managed pool reports. No caller reads the result.
uint32_t GR_TextureRecord_SetPriority(TextureRecord*, uint32_t) { return 0; }

void GR_TextureRecord_SetPool(TextureRecord* r, uint32_t pool) {
  if (!r) return;
  r->flags &= ~uint32_t{TRF_POOL_DEFAULT | TRF_POOL_MANAGED};
  r->flags |= PoolFlag(pool);
}

void GR_TextureRecord_ReadPngSize(TextureRecord* r) {
  if (!r) return;
  int32_t w = 0, h = 0;
  if (!PNG_GetSize(r->pageData, r->pageDataSize, &w, &h, true) || w > static_cast<int32_t>(kMaxRecordSide) ||
      h > static_cast<int32_t>(kMaxRecordSide) || w <= 0 || h <= 0) {
    g_Console.debug->Output("an error occured");
    return;
  }
  r->size = (r->size & 0xFC000000u) | ((static_cast<uint32_t>(w) - 1) & 0x1FFF) |
            (((static_cast<uint32_t>(h) - 1) & 0x1FFF) << 13);
  r->format = TEXFMT_A8R8G8B8;
}

TextureRecord* GR_TextureRecord_First() { return g_GfxProcess.textures.records; }

// ---- the table ------------------------------------------------------------------

int32_t GR_Texture_AllocSlot() {
  for (size_t i = 0; i < g_GfxProcess.textures.slots.size(); ++i)
    if (!g_GfxProcess.textures.slots[i]->inUse) return static_cast<int32_t>(i);
  g_GfxProcess.textures.slots.push_back(std::make_unique<TextureSlot>());
  return static_cast<int32_t>(g_GfxProcess.textures.slots.size() - 1);
}

int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget) {
  const int32_t id = GR_Texture_AllocSlot();
  TextureRecord* r = width > 0 && height > 0
                         ? GR_TextureRecord_Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1,
                                                   renderTarget, TEXFMT_A8R8G8B8)
                         : nullptr;
  FillSlot(id, r, width, height, r ? r->Width() : 1.0, r ? r->Height() : 1.0);
  return id;
}

int32_t GR_Texture_AddRecord(TextureRecord* r, int32_t width, int32_t height) {
  const int32_t id = GR_Texture_AllocSlot();
  FillSlot(id, r, width, height, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  return id;
}

int32_t GR_Texture_CreateFromData(int32_t width, int32_t height, uint8_t* data, uint32_t size) {
  const int32_t id = GR_Texture_AllocSlot();
  PageInfo info;
  TextureRecord* r = nullptr;
  if (width > 0 && height > 0 && static_cast<uint64_t>(size) == static_cast<uint64_t>(width) * height * 4)
    r = GR_TextureRecord_CreateFromPixels(data, width, height, &info);
  else r = GR_TextureRecord_CreateFromPage(data, size, &info, TEXFMT_A8R8G8B8);
  FillSlot(id, r, width, height, static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height));
  return id;
}

int32_t GR_Texture_CreateFromPage(uint8_t* data, uint32_t size, uint32_t, uint32_t) {
  const int32_t id = GR_Texture_AllocSlot();
  PageInfo info;
  TextureRecord* r = GR_TextureRecord_CreateFromPage(data, size, &info, TEXFMT_A8R8G8B8);
  FillSlot(id, r, info.width, info.height, static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height));
  return id;
}

int32_t GR_Texture_CreateFromDecodedPage(const DecodedImage& image) {
  const int32_t id = GR_Texture_AllocSlot();
  int32_t w = 0, h = 0;
  uint32_t levels = 1;
  pg::Texture* t = image.pixels ? TextureFromPixels(image.pixels, image.width, image.height, 0, &w, &h, &levels,
                                                    EncodedPageFormat())
                                : nullptr;
  PageInfo info;
  TextureRecord* r = RecordOfPageTexture(t, w, h, levels, &info, TEXFMT_A8R8G8B8);
  FillSlot(id, r, info.width, info.height, static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height));
  return id;
}

int32_t GR_Texture_CreatePageOnFirstUse(uint8_t* pageData, uint32_t pageDataSize) {
  int32_t width = 0, height = 0;
  if (!IsPng(pageData, pageDataSize) || !PNG_GetSize(pageData, pageDataSize, &width, &height, true) || width <= 0 ||
      height <= 0 || width > static_cast<int32_t>(kMaxRecordSide) || height > static_cast<int32_t>(kMaxRecordSide))
    return -1;
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  auto* r = new TextureRecord;
  // The same chain of levels that a page made at once asks the device for.
  GR_TextureRecord_Init(r, w, h, FullChainLevels(w, h));
  r->format = TEXFMT_A8R8G8B8;
  r->pageData = pageData;
  r->pageDataSize = pageDataSize;
  r->flags = PoolFlag(g_GfxProcess.resourcePool) | TRF_FIRST_USE;
  const int32_t id = GR_Texture_AllocSlot();
  FillSlot(id, r, width, height, w, h);
  return id;
}

// A bitmap without pixels (a frame cut from a strip narrower than its frame
// count) makes no texture: its frame is 0 x 0 and draws nothing either way.
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap) {
  if (!bitmap || !bitmap->IsValid()) return -1;
  return GR_Texture_CreateFromData(bitmap->GetWidth(), bitmap->GetHeight(),
                                   reinterpret_cast<uint8_t*>(bitmap->GetData()),
                                   static_cast<uint32_t>(bitmap->GetWidth()) * bitmap->GetHeight() * 4);
}

int32_t GR_Texture_CreateAlphaTexture(int32_t width, int32_t height, const uint8_t* coverage, uint32_t coverageSize) {
  if (width <= 0 || height <= 0 || !coverage ||
      static_cast<uint64_t>(coverageSize) < static_cast<uint64_t>(width) * height ||
      static_cast<int64_t>(width) * height > kMaxImagePixels)
    return -1;
  const size_t count = static_cast<size_t>(width) * height;
  auto* buffer = static_cast<uint32_t*>(KW_ALLOC_ZERO(static_cast<uint32_t>(count * 4)));
  for (size_t i = 0; i < count; ++i) buffer[i] = coverage[i] * 0x1000000u + 0xFFFFFFu;
  int32_t id = GR_Texture_Create(width, height, false);
  TextureSlot* slot = SlotOf(id);
  if (!slot || !GR_TextureRecord_UpdatePixels(slot->record, 0, slot->width, slot->height, buffer)) {
    GR_Texture_Free(id);
    id = -1;
  }
  KW_FREE(buffer);
  return id;
}

bool GR_Texture_Exists(int32_t id) { return SlotOf(id) != nullptr; }

TextureRecord* GR_Texture_GetRecord(int32_t id) {
  TextureSlot* s = SlotOf(id);
  return s ? s->record : nullptr;
}

TextureSlot* GR_Texture_GetSlot(int32_t id) { return SlotOf(id); }

float GR_Texture_GetWidth(int32_t id) {
  TextureSlot* s = SlotOf(id);
  return s ? static_cast<float>(static_cast<double>(s->inverseWidth) * s->width) : 1.0f;
}

float GR_Texture_GetHeight(int32_t id) {
  TextureSlot* s = SlotOf(id);
  return s ? static_cast<float>(static_cast<double>(s->inverseHeight) * s->height) : 1.0f;
}

void GR_Texture_Preload(int32_t id) {
  if (TextureSlot* s = SlotOf(id)) GR_TextureRecord_PreLoad(s->record);
}

void GR_Texture_SetPriority(int32_t id, uint32_t priority) {
  if (TextureSlot* s = SlotOf(id)) GR_TextureRecord_SetPriority(s->record, priority);
}

void GR_Texture_Free(int32_t id) {
  TextureSlot* s = SlotOf(id);
  if (!s) return;
  if (s->record) {
    GR_TextureRecord_Free(s->record);
    s->record = nullptr;
  }
  s->inUse = 0;
}

void GR_Texture_FlushAll() {
  for (TextureRecord* r = g_GfxProcess.textures.records; r; r = r->next) GR_TextureRecord_ReleaseDevice(r);
}

void GR_Texture_FreeAll() {
  for (size_t i = 0; i < g_GfxProcess.textures.slots.size(); ++i) GR_Texture_Free(static_cast<int32_t>(i));
  g_GfxProcess.textures.slots.clear();
  g_GfxProcess.textures.slots.shrink_to_fit();
  if (Graphics().device.surfaceFreeAll) Graphics().device.surfaceFreeAll();
}

void GR_Texture_FreeAllAtExit() { GR_Texture_FreeAll(); }

void GR_Texture_ResetTable() {
  g_GfxProcess.textures.slots.clear();
  g_GfxProcess.textures.slots.shrink_to_fit();
}

int32_t GR_Texture_Count() { return static_cast<int32_t>(g_GfxProcess.textures.slots.size()); }

void GR_BuiltinTextures_Register(uint8_t* block, uint32_t blockSize) {
  g_GfxProcess.textures.builtinBlock = block;
  g_GfxProcess.textures.builtinBlockSize = block ? blockSize : 0;
  g_GfxProcess.textures.builtinTotal = 0;
  if (!block) return;
  // A count, then a size and an offset per texture; the count stops at the
  // last whole entry.
  ByteReader table(block, blockSize);
  const uint32_t count = table.U32();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t size = table.U32();
    table.Skip(4);
    if (table.Failed()) break;
    g_GfxProcess.textures.builtinTotal += size;
  }
}

TextureRecord* GR_BuiltinTexture_Load(uint32_t n) {
  if (!g_GfxProcess.textures.builtinBlock) return nullptr;
  const ByteReader table(g_GfxProcess.textures.builtinBlock, g_GfxProcess.textures.builtinBlockSize);
  ByteReader counted = table;
  const uint32_t count = counted.U32();
  ByteReader entry = table.At(4 + 8ull * n);
  const uint32_t size = entry.U32(), offset = entry.U32();
  if (counted.Failed() || n >= count || entry.Failed()) return nullptr;
  if (static_cast<uint64_t>(offset) + size > g_GfxProcess.textures.builtinBlockSize) return nullptr;
  PageInfo info;
  return GR_TextureRecord_CreateFromPage(g_GfxProcess.textures.builtinBlock + offset, size, &info, TEXFMT_NONE);
}

// The batch binds device textures, not records, so a record without a
// texture binds as no texture: that bind unbinds the stage and is not
// counted as a swap (the debug overlay's count is the only thing it moves).
void GR_Texture_BindStage(uint32_t stage, pg::Texture* texture) {
  if (!g_GfxProcess.device || stage >= pg::kMaxStages) return;
  g_GfxProcess.device->SetTexture(stage, texture);
  g_GfxProcess.textures.boundOnStage[stage] = texture;
  if (texture && texture != g_GfxProcess.textures.lastBound) {
    ++g_GfxProcess.counters.textureSwaps;
    g_GfxProcess.textures.lastBound = texture;
  }
}

int32_t GR_Texture_CreateWhite() {
  const uint32_t white = 0xFFFFFFFFu;
  return GR_Texture_CreateFromData(1, 1, reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(&white)), 4);
}
