// The bitmap font of the built-in block: the characters 32 to 126 rendered
// from a free monospace face at 10 pixels, in cells of 16 x 18 pixels, 16 to
// a row; the characters the face lacks (127 to 136, and every character
// without the face) get a hollow box so that text stays visible.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "tools/builtin_textures/painters.h"

namespace {
constexpr int32_t kCellWidth = 16, kCellHeight = 18, kColumns = 16;
}

BitmapFont PaintBitmapFont(const char* facePath) {
  BitmapFont font;
  font.image.assign(static_cast<size_t>(kDefaultFontImageWidth) * kDefaultFontImageHeight, 0);
  font.boxes.assign(static_cast<size_t>(kDefaultGlyphCount) * 4, 0);
  std::vector<uint8_t>& image = font.image;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // The steps stop at the first failure; haveFace is then false, the fixed metrics below apply and
  // every character except the space gets a box.
  const bool haveFace = FT_Init_FreeType(&lib) == 0 && FT_New_Face(lib, facePath, 0, &face) == 0 &&
                        FT_Set_Pixel_Sizes(face, 0, 10) == 0;
  // FreeType gives these metrics in 64ths of a pixel; adding 63 before the shift rounds up, so 641
  // becomes 11.
  const int32_t ascent = haveFace ? static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6) : 10;
  const int32_t lineHeight = haveFace ? static_cast<int32_t>((face->size->metrics.height + 63) >> 6) : 13;
  for (int32_t i = 0; i < kDefaultGlyphCount; ++i) {
    const int32_t c = kDefaultFontFirst + i;
    // Index 20 lands in column 4, row 1, so its cell starts at (64, 18).
    const int32_t cx = (i % kColumns) * kCellWidth, cy = (i / kColumns) * kCellHeight;
    int32_t advance = 6;
    bool drawn = false;
    if (haveFace && c < 127 && FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) == 0) {
      FT_GlyphSlot g = face->glyph;
      advance = std::clamp(static_cast<int32_t>((g->advance.x + 63) >> 6), 1, kCellWidth);
      for (unsigned row = 0; row < g->bitmap.rows; ++row)
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const int32_t x = cx + g->bitmap_left + static_cast<int32_t>(col);
          // The baseline lies ascent rows below the cell top, and bitmap_top counts rows upwards
          // from it to the glyph's first row.
          const int32_t y = cy + ascent - g->bitmap_top + static_cast<int32_t>(row);
          // Pixels outside the cell are dropped, or they would show up in a neighbouring
          // character.
          if (x < cx || x >= cx + kCellWidth || y < cy || y >= cy + kCellHeight) continue;
          if (g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
          image[static_cast<size_t>(y) * kDefaultFontImageWidth + x] =
              g->bitmap.buffer[static_cast<ptrdiff_t>(row) * g->bitmap.pitch + col];
        }
      drawn = true;
    }
    // The space stays blank but still gets a glyph box. With the fallback metrics the outline
    // covers columns 1 to 4 and rows 2 to 10 of the cell.
    if (!drawn && c != 32) {
      for (int32_t y = 2; y < lineHeight - 2; ++y)
        for (int32_t x = 1; x < advance - 1; ++x)
          if (y == 2 || y == lineHeight - 3 || x == 1 || x == advance - 2)
            image[static_cast<size_t>(cy + y) * kDefaultFontImageWidth + cx + x] = 255;
    }
    // Each value fits a byte: cells start at 240 across at most, and the seventh and last row
    // starts at 108.
    font.boxes[i * 4 + 0] = static_cast<uint8_t>(cx);
    font.boxes[i * 4 + 1] = static_cast<uint8_t>(cy);
    font.boxes[i * 4 + 2] = static_cast<uint8_t>(advance);
    font.boxes[i * 4 + 3] = static_cast<uint8_t>(std::min(lineHeight, kCellHeight));
  }
  // The face belongs to the library, so it must be released first; either pointer is still null if
  // its setup step failed.
  if (face) FT_Done_Face(face);
  if (lib) FT_Done_FreeType(lib);
  return font;
}
