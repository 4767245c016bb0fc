// The painters of the built-in texture block (runner/draw/builtin_images.h).
#pragma once

#include <cstdint>
#include <vector>

#include "runner/draw/builtin_images.h"

// A shape's image: 64 x 64 pixels, 4 bytes each (blue, green, red, alpha),
// rows top first. Every shape is grey (equal channels) with its coverage in
// alpha, centred on (31.5, 31.5); see particle_shapes.cpp for each one's
// form. False for a shape outside 0-13.
bool Particle_ShapeImage(int32_t shape, uint8_t* pixels);

// The bitmap font: its 256 x 128 coverage image (one byte a pixel, rows top
// first) and its glyph boxes (x, y, width, height for each character 32 to
// 136).
struct BitmapFont {
  std::vector<uint8_t> image, boxes;
};
BitmapFont PaintBitmapFont(const char* facePath);
