// velmorant-builtin-textures FACE BLOCK BOXES: paints the built-in texture
// block (runner/draw/builtin_images.h) with the bitmap font rendered from the
// TrueType face FACE, and writes the block to BLOCK and the font's glyph
// boxes to BOXES.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/builtin_textures/painters.h"

namespace {

// RGBA pixels (rows top first) as a PNG file; empty when libpng refuses.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer this call only reports the size needed; the second call does the writing, and
  // size then holds the bytes used.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

// Stores v low byte first whatever the host's byte order: 0x0102 becomes 02 01 00 00. The four
// bytes must already exist in out.
void PutU32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FACE BLOCK BOXES\n", argv[0]);
    return 2;
  }
  // PaintBitmapFont doesn't report a missing face, it paints hollow boxes instead, so the check
  // has to happen here, before any output is written.
  if (!std::filesystem::is_regular_file(argv[1])) {
    std::fprintf(stderr, "%s: the font face %s is missing (scripts/install-deps installs it)\n", argv[0], argv[1]);
    return 1;
  }
  // An entry's index is its identity in the block. A slot that nothing fills stays empty and is
  // caught by the check in the packing loop.
  std::vector<std::vector<uint8_t>> entries(kBuiltinTextureCount);
  entries[0] = EncodePng({0xFF, 0xFF, 0xFF, 0xFF}, 1, 1);
  for (int32_t shape = 0; shape < kParticleShapeCount; ++shape) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kParticleShapeSide) * kParticleShapeSide * 4);
    Particle_ShapeImage(shape, pixels.data());
    for (size_t p = 0; p < pixels.size(); p += 4) std::swap(pixels[p], pixels[p + 2]);  // BGRA to RGBA
    entries[kBuiltinFirstShape + shape] = EncodePng(pixels, kParticleShapeSide, kParticleShapeSide);
  }
  const BitmapFont font = PaintBitmapFont(argv[1]);
  // Every pixel starts as opaque white and only alpha is replaced by the coverage, so the glyph
  // edges carry no dark fringe.
  std::vector<uint8_t> fontPixels(font.image.size() * 4, 0xFF);
  for (size_t p = 0; p < font.image.size(); ++p) fontPixels[p * 4 + 3] = font.image[p];
  entries[kBuiltinOverlayFont] = EncodePng(fontPixels, kDefaultFontImageWidth, kDefaultFontImageHeight);

  // The block opens with the entry count, then a size and offset pair for each entry, then the PNG
  // files back to back. Two entries would make a 20-byte header, putting the first image at offset
  // 20.
  std::vector<uint8_t> block(4 + 8 * entries.size());
  PutU32(&block, 0, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].empty()) {
      std::fprintf(stderr, "%s: entry %zu could not be encoded\n", argv[0], i);
      return 1;
    }
    PutU32(&block, 4 + 8 * i, static_cast<uint32_t>(entries[i].size()));
    // The offset counts from the start of the block and must be taken before the insert, while the
    // block's end is still where this image will begin.
    PutU32(&block, 8 + 8 * i, static_cast<uint32_t>(block.size()));
    block.insert(block.end(), entries[i].begin(), entries[i].end());
  }
  if (!WriteFile(argv[2], block) || !WriteFile(argv[3], font.boxes)) {
    std::fprintf(stderr, "%s: cannot write %s or %s\n", argv[0], argv[2], argv[3]);
    return 1;
  }
  return 0;
}
