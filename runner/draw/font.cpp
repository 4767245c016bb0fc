#include "runner/draw/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/console.h"
#include "runner/core/id_pool.h"
#include "runner/core/utf8.h"
#include "runner/draw/primitives.h"
#include "runner/draw/sprite.h"
#include "runner/draw/sprite_draw.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/transform3d.h"
#include "runner/files/paths.h"
#include "runner/draw/draw_lifetime.h"

// A face of the shared rasteriser; the rasteriser outlives every face.
struct FreeTypeFace {
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
  }
};

bool Font_StartRasteriser() {
  if (g_DrawProcess.rasteriser) return true;
  const auto start = g_DrawProcess.startRasteriser ? g_DrawProcess.startRasteriser : FT_Init_FreeType;
  FT_Library library = nullptr;
  const FT_Error e = start(&library);
  if (e || !library) {
    if (g_Console.debug) g_Console.debug->Output("Error while initialising FreeType %d\n", static_cast<int>(e));
    return false;
  }
  g_DrawProcess.rasteriser = library;
  return true;
}

namespace {

int32_t Ceil64(FT_Pos v) { return static_cast<int32_t>((v + 63) >> 6); }

void LogFreeType(const char* format, FT_Error e, const std::string* name = nullptr) {
  if (!g_Console.debug) return;
  if (name) g_Console.debug->Output(format, static_cast<unsigned>(e), static_cast<int>(e), name->c_str());
  else g_Console.debug->Output(format, static_cast<unsigned>(e), static_cast<int>(e));
}

constexpr uint32_t kClearCell = 0x00FFFFFFu;  // white, alpha 0

// The largest glyph cell of a TrueType font's cache, in pixels along either
// side: a larger size is drawn at the largest size that fits (its cache
// texture then stays within 4096 x 4096). A glyph whose own box is this much
// larger again is not rendered at all, so a damaged face cannot make
// FreeType draw a bitmap of gigabytes.
constexpr int32_t kMaxGlyphCell = 512;
constexpr int32_t kMaxGlyphBox = 2 * kMaxGlyphCell;

}  // namespace

int32_t Font_CacheTextureSize(int32_t cellWidth, int32_t cellHeight) {
  const int64_t cell = static_cast<int64_t>(cellWidth + 4) * (cellHeight + 4);
  int64_t side = 512;
  while (cell > 0 && side * side / cell < 20 && side < 16384) side *= 2;
  return static_cast<int32_t>(side);
}

CFontKW::CFontKW() { Clear(); }

CFontKW::CFontKW(const uint8_t* boxes, int32_t firstChar, int32_t lastChar, int32_t texture, int32_t imageWidth,
                 int32_t imageHeight) {
  Clear();
  name = "debug";
  size = 10;
  first = firstChar;
  last = lastChar;
  pad = 0.5f;
  textureId = texture;
  ownsTexture = false;  // the image is shared with the debug overlay
  textureWidth = imageWidth;
  textureHeight = imageHeight;
  for (int32_t c = firstChar; c <= lastChar; ++c) {
    const uint8_t* b = boxes + static_cast<size_t>(c - firstChar) * 4;
    FontGlyph g;
    g.ch = static_cast<uint16_t>(c);
    g.x = b[0];
    g.y = b[1];
    g.width = b[2];
    g.height = b[3];
    g.shift = b[2];
    glyphs.push_back(g);
    height = std::max<int32_t>(height, b[3]);
  }
}

CFontKW::CFontKW(const std::string& file, std::vector<uint8_t> bytes, int32_t pointSize, bool isBold, bool isItalic,
                 int32_t firstChar, int32_t lastChar) {
  Clear();
  name = file;
  size = pointSize;
  bold = isBold;
  italic = isItalic;
  first = std::max(firstChar, 0);
  last = std::min(lastChar, 255);
  charset = 0;
  antialias = 3;
  fileData = std::move(bytes);
  LoadTrueType();
}

namespace {

std::vector<uint16_t> DecodeMap(const char* map) {
  std::vector<uint16_t> chars;
  if (map) {
    for (const char* p = map; *p;) chars.push_back(UTF8_DecodeChar(&p));
  }
  return chars;
}

}  // namespace

