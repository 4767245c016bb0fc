// Checks of a picture the program saved as a PNG file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "runner/core/memory.h"
#include "runner/files/paths.h"
#include "runner/gfx/image_decode.h"

namespace drawtest {

// The PNG file at `path` reads, is width x height pixels, and its first pixel
// is opaque red.
inline void ExpectSavedRedPng(const std::filesystem::path& path, int32_t width, int32_t height) {
  SCOPED_TRACE(path.string());
  std::vector<uint8_t> data;
  ASSERT_TRUE(LoadSave_ReadWholeFile(path.string(), data));
  const DecodedImage image = PNG_DecodeQuiet(data.data(), static_cast<uint32_t>(data.size()));
  ASSERT_NE(image.pixels, nullptr);
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, height);
  EXPECT_EQ(image.pixels[0], 0xFFFF0000u);  // 0xAARRGGBB: red, opaque
  KW_FREE(image.pixels);
}

}  // namespace drawtest
