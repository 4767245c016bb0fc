// Texture records (the device half of every texture, made at once or on
// first use) and the texture table that maps texture ids to them.
//
// A texture id is an index into the process-wide table, -1 for none; the
// lowest free id is handed out first. Ids that scripts pass are checked on
// every use: a negative, too large or free id gives the neutral result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gfx {
class Texture;
}

class CBitmap32;
struct DecodedImage;

// Engine texture format codes.
enum TextureFormat : uint32_t {
  TEXFMT_NONE = 0,
  TEXFMT_DXT1 = 1,
  TEXFMT_DXT5 = 5,
  TEXFMT_A8R8G8B8 = 6,
  TEXFMT_D32 = 7,
  TEXFMT_D24S8 = 8,
  TEXFMT_R16F = 9,
  TEXFMT_R32F = 10,
  TEXFMT_A4R4G4B4 = 11,
};

// TRF_FIRST_USE: a texture page whose device texture is made when it is first
// drawn or read, by decoding its `pageData`.
// TRF_WRITTEN: something drew or wrote into the device texture, which then
// holds pixels its page data does not (its clear cells no longer hold).
enum TextureRecordFlags : uint32_t {
  TRF_NEEDS_RESOLVE = 1,
  TRF_FIRST_USE = 2,
  TRF_WRITTEN = 4,
  TRF_POOL_DEFAULT = 8,
  TRF_POOL_MANAGED = 0x10
};

// The cells of a page through which nothing of it shows: square cells of
// kClearCellSide texels, row by row, one flag each, set where every texel of
// the cell and every texel next to it has alpha 0, so that whatever a draw
// samples inside the cell (bilinear filtering reaches one texel further)
// comes out fully transparent. Cells on the page's edge are never clear: a
// repeating sampler reads the far edge from there.
inline constexpr uint32_t kClearCellSide = 16;
struct ClearCells {
  uint32_t columns = 0, rows = 0;
  std::vector<uint8_t> clear;
  bool Clear(uint32_t column, uint32_t row) const {
    return column < columns && row < rows && clear[static_cast<size_t>(row) * columns + column];
  }
};

// The long runs of fully opaque texels (alpha 255) of a page, row by row:
// runs[rowStart[y] .. rowStart[y + 1]) are row y's, each from `first` up to
// `end` (not included). Runs shorter than kMinOpaqueRun are left out: only
// large quads are worth drawing unblended.
inline constexpr uint32_t kMinOpaqueRun = 64;
struct OpaqueRuns {
  struct Run {
    uint16_t first, end;
  };
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> rowStart;  // height + 1 entries
  std::vector<Run> runs;
  // Whether every texel of columns [x0, x1) and rows [y0, y1) is opaque;
  // false for a rectangle that is empty or leaves the page.
  bool Opaque(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
    if (x0 >= x1 || y0 >= y1 || x1 > width || y1 > height) return false;
    for (uint32_t y = y0; y < y1; ++y) {
      bool inside = false;
      for (uint32_t i = rowStart[y]; i < rowStart[y + 1] && !inside; ++i)
        inside = runs[i].first <= x0 && x1 <= runs[i].end;
      if (!inside) return false;
    }
    return true;
  }
};

// A render target's own surface and depth buffer belong to its device
// texture here (the device draws into the texture itself), so the record
// keeps the one texture object.
struct TextureRecord {
  uint32_t format = 0;
  uint32_t size = 0;  // bits 0-12 width - 1, 13-25 height - 1, 26-31 mip levels - 1
  uint32_t flags = 0;
  platform::gfx::Texture* texture = nullptr;
  uint8_t* owned = nullptr;     // memory-manager block holding the pixel buffer
  uint8_t* pixels = nullptr;    // 16-byte aligned inside `owned`
  uint8_t* pageData = nullptr;  // texture-page data in the loaded package (not owned)
  uint32_t pageDataSize = 0;
  // A page's clear cells, found when it is decoded (owned; null when it has
  // none or they are not known). They hold while TRF_WRITTEN is not set.
  ClearCells* clearCells = nullptr;
  // A page's long opaque runs, found with its clear cells (owned; null when
  // it has none or they are not known). They hold while TRF_WRITTEN is not set.
  OpaqueRuns* opaqueRuns = nullptr;
  TextureRecord* next = nullptr;

  uint32_t Width() const { return (size & 0x1FFF) + 1; }
  uint32_t Height() const { return ((size >> 13) & 0x1FFF) + 1; }
  uint32_t Mips() const { return (size >> 26) + 1; }
};

struct PageInfo {
  int32_t width = 0;
  int32_t height = 0;
};


// The Direct3D-numbered format of an engine format code.
uint32_t GR_TextureFormat_ToDevice(uint32_t format);
uint32_t GR_Texture_GetMaxSize();
// The texture size for a requested size: the next power of two, capped at max.
uint32_t GR_Texture_SizeRule(uint32_t requested, uint32_t max);