CFontKW::CFontKW(int32_t spriteIndex, const char* map, bool proportional, int32_t separation)
    : CFontKW(map ? spriteIndex : -1, DecodeMap(map), proportional, separation) {}

CFontKW::CFontKW(int32_t spriteIndex, const std::vector<uint16_t>& frameChars, bool proportional, int32_t separation) {
  Clear();
  const CSprite* s = Sprite_Data(spriteIndex);
  if (!s) return;
  sprite = spriteIndex;
  std::vector<uint16_t> chars = frameChars;
  if (static_cast<int32_t>(chars.size()) > s->frameCount) chars.resize(static_cast<size_t>(std::max(s->frameCount, 0)));
  const bool addSpace = std::find(chars.begin(), chars.end(), uint16_t{32}) == chars.end();
  // The largest advance of the glyphs made, negative ones too; 0 with none.
  int32_t widest = 0;
  bool anyGlyph = false;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == 0) continue;
    int32_t left = 0, right = s->width;
    if (proportional) {
      // The frame's used box: where it is drawn inside the sprite's full
      // image (a page entry's target part, whatever its size on the page), or
      // for a sprite without page entries the limits of its pixels.
      const TPageEntry* e = i < s->entries.size() ? s->entries[i] : nullptr;
      if (e) {
        left = e->targetX;
        right = e->targetX + e->targetWidth;
      } else {
        const IntRect r = s->GetFrameContentRect(static_cast<int32_t>(i));
        left = r.left;
        right = r.right;
      }
    }
    FontGlyph g;
    g.ch = chars[i];
    g.width = static_cast<uint16_t>(i);
    g.height = static_cast<uint16_t>(s->height);
    g.shift = static_cast<int16_t>(right - left + separation);
    g.offset = static_cast<int16_t>(-left);
    widest = anyGlyph ? std::max<int32_t>(widest, g.shift) : g.shift;
    anyGlyph = true;
    glyphs.push_back(g);
  }
  if (addSpace) {
    FontGlyph g;
    g.ch = 32;
    g.height = static_cast<uint16_t>(s->height);
    g.shift = static_cast<int16_t>(widest);
    glyphs.push_back(g);
  }
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const FontGlyph& a, const FontGlyph& b) { return a.ch < b.ch; });
  if (!glyphs.empty()) {
    first = glyphs.front().ch;
    last = first + static_cast<int32_t>(glyphs.size());
  }
  height = s->height;
}

CFontKW::~CFontKW() { Clear(); }

void CFontKW::Clear() {
  FreeTexture();
  delete face;
  face = nullptr;
  fileData.clear();
  glyphs.clear();
  cacheSlots.clear();
  cache = FontGlyphCache{};
  ownImage.clear();
  entry = nullptr;
  name.clear();
  size = 12;
  bold = italic = false;
  charset = 0;
  antialias = 0;
  first = 32;
  last = 128;
  sprite = -1;
  textureWidth = textureHeight = 0;
  height = 0;
  xScale = yScale = 1;
  pad = 0;
  ascender = 0;
}

bool CFontKW::LoadFromChunk(const package::Font& record, std::vector<TPageEntry>& pages) {
  Clear();
  if (record.texturePage >= 0 && static_cast<size_t>(record.texturePage) < pages.size())
    entry = &pages[static_cast<size_t>(record.texturePage)];
  size = record.size;
  bold = record.bold;
  italic = record.italic;
  first = record.first;
  if (record.charset != 0) charset = record.charset;
  // The record's level byte less one; a byte of 0 (read as -1) gives no
  // level, and the font keeps its default.
  if (record.antiAlias >= 0) antialias = record.antiAlias;
  last = static_cast<int32_t>(record.last);
  textureWidth = entry ? entry->width : 0;
  textureHeight = entry ? entry->height : 0;
  xScale = record.xScale;
  yScale = record.yScale;
  glyphs.reserve(record.glyphs.size());
  for (const package::Glyph& pg : record.glyphs) {
    FontGlyph g;
    g.ch = pg.character;
    g.x = static_cast<uint16_t>(pg.x);
    g.y = static_cast<uint16_t>(pg.y);
    g.width = static_cast<uint16_t>(pg.width);
    g.height = static_cast<uint16_t>(pg.height);
    g.shift = pg.advance;
    g.offset = pg.xOffset;
    glyphs.push_back(g);
    height = std::max<int32_t>(height, g.height);
  }
  // A package lists its glyphs by character already; one that does not
  // still finds every glyph by the binary search.
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const FontGlyph& a, const FontGlyph& b) { return a.ch < b.ch; });
  name = record.typeface;
  resourceName = record.name;
  return true;
}

