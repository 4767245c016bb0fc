// RGBA images for the package builder: PNG and SVG input, PNG output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace packer {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // straight (not premultiplied) alpha, rows top to bottom

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
  uint8_t* Pixel(int x, int y) { return rgba.data() + (size_t(y) * width + x) * 4; }
  const uint8_t* Pixel(int x, int y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
  uint8_t Alpha(int x, int y) const { return Pixel(x, y)[3]; }
  void Blit(const Image& src, int x, int y);  // copies src at (x, y); src must fit
};

// Reads a PNG, or rasterises an SVG (at `svgSize` when given, else at its own
// size). On failure returns nullopt and sets `error`.
std::optional<Image> LoadImageFile(const std::string& path, std::optional<std::pair<int, int>> svgSize,
                                   std::string& error);
// Decodes a PNG file held in memory.
std::optional<Image> DecodePng(const std::vector<uint8_t>& png);
// Encodes an image as a PNG file in memory (empty on failure).
std::vector<uint8_t> EncodePng(const Image& image);

}  // namespace packer
