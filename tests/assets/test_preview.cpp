// The pictures of the packed game render: the contact sheet and an overview of
// every map, each showing art rather than an empty canvas.
#include <gtest/gtest.h>

#include <set>

#include "runner/package/package.h"
#include "tools/packer/preview.h"

namespace {

TEST(AssetsPreview, ContactSheetAndMapsRender) {
  auto loaded = package::LoadPackageFile(VELMORANT_GAME_PACKAGE);
  ASSERT_TRUE(loaded.ok()) << loaded.error.chunk << ": " << loaded.error.fault;
  const package::Game& g = loaded.package->game();
  std::string error;
  auto sheet = packer::RenderContactSheet(g, error);
  ASSERT_TRUE(sheet) << error;
  EXPECT_GT(sheet->height, 128);
  int maps = 0;
  for (size_t r = 0; r < g.rooms.size(); ++r) {
    if (!g.rooms[r] || g.rooms[r]->tiles.empty()) continue;
    ++maps;
    auto image = packer::RenderRoom(g, int32_t(r), -1, 8, error);
    ASSERT_TRUE(image) << g.rooms[r]->name << ": " << error;
    EXPECT_EQ(image->width, g.rooms[r]->width / 8);
    // Backdrop and ground give many colours, not one flat fill.
    std::set<uint32_t> colours;
    for (int y = 0; y < image->height; y += 4)
      for (int x = 0; x < image->width; x += 4) {
        const uint8_t* p = image->Pixel(x, y);
        colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
      }
    EXPECT_GT(colours.size(), 20u) << g.rooms[r]->name;
    // The view-sized picture keeps inside the room wherever it is asked for.
    for (auto [cx, cy] : {std::pair{0, 0}, std::pair{g.rooms[r]->width, g.rooms[r]->height}}) {
      auto view = packer::RenderView(g, int32_t(r), -1, cx, cy, true, error);
      ASSERT_TRUE(view) << g.rooms[r]->name << ": " << error;
      EXPECT_EQ(view->width, 1024);
      EXPECT_EQ(view->height, 650);
    }
  }
  std::string rigError;
  auto rig = packer::RenderRig(g, rigError);
  EXPECT_TRUE(rig) << rigError;
  EXPECT_EQ(maps, 4);
  EXPECT_FALSE(packer::RenderRoom(g, 999, -1, 1, error));
  EXPECT_NE(error.find("does not exist"), std::string::npos);
}

}  // namespace