void CFontKW::InitTexture() {
  FreeTexture();
  if (sprite >= 0 || name.empty() || ownImage.empty()) return;
  textureId = GR_Texture_CreateAlphaTexture(textureWidth, textureHeight, ownImage.data(),
                                            static_cast<uint32_t>(ownImage.size()));
}

void CFontKW::FreeTexture() {
  if (textureId >= 0 && ownsTexture) GR_Texture_Free(textureId);
  textureId = -1;
  ownsTexture = true;
}

// ---- TrueType ----

namespace {

// Sets a smaller size when the face's cell at the size asked for would be
// larger than kMaxGlyphCell (a very large size, or a face whose glyphs are
// many times its em square).
FT_Error BoundGlyphSize(FT_Face ft) {
  const int64_t cw = Ceil64(ft->size->metrics.max_advance), ch = Ceil64(ft->size->metrics.height);
  const int64_t larger = std::max(cw, ch);
  if (larger <= kMaxGlyphCell) return 0;
  const double scale = static_cast<double>(kMaxGlyphCell) / static_cast<double>(larger);
  const auto asked = static_cast<double>(ft->size->metrics.y_ppem) * 64;
  const auto bounded = std::max<FT_F26Dot6>(64, static_cast<FT_F26Dot6>(std::floor(asked * scale)));
  if (g_Console.debug)
    g_Console.debug->Output(
        "FreeType :: glyph cells of %lld x %lld pixels are too large: the font is drawn at %ld pixels\n",
        static_cast<long long>(cw), static_cast<long long>(ch), static_cast<long>(bounded >> 6));
  return FT_Set_Char_Size(ft, 0, bounded, 0, 0);
}

}  // namespace

void CFontKW::LoadTrueType() {
  // Without a rasteriser no face opens, as FreeType says of a missing
  // library: the font stays without glyphs.
  if (!Font_StartRasteriser()) {
    LogFreeType("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", FT_Err_Invalid_Library_Handle, &name);
    return;
  }
  auto* f = new FreeTypeFace;
  FT_Error e = FT_New_Memory_Face(g_DrawProcess.rasteriser, fileData.data(), static_cast<FT_Long>(fileData.size()), 0,
                                  &f->face);
  if (e) {
    LogFreeType("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, &name);
    delete f;
    return;
  }
  face = f;
  FT_Face ft = f->face;
  e = FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(size) * 64, 0, 0);
  if (!e) e = BoundGlyphSize(ft);
  if (e) {
    LogFreeType("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e);
    return;
  }
  e = FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
  if (e) {
    LogFreeType("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", e);
    return;
  }
  ascender = static_cast<int32_t>(ft->size->metrics.ascender);
  FontGlyph space;
  space.ch = 32;
  if (FT_Load_Char(ft, 32, FT_LOAD_DEFAULT) == 0) space.shift = static_cast<int16_t>(Ceil64(ft->glyph->advance.x));
  space.x = space.y = 0;
  glyphs.push_back(space);
  FT_UInt index = 0;
  for (FT_ULong c = FT_Get_First_Char(ft, &index); index != 0; c = FT_Get_Next_Char(ft, c, &index)) {
    if (c == 32 || c > 0xFFFF) continue;  // glyph records hold UTF-16 units
    if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT)) continue;
    const FT_Glyph_Metrics& m = ft->glyph->metrics;
    FontGlyph g;
    g.ch = static_cast<uint16_t>(c);
    g.width = static_cast<uint16_t>(std::max(0, Ceil64(m.width)));
    g.height = static_cast<uint16_t>(std::max(0, Ceil64(m.height - m.horiBearingY + ascender)));
    g.shift = static_cast<int16_t>(Ceil64(ft->glyph->advance.x));
    g.offset = static_cast<int16_t>(Ceil64(m.horiBearingX));
    g.x = g.y = kGlyphNotCached;
    glyphs.push_back(g);
  }
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const FontGlyph& a, const FontGlyph& b) { return a.ch < b.ch; });
  height = Ceil64(ft->size->metrics.height);
  if (!SetUpCache()) return;
  cacheSlots.assign(glyphs.size(), nullptr);
  textureId = cache.textureId;
}

