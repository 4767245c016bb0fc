// Small image files made with the image libraries themselves, for the
// decoder tests and the fuzz corpus.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// clang-format off
#include <png.h>
#include <jpeglib.h>
#include <gif_lib.h>
#include <zlib.h>
// clang-format on

namespace fixtures {

struct PngRecipe {
  int width = 1, height = 1;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<uint8_t> rows;            // packed rows as libpng takes them
  std::vector<png_color> palette;       // palette images
  std::vector<uint8_t> alphaOfPalette;  // tRNS entries (none: no chunk)
  bool interlaced = false;
  int filters = 0;       // the row filters libpng may choose from (PNG_FILTER_*); 0: its default
  size_t idatBytes = 0;  // the most image data in one IDAT chunk; 0: libpng's default
};

inline void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

inline std::vector<uint8_t> MakePng(const PngRecipe& s) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  if (s.filters) png_set_filter(png, PNG_FILTER_TYPE_BASE, s.filters);
  if (s.idatBytes) png_set_compression_buffer_size(png, s.idatBytes);
  png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.alphaOfPalette.empty())
    png_set_tRNS(png, info, s.alphaOfPalette.data(), static_cast<int>(s.alphaOfPalette.size()), nullptr);
  png_write_info(png, info);
  const size_t rowBytes = s.rows.size() / s.height;
  std::vector<png_bytep> rows(s.height);
  for (int y = 0; y < s.height; ++y) rows[y] = const_cast<uint8_t*>(s.rows.data()) + y * rowBytes;
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Appends a chunk of `type` declaring `declared` bytes of data, `body`, and
// the checksum of type and body.
inline void PutChunk(std::vector<uint8_t>& out, const char* type, uint32_t declared, const std::vector<uint8_t>& body) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(declared >> s));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  const uint32_t crc = static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
}

struct PngChunk {
  std::string type;
  std::vector<uint8_t> body;
};

// The chunks of a well-formed PNG file, after its signature.
inline std::vector<PngChunk> SplitPng(const std::vector<uint8_t>& file) {
  std::vector<PngChunk> chunks;
  for (size_t pos = 8; pos + 12 <= file.size();) {
    const size_t length = (size_t{file[pos]} << 24) | (size_t{file[pos + 1]} << 16) | (size_t{file[pos + 2]} << 8) |
                          file[pos + 3];
    if (length > file.size() - pos - 12) break;
    const auto body = file.begin() + static_cast<std::ptrdiff_t>(pos + 8);
    chunks.push_back({std::string(file.begin() + static_cast<std::ptrdiff_t>(pos + 4), body),
                      std::vector<uint8_t>(body, body + static_cast<std::ptrdiff_t>(length))});
    pos += 12 + length;
  }
  return chunks;
}

// A PNG file of these chunks, each with its length and checksum.
inline std::vector<uint8_t> JoinPng(const std::vector<PngChunk>& chunks) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const PngChunk& c : chunks) PutChunk(out, c.type.c_str(), static_cast<uint32_t>(c.body.size()), c.body);
  return out;
}

// A width x height JPEG of one grey value (quality 100) or of RGB triples.
inline std::vector<uint8_t> MakeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  // Four samples are stored as CMYK, counts other than 1, 3 and 4 as
  // components of no known colour space.
  c.in_color_space = components == 1   ? JCS_GRAYSCALE
                     : components == 3 ? JCS_RGB
                     : components == 4 ? JCS_CMYK
                                       : JCS_UNKNOWN;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  // A scan interleaves at most four components: more are stored one scan each.
  std::vector<jpeg_scan_info> scans;
  if (components > MAX_COMPS_IN_SCAN) {
    for (int i = 0; i < components; ++i) scans.push_back({1, {i}, 0, 63, 0, 0});
    c.scan_info = scans.data();
    c.num_scans = components;
  }
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) + c.next_scanline * width * components;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

inline int AppendGif(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// A GIF of `indices` over a colour table of `colours`; transparentIndex >= 0
// adds a graphics-control block marking it.
inline std::vector<uint8_t> MakeGif(int width, int height, const std::vector<GifColorType>& colours,
                                    const std::vector<uint8_t>& indices, int transparentIndex) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  if (transparentIndex >= 0) {
    const uint8_t gce[4] = {1, 0, 0, static_cast<uint8_t>(transparentIndex)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
  }
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  for (int y = 0; y < height; ++y) EGifPutLine(gif, const_cast<uint8_t*>(&indices[y * width]), width);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A 2 x 1 GIF of two images over a global table of four colours: the first
// image uses its own table when `localFirst` (entries swapped pairwise), the
// second (indices 2, 3) follows it.
inline std::vector<uint8_t> MakeTwoImageGif(bool localFirst) {
  const std::vector<GifColorType> global = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const std::vector<GifColorType> local = {global[1], global[0], global[3], global[2]};
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  ColorMapObject* map = GifMakeMapObject(4, global.data());
  ColorMapObject* own = GifMakeMapObject(4, local.data());
  EGifPutScreenDesc(gif, 2, 1, 8, 0, map);
  uint8_t first[2] = {0, 1}, second[2] = {2, 3};
  EGifPutImageDesc(gif, 0, 0, 2, 1, false, localFirst ? own : nullptr);
  EGifPutLine(gif, first, 2);
  // The writer keeps its own copy of an image's table and, given none for
  // the next image, drops the pointer without freeing the copy.
  if (gif->Image.ColorMap) {
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  EGifPutImageDesc(gif, 0, 0, 2, 1, false, nullptr);
  EGifPutLine(gif, second, 2);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  GifFreeMapObject(own);
  return out;
}

}  // namespace fixtures
