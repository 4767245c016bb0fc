// Feeds arbitrary bytes to the image decoders (by content, then each decoder
// directly, and the PNG header probe). Every decoder must stay inside its
// input, refuse oversized images before allocating for them and either
// return width x height pixels or fail with null. The PNG decode that lets
// the direct decoder take the package builder's form must give what libpng
// alone gives: the same pixels, or failure; but for a file whose image data
// zlib refuses for one of the things png_direct.h names as read beyond zlib,
// which the direct decoder may take where libpng fails.
//
// scripts/test runs it for FUZZ_SECONDS; by hand (clang):
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_image_decode
//   mkdir -p build/fuzz/corpus/fuzz_image_decode
//   build/fuzz/fuzz/fuzz_image_decode -max_total_time=60 -rss_limit_mb=2048 \
//       build/fuzz/corpus/fuzz_image_decode fuzz/corpus/image_decode
// New inputs go to the first folder; fuzz/corpus/image_decode holds the
// seeds, and the gfx_image_decode test replays every file in it.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/png_direct.h"

namespace {

class QuietConsole : public tagIConsole {
 public:
  void Output(const char*, ...) override {}
};

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Whether zlib refuses the file's image data (its IDAT chunks joined) for
// one of what png_direct.h names as read beyond zlib.
bool ZlibRefusesAsOnlyLibdeflateReads(const uint8_t* data, size_t size) {
  std::vector<uint8_t> stream;
  for (size_t pos = 8; pos <= size && size - pos >= 12;) {
    const uint32_t length = BigEndian32(data + pos);
    if (length > size - pos - 12) break;
    if (std::memcmp(data + pos + 4, "IDAT", 4) == 0)
      stream.insert(stream.end(), data + pos + 8, data + pos + 8 + length);
    pos += 12 + size_t{length};
  }
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  std::vector<uint8_t> out(65536);
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR) break;  // the data ended, nothing refused
  }
  bool beyond = false;
  if (rc == Z_DATA_ERROR && z.msg) {
    for (const char* said : {"invalid literal/length code", "invalid distance code",
                             "too many length or distance symbols", "invalid bit length repeat"})
      beyond = beyond || std::strcmp(z.msg, said) == 0;
  }
  inflateEnd(&z);
  return beyond;
}

// Touches every pixel, so a short buffer shows up under AddressSanitizer.
uint32_t Sum(const uint32_t* px, int32_t w, int32_t h) {
  uint32_t s = 0;
  for (int64_t i = 0; i < int64_t{w} * h; ++i) s += px[i];
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietConsole quiet;
  g_Console.debug = &quiet;
  if (size > (1u << 24)) return 0;
  const auto n = static_cast<uint32_t>(size);
  volatile uint32_t sink = 0;
  int32_t w = 0, h = 0;
  if (uint32_t* px = Image_DecodeAny(data, n, &w, &h)) {
    sink = sink + Sum(px, w, h);
    KW_FREE(px);
  }
  if (uint32_t* px = JPEG_Decode(data, n, &w, &h, false)) {
    sink = sink + Sum(px, w, h);
    KW_FREE(px);
  }
  if (uint32_t* px = GIF_Decode(data, n, &w, &h, false)) {
    sink = sink + Sum(px, w, h);
    KW_FREE(px);
  }
  if (const uint32_t* px = PNG_Decode(data, n, &w, &h, false)) {
    sink = sink + Sum(px, w, h);
    PNG_FreeDecoded();
  }
  PNG_GetSize(data, n, &w, &h, true);
  // The direct decoder alone, on any data; then the decode that uses it must
  // give what libpng alone gives, pixels or failure.
  DecodedImage direct;
  if (PngDirect_Decode(data, size, &direct)) {
    sink = sink + Sum(direct.pixels, direct.width, direct.height);
    KW_FREE(direct.pixels);
  }
  const DecodedImage full = PNG_DecodeQuiet(data, n);
  const DecodedImage reference = PNG_DecodeThroughLibpng(data, n);
  if (full.pixels && !reference.pixels) {
    if (!ZlibRefusesAsOnlyLibdeflateReads(data, size)) __builtin_trap();
    KW_FREE(full.pixels);
    return 0;
  }
  if (!full.pixels != !reference.pixels) __builtin_trap();
  if (full.pixels && (full.width != reference.width || full.height != reference.height ||
                      std::memcmp(full.pixels, reference.pixels, size_t{4} * full.width * full.height) != 0))
    __builtin_trap();
  KW_FREE(full.pixels);
  KW_FREE(reference.pixels);
  return 0;
}