bool CFontKW::SetUpCache() {
  FT_Face ft = face->face;
  const int32_t cw = std::clamp(Ceil64(ft->size->metrics.max_advance), 1, kMaxGlyphCell);
  const int32_t ch = std::clamp(Ceil64(ft->size->metrics.height), 1, kMaxGlyphCell);
  const int32_t side = Font_CacheTextureSize(cw, ch);
  cache.cellWidth = cw;
  cache.cellHeight = ch;
  cache.textureId = GR_Texture_Create(side, side, false);
  TextureRecord* r = GR_Texture_GetRecord(cache.textureId);
  if (!r || !r->pixels) {
    GR_Texture_Free(cache.textureId);
    cache.textureId = -1;
    return false;
  }
  // The device may make a smaller texture than asked (its largest side):
  // the slots are laid out on the texture it made.
  const auto width = static_cast<int32_t>(r->Width()), height = static_cast<int32_t>(r->Height());
  cache.textureWidth = width;
  cache.textureHeight = height;
  auto* px = reinterpret_cast<uint32_t*>(r->pixels);
  std::fill(px, px + static_cast<size_t>(width) * height, kClearCell);
  GR_TextureRecord_UploadRect(r, 0, 0, width, height);
  const int32_t columns = (width - 3) / (cw + 2), rows = (height - 4) / (ch + 2);
  const int32_t count = columns > 0 && rows > 0 ? columns * rows : 0;
  if (count <= 0) return true;  // not one cell fits: the glyphs are not drawn
  cache.slots.resize(static_cast<size_t>(count));
  int32_t x = 2, y = 2;
  for (int32_t i = 0; i < count; ++i) {
    FontCacheSlot& s = cache.slots[static_cast<size_t>(i)];
    s.x = x;
    s.y = y;
    s.previous = i > 0 ? &cache.slots[static_cast<size_t>(i - 1)] : nullptr;
    s.next = i + 1 < count ? &cache.slots[static_cast<size_t>(i + 1)] : nullptr;
    x += cw + 2;
    if (x > width - cw) {
      x = 2;
      y += ch + 2;
    }
  }
  cache.first = &cache.slots.front();
  cache.last = &cache.slots.back();
  cache.slotCount = count;
  return true;
}

static_assert(FT_PIXEL_MODE_MONO == 1 && FT_PIXEL_MODE_GRAY == 2 && FT_PIXEL_MODE_GRAY2 == 3 &&
              FT_PIXEL_MODE_GRAY4 == 4 && FT_PIXEL_MODE_LCD == 5 && FT_PIXEL_MODE_LCD_V == 6);

