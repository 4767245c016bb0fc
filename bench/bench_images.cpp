// Image decoding and bitmap work on a 512 x 512 picture: what sprite_add and
// background_add cost per imported image. And the game's largest texture
// page decoded as the start-up decodes it (the direct decoder of the package
// builder's form) and through libpng alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <span>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/gfx/bitmap.h"
#include "runner/gfx/image_decode.h"
#include "runner/package/package.h"

namespace {

// Times PNG decoding and encoding, and bitmap building and stretching, with inputs prepared before
// each timed loop. Most benchmarks draw on one synthetic picture, used as raw pixels or first
// turned into a PNG, while the two page benchmarks share one cached copy of a page from the
// package. Decoded pixels are released inside the loop, so the reported decode times include the
// free.
constexpr int kSide = 512;

std::vector<uint32_t> Picture() {
  std::vector<uint32_t> px(kSide * kSide);
  // The products can outgrow 24 bits (511 * 0x10203 is 0x20303FD), but the OR with 0xFF000000
  // keeps alpha at 255 whatever spills into the top byte.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) px[y * kSide + x] = 0xFF000000u | ((x * 0x10203u) ^ (y * 0x30201u));
  return px;
}

std::vector<uint8_t> PictureAsPng() {
  std::vector<uint32_t> px = Picture();
  std::vector<uint8_t> rgba(px.size() * 4);
  for (size_t i = 0; i < px.size(); ++i) {
    // Reorders each 0xAARRGGBB word into R, G, B, A bytes: pixel (1, 0) is 0xFF010203 and becomes
    // 01 02 03 FF.
    rgba[i * 4] = static_cast<uint8_t>(px[i] >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(px[i] >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(px[i]);
    rgba[i * 4 + 3] = 0xFF;
  }
  std::vector<uint8_t> png;
  PNG_Encode(rgba.data(), kSide, kSide, png);
  return png;
}

void BM_PngDecode(benchmark::State& state) {
  const std::vector<uint8_t> png = PictureAsPng();
  for (auto _ : state) {
    int32_t w = 0, h = 0;
    uint32_t* px = Image_DecodeAny(png.data(), static_cast<uint32_t>(png.size()), &w, &h);
    benchmark::DoNotOptimize(px);
    KW_FREE(px);
  }
  // Throughput counts decoded output, 1,048,576 bytes per iteration, not the size of the PNG.
  state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}
BENCHMARK(BM_PngDecode);

// The largest texture page of the game's package (a copy), or nothing when
// the package does not read.
const std::vector<uint8_t>& LargestPage() {
  // Filled on the first call only. A failed load is cached as an empty vector too, so later
  // callers skip without trying again.
  static const std::vector<uint8_t> page = [] {
    const package::LoadResult r = package::LoadPackageFile(VELMORANT_GAME_PACKAGE);
    if (!r.ok()) return std::vector<uint8_t>{};
    const std::vector<std::span<const uint8_t>> pages = r.package->PeekTexturePageImages();
    // Largest means most encoded bytes, not most pixels. With no pages at all, max_element returns
    // end(), which the return below turns into an empty vector.
    const auto largest = std::max_element(pages.begin(), pages.end(),
                                          [](auto a, auto b) { return a.size() < b.size(); });
    // The spans own nothing, so the bytes are copied out before the load result goes away.
    return largest == pages.end() ? std::vector<uint8_t>{} : std::vector<uint8_t>(largest->begin(), largest->end());
  }();
  return page;
}

// The decoder is a template argument, so both variants run the same loop on the same bytes.
template <DecodedImage (*Decode)(const void*, uint32_t)>
void BM_GamePageDecode(benchmark::State& state) {
  const std::vector<uint8_t>& page = LargestPage();
  if (page.empty()) {
    state.SkipWithError("the game's package has no readable page");
    return;
  }
  int64_t pixels = 0;
  for (auto _ : state) {
    const DecodedImage image = Decode(page.data(), static_cast<uint32_t>(page.size()));
    if (!image.pixels) {
      state.SkipWithError("the page did not decode");
      break;
    }
    // Widened before multiplying, so the product is computed in 64 bits.
    pixels = int64_t{image.width} * image.height;
    KW_FREE(image.pixels);
  }
  state.SetBytesProcessed(state.iterations() * pixels * 4);
  state.counters["page_kB"] = static_cast<double>(page.size()) / 1024.0;
}
BENCHMARK(BM_GamePageDecode<PNG_DecodeQuiet>)->Name("BM_GamePageDecode/direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GamePageDecode<PNG_DecodeThroughLibpng>)->Name("BM_GamePageDecode/libpng")->Unit(benchmark::kMillisecond);

void BM_PngEncode(benchmark::State& state) {
  // A single repeated byte value, so this times the encoder on flat content, unlike the patterned
  // picture used for decoding.
  std::vector<uint8_t> rgba(kSide * kSide * 4, 0x7F);
  std::vector<uint8_t> png;
  for (auto _ : state) {
    PNG_Encode(rgba.data(), kSide, kSide, png);
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_PngEncode);

void BM_BitmapTransparentAndSmooth(benchmark::State& state) {
  const std::vector<uint32_t> px = Picture();
  BitmapLoader* loader = BitmapLoader_Create(px.data(), kSide, kSide);
  for (auto _ : state) {
    IBitmap* b = loader->GetBitmap(0);
    CBitmap32 bitmap(b, true, true);
    benchmark::DoNotOptimize(bitmap.GetData());
    delete b;
  }
  delete loader;
}
BENCHMARK(BM_BitmapTransparentAndSmooth);

void BM_BitmapStretch(benchmark::State& state) {
  const std::vector<uint32_t> px = Picture();
  BitmapLoader* loader = BitmapLoader_Create(px.data(), kSide, kSide);
  IBitmap* b = loader->GetBitmap(0);
  CBitmap32 source(b, false, false, true);
  for (auto _ : state) {
    // Stretch changes its object in place, so each pass starts from a new copy and the copying is
    // timed too. The result, 1024 x 256, has as many pixels as the source.
    CBitmap32 copy(source);
    copy.Stretch(kSide * 2, kSide / 2);
    benchmark::DoNotOptimize(copy.GetData());
  }
  delete b;
  delete loader;
}
BENCHMARK(BM_BitmapStretch);

}  // namespace
