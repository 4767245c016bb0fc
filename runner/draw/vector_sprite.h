// Vector sprites: frames drawn from pre-triangulated shapes. Gradient and
// bitmap fills become textures when the data is loaded; a frame is drawn by
// transforming each subshape's points and sending triangle lists to the
// vertex batch, with clipping masks counted in the stencil buffer and
// optional anti-aliasing fringes along shape edges.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/draw/sprite.h"
#include "runner/package/vector_block.h"

// The colour of a gradient at a ratio (0..255, clamped), ARGB.
uint32_t VectorGradient_Sample(const std::vector<package::VectorStop>& stops, int32_t ratio);
// The texels a gradient bakes into: 256 x 1 for linear, 64 x 64 for radial,
// rows top first, ARGB. Empty for other kinds.
std::vector<uint32_t> VectorGradient_Texels(const package::VectorFill& gradient, int32_t* width, int32_t* height);
// Bakes the gradient into a texture and keeps its id in the fill.
void VectorGradient_CreateTexture(package::VectorFill& gradient);
// The pixels of a bitmap item by its image kind (ARGB, rows top first) and
// their size; empty when the data does not decode or does not cover the
// stored size. Palette indices past the palette give transparent pixels.
std::vector<uint32_t> VectorBitmap_Decode(const package::VectorItem& item, const std::vector<uint8_t>& jpegTables,
                                          int32_t* width, int32_t* height);
// Decodes a bitmap item by its image kind and keeps its texture (id -1 when
// it does not decode) and decoded size in the item.
void VectorBitmap_Load(package::VectorItem& item, const std::vector<uint8_t>& jpegTables);
// Frees every texture the block holds.
void VectorData_FreeTextures(package::VectorBlock& block);

// The timeline bounds (and a frame's bounds) in pixels, truncated.
IntRect VectorSprite_TimelineBox(const package::VectorBlock& block);
IntRect VectorSprite_FrameBox(const package::VectorBlock& block, int32_t frame);

// (value / period - floor(value / period)) x period in single precision; the
// value itself when the period is not above 0.
float Sprite_WrapCoordinate(float value, float period);