void Font_CopyGlyphBitmap(const GlyphBitmap& bm, uint32_t* px, int64_t tw, int64_t left, int64_t top, int64_t cellTop,
                          int64_t right, int64_t bottom) {
  if (!bm.buffer) return;
  // Row 0 is the top row wherever the rows are stored.
  const uint8_t* topRow = bm.pitch < 0
                              ? bm.buffer - static_cast<ptrdiff_t>(bm.pitch) * (static_cast<ptrdiff_t>(bm.rows) - 1)
                              : bm.buffer;
  for (unsigned row = 0; row < bm.rows; ++row) {
    const int64_t ty = top + row;
    if (ty < cellTop || ty >= bottom) continue;
    const uint8_t* src = topRow + static_cast<ptrdiff_t>(row) * bm.pitch;
    for (unsigned col = 0; col < bm.width; ++col) {
      const int64_t tx = left + col;
      if (tx >= right) break;
      uint32_t a = 0;
      switch (bm.pixelMode) {
        case FT_PIXEL_MODE_MONO: a = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0; break;
        case FT_PIXEL_MODE_GRAY:
        case FT_PIXEL_MODE_LCD:
        case FT_PIXEL_MODE_LCD_V: a = src[col]; break;
        // 2 and 4 bits per pixel, most significant first, scaled so the
        // top value is fully opaque.
        case FT_PIXEL_MODE_GRAY2: a = ((src[col >> 2] >> (6 - 2 * (col & 3))) & 3) * 85; break;
        case FT_PIXEL_MODE_GRAY4: a = ((src[col >> 1] >> (4 - 4 * (col & 1))) & 15) * 17; break;
        default: continue;
      }
      px[ty * tw + tx] = (a << 24) | 0xFFFFFFu;
    }
  }
}

void CFontKW::RenderIntoCache(FontGlyph* g) {
  if (!cache.first) return;
  TextureRecord* r = GR_Texture_GetRecord(cache.textureId);
  if (!r || !r->pixels) return;
  // Take the oldest-filled slot and move it to the end of the list.
  FontCacheSlot* s = cache.first;
  if (s != cache.last) {
    cache.first = s->next;
    cache.first->previous = nullptr;
    s->previous = cache.last;
    s->next = nullptr;
    cache.last->next = s;
    cache.last = s;
  }
  const uint64_t frame = GR_Batch_Info().frame;
  if (s->glyph) {
    s->glyph->x = s->glyph->y = kGlyphNotCached;
    // Quads drawn earlier this frame may still sample the cell.
    if (s->frame == frame) GraphicsFlush();
  }
  s->glyph = g;
  cacheSlots[static_cast<size_t>(g - glyphs.data())] = s;
  g->x = static_cast<uint16_t>(s->x);
  g->y = static_cast<uint16_t>(s->y);
  s->frame = frame;

  // Every write below stays inside the cell and the texture's buffer.
  const int64_t tw = r->Width(), th = r->Height();
  const int64_t cellRight = std::min<int64_t>(s->x + cache.cellWidth, tw);
  const int64_t cellBottom = std::min<int64_t>(s->y + cache.cellHeight, th);
  auto* px = reinterpret_cast<uint32_t*>(r->pixels);
  for (int64_t yy = s->y; yy < cellBottom; ++yy) std::fill(px + yy * tw + s->x, px + yy * tw + cellRight, kClearCell);

  FT_Face ft = face->face;
  const FT_UInt index = FT_Get_Char_Index(ft, g->ch);
  const bool loaded = FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT) == 0;
  const FT_Glyph_Metrics& m = ft->glyph->metrics;
  // A glyph far larger than its cell would be drawn almost wholly outside it.
  const bool fits = loaded && Ceil64(m.width) <= kMaxGlyphBox && Ceil64(m.height) <= kMaxGlyphBox;
  if (fits && FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_Bitmap& b = ft->glyph->bitmap;
    const GlyphBitmap bm{b.buffer, b.pitch, b.rows, b.width, b.pixel_mode};
    const int64_t top = s->y + Ceil64(ascender - ft->glyph->metrics.horiBearingY);
    Font_CopyGlyphBitmap(bm, px, tw, s->x, top, s->y, cellRight, cellBottom);
  }
  GR_TextureRecord_UploadRect(r, s->x, s->y, static_cast<int32_t>(cellRight - s->x),
                              static_cast<int32_t>(cellBottom - s->y));
}

// ---- lookup ----

const FontGlyph* CFontKW::GetGlyph(uint16_t c) {
  auto find = [this](uint16_t ch) -> FontGlyph* {
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), ch,
                               [](const FontGlyph& g, uint16_t v) { return g.ch < v; });
    return it != glyphs.end() && it->ch == ch ? &*it : nullptr;
  };
  FontGlyph* g = find(c);
  if (!g) g = find(kMissingGlyphMark);
  if (!g) return nullptr;
  if (face && g->x == kGlyphNotCached && g->y == kGlyphNotCached && g->ch != 32) RenderIntoCache(g);
  if (face && !cacheSlots.empty()) {
    if (FontCacheSlot* s = cacheSlots[static_cast<size_t>(g - glyphs.data())]; s && s->glyph == g)
      s->frame = GR_Batch_Info().frame;
  }
  return g;
}

