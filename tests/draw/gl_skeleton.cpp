// A skeleton sprite drawn on the OpenGL device and read back: its region
// lands upright where the pose puts it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/draw/skeleton_sprite.h"
#include "runner/gfx/image_decode.h"
#include "tests/draw/gl_fixture.h"

namespace pg = platform::gfx;

namespace {

using SkeletonGl = drawtest::GlDrawTest<40, 30>;

// An 8 x 4 page whose 4 x 4 region "body" is red in its top two rows and
// blue below; one bone carries it centred, drawn at (20, 10).
TEST_F(SkeletonGl, RegionIsDrawnUprightAboutTheSkeletonsPlace) {
  std::vector<uint8_t> rgba(8 * 4 * 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = &rgba[(y * 8 + x) * 4];
      p[0] = y < 2 ? 255 : 0, p[2] = y < 2 ? 0 : 255, p[3] = 255;
    }
  package::SkeletonBlock block;
  ASSERT_TRUE(PNG_Encode(rgba.data(), 8, 4, block.image));
  block.imageWidth = 8, block.imageHeight = 4;
  const char* atlas = "page.png\nsize: 8, 4\nbody\n  xy: 0, 0\n  size: 4, 4\n";
  const char* json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "body"}],
                        "skins": {"default": {"s": {"body": {"width": 4, "height": 4}}}}})";
  block.atlas.assign(atlas, atlas + std::strlen(atlas));
  block.json.assign(json, json + std::strlen(json));
  package::SkeletonText_Scramble(block.atlas.data(), block.atlas.size());
  package::SkeletonText_Scramble(block.json.data(), block.json.size());
  CSkeletonSprite k;
  ASSERT_TRUE(k.LoadFromChunk(block)) << k.error;

  k.Draw(nullptr, nullptr, 0, 20, 10, 1, 1, 0, 0xFFFFFF, 1, nullptr);
  const auto px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t(kW * kH));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 18 && x < 22 && y >= 8 && y < 12;
      const uint32_t want = !inside ? 0xFF000000u : y < 10 ? 0xFFFF0000u : 0xFF0000FFu;
      ASSERT_EQ(px[y * kW + x], want) << x << "," << y;
    }
  }
}

}  // namespace
