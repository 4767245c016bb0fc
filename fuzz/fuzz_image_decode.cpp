// Feeds arbitrary bytes to the image decoders (by content, then each decoder
// directly, and the PNG header probe). Every decoder must stay inside its
// input, refuse oversized images before allocating for them and either
// return width x height pixels or fail with null. The PNG decode that lets
// the direct decoder take the package builder's form must give what libpng
// alone gives: the same pixels, or failure.
//
// scripts/test runs it for FUZZ_SECONDS; by hand (clang):
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_image_decode
//   mkdir -p build/fuzz/corpus/fuzz_image_decode
//   build/fuzz/fuzz/fuzz_image_decode -max_total_time=60 -rss_limit_mb=2048 \
//       build/fuzz/corpus/fuzz_image_decode fuzz/corpus/image_decode
// New inputs go to the first folder; fuzz/corpus/image_decode holds the
// seeds, and the gfx_image_decode test replays every file in it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/png_direct.h"

namespace {

class QuietConsole : public tagIConsole {
 public:
  void Output(const char*, ...) override {}
};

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
  if (!full.pixels != !reference.pixels) __builtin_trap();
  if (full.pixels && (full.width != reference.width || full.height != reference.height ||
                      std::memcmp(full.pixels, reference.pixels, size_t{4} * full.width * full.height) != 0))
    __builtin_trap();
  KW_FREE(full.pixels);
  KW_FREE(reference.pixels);
  return 0;
}