int32_t CFontKW::GetShift(uint16_t c) {
  // Measuring needs no pixels: look the record up without rendering it.
  auto it = std::lower_bound(glyphs.begin(), glyphs.end(), c, [](const FontGlyph& g, uint16_t v) { return g.ch < v; });
  if (it == glyphs.end() || it->ch != c) {
    it = std::lower_bound(glyphs.begin(), glyphs.end(), kMissingGlyphMark,
                          [](const FontGlyph& g, uint16_t v) { return g.ch < v; });
    if (it == glyphs.end() || it->ch != kMissingGlyphMark) return 0;
  }
  return it->shift;
}

int32_t CFontKW::GetStringWidth(const uint16_t* text) {
  int32_t w = 0;
  if (text)
    for (; *text; ++text) w += GetShift(*text);
  return w;
}

// ---- drawing ----

int32_t CFontKW::TextureOfGlyphs() const { return entry ? entry->texture : textureId; }

void CFontKW::DrawGlyphQuad(const FontGlyph& g, const float c[4][2], const uint32_t colours[4], float p) {
  TextureSlot* slot = GR_Texture_GetSlot(TextureOfGlyphs());
  if (!slot) return;
  const double iw = slot->inverseWidth, ih = slot->inverseHeight;
  // The quad carries the pad p on every side, so its texture coordinates do
  // too: the glyph is drawn pixel for pixel, not stretched by the pad. The
  // default font's glyphs lie on its own texture at the page's origin.
  const double pageX = entry ? entry->x : 0, pageY = entry ? entry->y : 0;
  const double uL = (pageX + g.x - p) * iw, uR = (pageX + g.x + g.width + p) * iw;
  const double vT = (pageY + g.y - p) * ih, vB = (pageY + g.y + g.height + p) * ih;
  uint32_t cs[4];
  std::copy(colours, colours + 4, cs);
  if (g_GfxGame.cornerIds) {
    static constexpr uint32_t kMarks[4] = {0x000000, 0x000001, 0x010000, 0x010001};  // TL, TR, BR, BL (red, blue)
    for (int i = 0; i < 4; ++i) cs[i] = (cs[i] & ~0x010001u) | kMarks[i];
  }
  GR_Texture_DrawQuad(slot->record, c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1], c[3][0], c[3][1],
                      static_cast<float>(uL), static_cast<float>(vT), static_cast<float>(uR), static_cast<float>(vB),
                      cs[0], cs[1], cs[2], cs[3]);
}

