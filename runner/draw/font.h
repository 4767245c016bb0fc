// Fonts: package fonts (glyphs on a texture page), the built-in default
// font, TrueType faces rendered on demand into a glyph cache texture, and
// sprite fonts whose glyphs are sprite frames. Each font draws runs of
// UTF-16 glyphs; text layout calls it once per line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/draw/resource_kind.h"
#include "runner/gfx/tpage.h"
#include "runner/package/package.h"

// 16 bytes, the layout of the package's glyph records.
struct FontGlyph {
  uint16_t ch = 0;
  uint16_t x = 0, y = 0;  // 65535: not in the glyph cache
  uint16_t width = 0;     // sprite fonts: the frame index
  uint16_t height = 0;
  int16_t shift = 0;   // advance to the next character
  int16_t offset = 0;  // glyph box relative to the pen
  uint16_t kerning = 0;
};
static_assert(sizeof(FontGlyph) == 16);

inline constexpr uint16_t kGlyphNotCached = 65535;
inline constexpr uint16_t kMissingGlyphMark = 9647;

struct FontCacheSlot {
  FontCacheSlot* next = nullptr;
  FontCacheSlot* previous = nullptr;
  FontGlyph* glyph = nullptr;
  int32_t x = 0, y = 0;
  uint64_t frame = ~0ull;  // the batch frame in which it was last used
};

struct FontGlyphCache {
  FontCacheSlot* first = nullptr;
  FontCacheSlot* last = nullptr;
  int32_t textureId = -1;
  int32_t slotCount = 0;
  int32_t cellWidth = 0, cellHeight = 0;
  int32_t textureWidth = 0, textureHeight = 0;
  int32_t gapX = 2, gapY = 2;
  std::vector<FontCacheSlot> slots;
};

// The side of a TrueType glyph cache texture for a cell of cw x ch pixels:
// from 512, doubled while it holds fewer than 20 cells with a 4-pixel margin.
int32_t Font_CacheTextureSize(int32_t cellWidth, int32_t cellHeight);

// A rendered glyph bitmap as the rasteriser hands it over: `rows` rows of
// `width` pixels, `pitch` bytes from one row to the one below it. A negative
// pitch means the rows are stored bottom row first, `buffer` then pointing at
// the bottom row. pixelMode is the rasteriser's number: 1 one bit per pixel,
// 2 a byte, 3 two bits, 4 four bits, 5 and 6 the two LCD layouts (a byte).
struct GlyphBitmap {
  const uint8_t* buffer = nullptr;
  int32_t pitch = 0;
  uint32_t rows = 0, width = 0;
  uint8_t pixelMode = 0;
};
// Writes the glyph's pixels into a 32-bit image `stride` pixels wide as white
// with the bitmap's alpha, its top row at `top` and left column at `left`,
// clipped to the cell's rows [cellTop, bottom) and columns [left, right).
void Font_CopyGlyphBitmap(const GlyphBitmap& bm, uint32_t* pixels, int64_t stride, int64_t left, int64_t top,
                          int64_t cellTop, int64_t right, int64_t bottom);

struct FreeTypeFace;    // a TrueType font's face, kept private to font.cpp
struct FT_LibraryRec_;  // the rasteriser's library (FreeType's FT_Library)

// The font rasteriser every TrueType font opens its face with. It is started
// when the resource lists are reset before a package's chunks are read, and
// on first need by a font made before that; it then runs for the process.
// False, with "Error while initialising FreeType %d" (the library's error) on
// the debug console, when it cannot be started.
bool Font_StartRasteriser();

class CFontKW {
 public:
  CFontKW();
  // The default font: boxes holds 4 bytes (x, y, width, height) per
  // character from first to last, on the texture `textureId`.
  CFontKW(const uint8_t* boxes, int32_t first, int32_t last, int32_t textureId, int32_t imageWidth,
          int32_t imageHeight);
  // A TrueType face from file bytes; `name` names it in messages.
  CFontKW(const std::string& name, std::vector<uint8_t> fileData, int32_t size, bool bold, bool italic, int32_t first,
          int32_t last);
  // A sprite font: map is UTF-8, one character per frame.
  CFontKW(int32_t sprite, const char* map, bool proportional, int32_t separation);
  // The same from the characters of the sprite's frames in frame order; a
  // character 0 leaves its frame out of the font.
  CFontKW(int32_t sprite, const std::vector<uint16_t>& frameChars, bool proportional, int32_t separation);
  virtual ~CFontKW();
  CFontKW(const CFontKW&) = delete;
  CFontKW& operator=(const CFontKW&) = delete;

