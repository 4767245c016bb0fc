/*
 * Turns PNG and SVG files into 8-bit RGBA pixels with straight (not premultiplied) alpha, copies
 * pixels between images, and converts images to and from PNG bytes in memory. LoadImageFile picks
 * the decoder from the file extension alone; both decoders return either an image or nothing plus
 * a message in the error argument. The in-memory pair reports failure without a message: DecodePng
 * by an empty optional, EncodePng by an empty vector. No state is kept between calls.
 */
#include "tools/packer/image.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <png.h>

#include <cstring>
#include <memory>

namespace packer {
namespace {

// Only the characters of s are lowered, so the suffix must be given in lower case: "A.PNG" matches
// ".png", but nothing matches ".PNG".
bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

std::optional<Image> LoadPng(const std::string& path, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = png.message;
    return std::nullopt;
  }
  // Asking for RGBA makes libpng convert grey, palette and 16-bit files while reading, so the
  // buffer needs exactly four bytes per pixel whatever the file holds.
  png.format = PNG_FORMAT_RGBA;
  Image image(int(png.width), int(png.height));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

std::optional<Image> LoadSvg(const std::string& path, std::optional<std::pair<int, int>> size, std::string& error) {
  GError* gerr = nullptr;
  std::unique_ptr<RsvgHandle, void (*)(gpointer)> handle(rsvg_handle_new_from_file(path.c_str(), &gerr),
                                                         g_object_unref);
  if (!handle) {
    error = gerr ? gerr->message : "cannot read the SVG";
    if (gerr) g_error_free(gerr);
    return std::nullopt;
  }
  int w = 0, h = 0;
  // A given size replaces the document's own size, which is then not even queried.
  if (size) {
    w = size->first, h = size->second;
  } else {
    double dw = 0, dh = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &dw, &dh)) {
      error = "the SVG has no size of its own: give \"svg_size\"";
      return std::nullopt;
    }
    // Rounds to the nearest pixel: 31.5 becomes 32, while 0.4 becomes 0 and is refused below.
    w = int(dw + 0.5), h = int(dh + 0.5);
  }
  // The upper bound also caps the RGBA buffer at 8192 * 8192 * 4 bytes, 256 MiB.
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
    error = "SVG size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range";
    return std::nullopt;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  RsvgRectangle viewport{0, 0, double(w), double(h)};
  bool ok = rsvg_handle_render_document(handle.get(), cr, &viewport, &gerr);
  cairo_destroy(cr);
  // Cairo requires a flush before the surface memory is read directly.
  cairo_surface_flush(surface);
  std::optional<Image> result;
  if (!ok) {
    error = gerr ? gerr->message : "cannot render the SVG";
    if (gerr) g_error_free(gerr);
  } else {
    Image image(w, h);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t argb;
        // An ARGB32 pixel is one native-endian 32-bit word, so reading it whole and shifting works
        // on either byte order. Rows are stepped by the stride, which may exceed w * 4.
        std::memcpy(&argb, data + size_t(y) * stride + size_t(x) * 4, 4);
        uint8_t a = argb >> 24;
        uint8_t* p = image.Pixel(x, y);
        // Cairo stores premultiplied colour.
        for (int c = 0; c < 3; ++c) {
          uint32_t v = (argb >> (16 - 8 * c)) & 0xFF;
          // Divides the alpha back out, rounding to nearest: v = 64 at a = 128 gives (16320 + 64)
          // / 128 = 128. Zero alpha has no colour to recover and would divide by zero, so it
          // becomes black.
          p[c] = a ? uint8_t(std::min<uint32_t>(255, (v * 255 + a / 2) / a)) : 0;
        }
        p[3] = a;
      }
    result = std::move(image);
  }
  cairo_surface_destroy(surface);
  return result;
}

}  // namespace

// Overwrites the target pixels, alpha included, without blending. Nothing is clipped here: the
// caller must keep the whole source rectangle inside this image.
void Image::Blit(const Image& src, int x, int y) {
  if (src.width == 0 || src.height == 0) return;
  for (int row = 0; row < src.height; ++row) std::memcpy(Pixel(x, y + row), src.Pixel(0, row), size_t(src.width) * 4);
}

std::optional<Image> LoadImageFile(const std::string& path, std::optional<std::pair<int, int>> svgSize,
                                   std::string& error) {
  if (EndsWith(path, ".svg")) return LoadSvg(path, svgSize, error);
  if (EndsWith(path, ".png")) return LoadPng(path, error);
  error = "not a .png or .svg file";
  return std::nullopt;
}

std::optional<Image> DecodePng(const std::vector<uint8_t>& bytes) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
  png.format = PNG_FORMAT_RGBA;
  Image image(int(png.width), int(png.height));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

std::vector<uint8_t> EncodePng(const Image& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no output buffer, this pass only measures the encoded size; the next call does the
  // writing.
  if (!png_image_write_get_memory_size(png, size, 0, image.rgba.data(), 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) return {};
  // The write call stores the byte count it produced in size, so the vector is cut to match.
  out.resize(size);
  return out;
}

}  // namespace packer