void CFontKW::DrawRun(float x, float y, const uint16_t* text, float xs, float ys, float angle, const uint32_t* colours,
                      uint32_t colour, float alpha, bool gradient) {
  if (!text) return;
  // A run of one colour turned by less than 0.001 degree is drawn unturned;
  // a run of blended colours takes its angle as it is given.
  const bool rotated = gradient ? angle != 0 : std::fabs(angle) >= 0.001f;
  const float rad = static_cast<float>(angle * 0.01745329238474369);
  const float s = rotated ? std::sin(rad) : 0.0f, c = rotated ? std::cos(rad) : 1.0f;
  // A blended glyph is a general quad, whose corners turn only from 0.01
  // radian on; its place along the pen turns all the same.
  const bool turnCorners = gradient ? std::fabs(static_cast<double>(rad)) >= 0.01 : rotated;
  const float w = gradient ? static_cast<float>(GetStringWidth(text)) : 1.0f;
  const uint32_t flat = GR_Colour_ToVertexColour(static_cast<int32_t>(colour), alpha);
  const float p = gradient ? 0.0f : pad;
  float penX = x, penY = y;
  int32_t q = 0;  // pen position along the string, unscaled
  const CSprite* spr = sprite >= 0 ? Sprite_Data(sprite) : nullptr;
  for (; *text; ++text) {
    if (*text == 0) continue;
    const FontGlyph* g = GetGlyph(*text);
    if (!g) continue;
    uint32_t corner[4] = {flat, flat, flat, flat};
    uint32_t engine[4] = {colour, colour, colour, colour};
    if (gradient) {
      const float a0 = w > 0 ? q / w : 0.0f, a1 = w > 0 ? (q + g->shift) / w : 0.0f;
      engine[0] = GR_Colour_MergeEngine(colours[0], colours[1], a0);
      engine[1] = GR_Colour_MergeEngine(colours[0], colours[1], a1);
      engine[2] = GR_Colour_MergeEngine(colours[3], colours[2], a1);
      engine[3] = GR_Colour_MergeEngine(colours[3], colours[2], a0);
      for (int i = 0; i < 4; ++i) corner[i] = GR_Colour_ToVertexColour(static_cast<int32_t>(engine[i]), alpha);
    }
    // The glyph's corners and the pen's next place are each worked out in
    // double precision from the single-precision pen, scales and angle, and
    // rounded to single precision once, where they are stored.
    const double ox = penX + static_cast<double>(c) * xs * g->offset;
    const double oy = penY - static_cast<double>(s) * xs * g->offset;
    if (sprite >= 0) {
      if (spr && g->ch != 32) {  // a space only advances
        if (gradient)
          Sprite_DrawGeneral(spr, g->width, 0, 0, static_cast<float>(spr->width), static_cast<float>(spr->height),
                             static_cast<float>(ox), static_cast<float>(oy), xs, ys, angle, engine[0], engine[1],
                             engine[2], engine[3], alpha);
        else SpriteDraw(spr, g->width, static_cast<float>(ox), static_cast<float>(oy), xs, ys, angle, colour, alpha);
      }
    } else {
      const double gw = static_cast<double>(g->width) * xs, gh = static_cast<double>(g->height) * ys;
      auto f = [](double v) { return static_cast<float>(v); };
      float k[4][2];
      if (!turnCorners) {
        k[0][0] = k[3][0] = f(ox - p);
        k[1][0] = k[2][0] = f(ox + p + gw);
        k[0][1] = k[1][1] = f(oy - p);
        k[2][1] = k[3][1] = f(oy + p + gh);
      } else {
        const double trx = ox + c * gw, try_ = oy - s * gw;
        k[0][0] = f(ox - p);
        k[0][1] = f(oy - p);
        k[1][0] = f(trx - p);
        k[1][1] = f(try_ - p);
        k[2][0] = f(trx + s * gh + p);
        k[2][1] = f(try_ + c * gh + p);
        k[3][0] = f(ox + s * gh + p);
        k[3][1] = f(oy + c * gh + p);
      }
      // A TrueType glyph that found no cell in the cache has nothing to show.
      if (!(face && g->x == kGlyphNotCached)) DrawGlyphQuad(*g, k, corner, p);
    }
    penX = static_cast<float>(penX + static_cast<double>(c) * xs * g->shift);
    penY = static_cast<float>(penY - static_cast<double>(s) * xs * g->shift);
    q += g->shift;
  }
}

void CFontKW::DrawString(float x, float y, const uint16_t* text, uint32_t colour, float alpha) {
  DrawRun(x, y, text, xScale, yScale, 0, nullptr, colour, alpha, false);
}
void CFontKW::DrawStringTransformed(float x, float y, const uint16_t* text, float xs, float ys, float angle,
                                    uint32_t colour, float alpha) {
  DrawRun(x, y, text, xs, ys, angle, nullptr, colour, alpha, false);
}
void CFontKW::DrawStringColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                               uint32_t c4, float alpha) {
  const uint32_t cs[4] = {c1, c2, c3, c4};
  DrawRun(x, y, text, xScale, yScale, 0, cs, 0, alpha, true);
}
void CFontKW::DrawStringTransformedColour(float x, float y, const uint16_t* text, float xs, float ys, float angle,
                                          uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  const uint32_t cs[4] = {c1, c2, c3, c4};
  DrawRun(x, y, text, xs, ys, angle, cs, 0, alpha, true);
}

