// Frame bitmaps for tests: width x height words 0xAARRGGBB, rows top first.
#pragma once

#include <memory>
#include <vector>

#include "runner/gfx/bitmap.h"

namespace drawtest {

inline std::unique_ptr<CBitmap32> MakeBitmap(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(pixels.data(), w, h));
  std::unique_ptr<IBitmap> image(loader ? loader->GetBitmap(0) : nullptr);
  return std::make_unique<CBitmap32>(image.get(), false, false, true);
}

template <class... B>
std::vector<std::unique_ptr<CBitmap32>> Frames(B&&... frames) {
  std::vector<std::unique_ptr<CBitmap32>> out;
  (out.push_back(std::forward<B>(frames)), ...);
  return out;
}

}  // namespace drawtest