  void Clear();
  bool LoadFromChunk(const package::Font& record, std::vector<TPageEntry>& pages);
  void InitTexture();
  void FreeTexture();

  // The glyph of c, else of the missing-glyph mark, else null. TrueType
  // glyphs are rendered into the cache first.
  const FontGlyph* GetGlyph(uint16_t c);
  int32_t GetShift(uint16_t c);
  int32_t GetStringWidth(const uint16_t* text);
  int32_t GetHeight() const { return height; }

  void DrawString(float x, float y, const uint16_t* text, uint32_t colour, float alpha);
  void DrawStringTransformed(float x, float y, const uint16_t* text, float xs, float ys, float angle, uint32_t colour,
                             float alpha);
  void DrawStringColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
  void DrawStringTransformedColour(float x, float y, const uint16_t* text, float xs, float ys, float angle, uint32_t c1,
                                   uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

  // The page entry when there is one, else the own texture id.
  TPageEntry* Entry() const { return entry; }
  int32_t TextureId() const { return textureId; }
  const std::vector<FontGlyph>& Glyphs() const { return glyphs; }
  const FontGlyphCache& Cache() const { return cache; }
  bool IsTrueType() const { return face != nullptr; }

  std::string name;          // the typeface
  std::string resourceName;  // the name scripts find the font by
  int32_t size = 12;
  bool bold = false, italic = false;
  int32_t charset = 0;
  int32_t antialias = 0;
  int32_t first = 32, last = 128;
  int32_t sprite = -1;
  int32_t textureWidth = 0, textureHeight = 0;
  int32_t height = 0;
  std::vector<uint8_t> ownImage;  // alpha image of a font owning its texture
  float xScale = 1, yScale = 1;
  float pad = 0;
  // Unique over the run: a font made later at the same address is told apart.
  const uint64_t serial = NextSerial();

 private:
  static uint64_t NextSerial();
  struct Corners;
  void LoadTrueType();
  bool SetUpCache();
  void RenderIntoCache(FontGlyph* g);
  // One glyph's quad; p is the pad the run puts around it (none for the
  // runs of blended colours, which draw the glyph's own rectangle).
  void DrawGlyphQuad(const FontGlyph& g, const float corners[4][2], const uint32_t colours[4], float p);
  void DrawRun(float x, float y, const uint16_t* text, float xs, float ys, float angle, const uint32_t* colours,
               uint32_t colour, float alpha, bool gradient);
  int32_t TextureOfGlyphs() const;

  int32_t textureId = -1;
  bool ownsTexture = true;
  TPageEntry* entry = nullptr;
  std::vector<FontGlyph> glyphs;  // sorted by character
  std::vector<uint8_t> fileData;
  FontGlyphCache cache;
  FreeTypeFace* face = nullptr;
  std::vector<FontCacheSlot*> cacheSlots;  // one per glyph
  int32_t ascender = 0;                    // 26.6
};

// ---- the font list ----
void Font_LoadAll(const package::Game& game);
void Font_FreeAll();
bool Font_Exists(int32_t index);
CFontKW* Font_Data(int32_t index);
int32_t Font_Count();
// Puts a font at an index (null clears it); takes ownership.
void Font_Set(int32_t index, CFontKW* font);
// Appends a font, returning its index.
int32_t Font_Append(CFontKW* font);
// Makes the own textures of fonts that need one (after the device exists).
void Font_InitTextures();

// Fonts as the built-ins' handles take them.
template <const char* Missing>
using FontKind = ResourceKind<CFontKW, Font_Data, Missing>;

// Reads a TrueType file by the name a script gave: the save area first,
// then the game's folder; names of common system faces fall back to their
// metric-compatible free faces. False when nothing could be read.
bool Font_ReadFile(const std::string& name, std::vector<uint8_t>* bytes);
// A path of a free face standing in for a common system face file name
// ("arial.ttf" and the like), or empty.
std::string Font_SubstituteFile(const std::string& name);