// ---- the font list ----

namespace {
// Through the file layer: a name in the save area or the game folder stays
// inside it; a substitute face is a file of the system's.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) { return LoadSave_ReadWholeFile(path, *bytes); }

}  // namespace

bool Font_ReadFile(const std::string& name, std::vector<uint8_t>* bytes) {
  const files::Folders& f = files::GetFolders();
  for (const std::string* folder : {&f.save, &f.game}) {
    if (folder->empty()) continue;
    const std::string path = files::MakeFullPath(name, *folder);
    if (!path.empty() && files::PathIsInside(path, *folder) && ReadWhole(path, bytes)) return true;
  }
  const std::string sub = Font_SubstituteFile(name);
  if (!sub.empty() && ReadWhole(sub, bytes)) return true;
  if (g_Console.debug) g_Console.debug->Output("FreeType :: unable to find font file %s\n", name.c_str());
  return false;
}

std::string Font_SubstituteFile(const std::string& name) {
  std::string base = name.substr(name.find_last_of("/\\") + 1);
  for (char& ch : base) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  static const struct {
    const char* file;
    const char* sub;
  } kFaces[] = {
      {"arial.ttf", "LiberationSans-Regular.ttf"},  {"arialbd.ttf", "LiberationSans-Bold.ttf"},
      {"ariali.ttf", "LiberationSans-Italic.ttf"},  {"arialbi.ttf", "LiberationSans-BoldItalic.ttf"},
      {"cour.ttf", "LiberationMono-Regular.ttf"},   {"courbd.ttf", "LiberationMono-Bold.ttf"},
      {"couri.ttf", "LiberationMono-Italic.ttf"},   {"courbi.ttf", "LiberationMono-BoldItalic.ttf"},
      {"times.ttf", "LiberationSerif-Regular.ttf"}, {"timesbd.ttf", "LiberationSerif-Bold.ttf"},
      {"timesi.ttf", "LiberationSerif-Italic.ttf"}, {"timesbi.ttf", "LiberationSerif-BoldItalic.ttf"},
  };
  for (const auto& f : kFaces)
    if (base == f.file) return std::string("/usr/share/fonts/truetype/liberation2/") + f.sub;
  return {};
}

void Font_LoadAll(const package::Game& game) {
  g_DrawGame.fonts.Reset();
  g_DrawGame.fonts.Extend(static_cast<int32_t>(game.fonts.size()));
  std::vector<TPageEntry>& pages = Draw_PageEntries();
  for (size_t i = 0; i < game.fonts.size(); ++i) {
    if (!game.fonts[i]) continue;
    auto font = std::make_unique<CFontKW>();
    font->LoadFromChunk(*game.fonts[i], pages);
    g_DrawGame.fonts.Put(static_cast<int32_t>(i), font.release());
  }
}
uint64_t CFontKW::NextSerial() {
  static uint64_t last = 0;
  return ++last;
}

void Font_FreeAll() { g_DrawGame.fonts.Reset(); }
bool Font_Exists(int32_t index) { return Font_Data(index) != nullptr; }
CFontKW* Font_Data(int32_t index) { return g_DrawGame.fonts.Get(index); }
int32_t Font_Count() { return g_DrawGame.fonts.Count(); }
void Font_Set(int32_t index, CFontKW* font) {
  if (index < 0) {
    delete font;
    return;
  }
  // A replaced font keeps the name it is found by.
  if (const CFontKW* old = g_DrawGame.fonts.Get(index); old && font) font->resourceName = old->resourceName;
  g_DrawGame.fonts.Put(index, font);
}
int32_t Font_Append(CFontKW* font) {
  const int32_t index = g_DrawGame.fonts.Count();
  font->resourceName = "__newfont" + std::to_string(index);
  g_DrawGame.fonts.Put(index, font);
  return index;
}
void Font_InitTextures() {
  for (int32_t i = 0; i < g_DrawGame.fonts.Count(); ++i) {
    CFontKW* f = g_DrawGame.fonts.Get(i);
    if (f && !f->Entry() && f->TextureId() < 0) f->InitTexture();
  }
}
