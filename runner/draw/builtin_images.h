// The built-in texture block: images compiled into the program, which the
// texture table lends out as records (GR_BuiltinTexture_Load). The block is
// made when the program is built (tools/builtin_textures paints it) and
// linked into the drawing library:
//
//   u32 count, then per entry u32 byte size and u32 offset from the block's
//   start; each entry's data is a PNG file.
//
//   entry 0        a 1 x 1 white image (drawn by nothing)
//   entries 1-14   the particle shapes 0-13, 64 x 64, grey with the shape's
//                  coverage in alpha (the particle's colour tints them)
//   entry 15       the bitmap font of the debug overlay and of the default
//                  text font, 256 x 128, white with the glyphs' coverage in
//                  alpha
//
// Beside the block the program carries the font's glyph boxes: four bytes
// (x, y, width, height on the image) for each character 32 to 136.
//
// The tool that paints the block reads this header for its constants.
#pragma once

#include <cstdint>

inline constexpr uint32_t kBuiltinTextureCount = 16;
inline constexpr uint32_t kBuiltinFirstShape = 1;  // entry of particle shape 0
inline constexpr uint32_t kBuiltinOverlayFont = 15;

inline constexpr int32_t kParticleShapeCount = 14;  // pixel ... snow
inline constexpr int32_t kParticleShapeSide = 64;   // every shape image is 64 x 64

inline constexpr int32_t kDefaultFontFirst = 32, kDefaultFontLast = 136;
inline constexpr int32_t kDefaultGlyphCount = kDefaultFontLast - kDefaultFontFirst + 1;
inline constexpr int32_t kDefaultFontImageWidth = 256, kDefaultFontImageHeight = 128;

// Hands the block to the texture table (GR_BuiltinTextures_Register): the
// first step of the runner's start-up.
void Draw_RegisterBuiltinTextures();
// The glyph boxes of the block's font: kDefaultGlyphCount x 4 bytes.
const uint8_t* Draw_BuiltinFontBoxes();