void GR_TextureRecord_Init(TextureRecord* r, uint32_t width, uint32_t height, uint32_t mips);
// The same around an existing device texture, which the record then owns.
void GR_TextureRecord_InitFromTexture(TextureRecord* r, platform::gfx::Texture* texture, uint32_t width,
                                      uint32_t height, uint32_t mips, uint32_t format);
TextureRecord* GR_TextureRecord_Create(uint32_t width, uint32_t height, uint32_t mips, bool renderTarget,
                                       uint32_t format);
// Tightly packed 32-bit pixels (bytes blue, green, red, alpha). `info`
// receives the texture size.
TextureRecord* GR_TextureRecord_CreateFromPixels(const void* pixels, int32_t width, int32_t height, PageInfo* info);
// Texture-page data: a "RAW " block (converted in place) or an encoded image.
// Null for data that cannot make a record.
TextureRecord* GR_TextureRecord_CreateFromPage(uint8_t* data, uint32_t size, PageInfo* info, uint32_t format);
void SetupD3DTexture(TextureRecord* r);
// Whether the record's device texture is made on its first use (every record
// when textures are made on demand, else the pages made on first use).
bool GR_TextureRecord_MadeOnFirstUse(const TextureRecord* r);
void GR_TextureRecord_EnsureCreated(TextureRecord* r);
void GR_TextureRecord_Prefetch(TextureRecord* r);
void GR_TextureRecord_SetStage(uint32_t stage, TextureRecord* r);
void GR_TextureRecord_Resolve(TextureRecord* r);
// The device texture a batch should draw with (made and resolved as needed).
platform::gfx::Texture* GR_TextureRecord_ForBatch(TextureRecord* r);
bool GR_TextureRecord_UpdatePixels(TextureRecord* r, uint32_t level, int32_t width, int32_t height, const void* pixels);
bool GR_TextureRecord_UploadRect(TextureRecord* r, int32_t x, int32_t y, int32_t width, int32_t height);
void GR_TextureRecord_ReleaseDevice(TextureRecord* r);
void GR_TextureRecord_Free(TextureRecord* r);
void GR_TextureRecord_PreLoad(TextureRecord* r);
uint32_t GR_TextureRecord_SetPriority(TextureRecord* r, uint32_t priority);
void GR_TextureRecord_SetPool(TextureRecord* r, uint32_t pool);
void GR_TextureRecord_ReadPngSize(TextureRecord* r);
// Head of the list of every live record (newest first).
TextureRecord* GR_TextureRecord_First();

// ---- the texture table ----
struct TextureSlot {
  TextureRecord* record = nullptr;
  uint16_t width = 0, height = 0;
  float inverseWidth = 0, inverseHeight = 0;
  uint8_t inUse = 0;
};

int32_t GR_Texture_AllocSlot();
int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget);
int32_t GR_Texture_AddRecord(TextureRecord* r, int32_t width, int32_t height);
int32_t GR_Texture_CreateFromData(int32_t width, int32_t height, uint8_t* data, uint32_t size);
int32_t GR_Texture_CreateFromPage(uint8_t* data, uint32_t size, uint32_t, uint32_t);
// The same for a page whose image was decoded already (as GR_Texture_CreateFromPage
// does for an encoded page made at once); takes the pixels over.
int32_t GR_Texture_CreateFromDecodedPage(const DecodedImage& image);
// A PNG texture page whose device texture is made on its first use, by
// decoding the page's data, which must outlive the texture; only its header
// is read here, for its size. -1 for data that is not a PNG with a readable
// size.
int32_t GR_Texture_CreatePageOnFirstUse(uint8_t* pageData, uint32_t pageDataSize);
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
// A white texture whose alpha is `coverage` (width x height bytes, rows top first).
int32_t GR_Texture_CreateAlphaTexture(int32_t width, int32_t height, const uint8_t* coverage, uint32_t coverageSize);
bool GR_Texture_Exists(int32_t id);
TextureRecord* GR_Texture_GetRecord(int32_t id);
// The slot of an id in use, or null.
TextureSlot* GR_Texture_GetSlot(int32_t id);
float GR_Texture_GetWidth(int32_t id);
float GR_Texture_GetHeight(int32_t id);
void GR_Texture_Preload(int32_t id);
void GR_Texture_SetPriority(int32_t id, uint32_t priority);
void GR_Texture_Free(int32_t id);
void GR_Texture_FlushAll();
void GR_Texture_FreeAll();
void GR_Texture_FreeAllAtExit();
void GR_Texture_ResetTable();
int32_t GR_Texture_Count();

// The built-in texture block: u32 count, then per entry u32 size and u32
// offset from the block's start. `blockSize` bounds every entry.
void GR_BuiltinTextures_Register(uint8_t* block, uint32_t blockSize);
TextureRecord* GR_BuiltinTexture_Load(uint32_t n);

// A 1 x 1 opaque white texture; its id, or -1.
int32_t GR_Texture_CreateWhite();
// Binds a device texture to a stage and counts texture swaps.
void GR_Texture_BindStage(uint32_t stage, platform::gfx::Texture* texture);
