// The pictures of the packed game render: the contact sheet and an overview of
// every map, each showing art rather than an empty canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>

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

// ---- layout of the front end's art, as the menu code places it ----

namespace {

std::optional<packer::Image> Art(const std::string& path) {
  std::string error;
  auto image = packer::LoadImageFile(std::string(VELMORANT_ASSETS_DIR) + "/art/" + path, std::nullopt, error);
  EXPECT_TRUE(image) << path << ": " << error;
  return image;
}

constexpr int kOpaque = 32;  // alpha above which a pixel counts as drawn

// The leftmost and rightmost drawn columns of row y; {-1, -1} when none.
std::pair<int, int> DrawnColumns(const packer::Image& image, int y) {
  int left = -1, right = -1;
  for (int x = 0; x < image.width; ++x)
    if (image.Alpha(x, y) > kOpaque) {
      if (left < 0) left = x;
      right = x;
    }
  return {left, right};
}

}  // namespace

TEST(AssetsLayout, MenuTitleEndsLeftOfTheSnowman) {
  // Every menu page draws the title at (170, 10) and the snowman at (730, 30).
  auto snowman = Art("sprites/spr_menu_snowman.svg");
  ASSERT_TRUE(snowman);
  for (int frame = 0; frame < 12; ++frame) {
    char name[64];
    std::snprintf(name, sizeof name, "sprites/spr_menu_title/%02d.svg", frame);
    auto title = Art(name);
    ASSERT_TRUE(title);
    for (int y = 30; y < std::min(10 + title->height, 30 + snowman->height); ++y) {
      const auto [titleLeft, titleRight] = DrawnColumns(*title, y - 10);
      const auto [snowLeft, snowRight] = DrawnColumns(*snowman, y - 30);
      if (titleRight < 0 || snowLeft < 0) continue;
      EXPECT_LT(170 + titleRight, 730 + snowLeft) << name << " row " << y;
    }
  }
}

TEST(AssetsLayout, LoadingScreenTitleLeavesTheLoadBarFree) {
  // The intro draws its 300 x 20 load bar centred at (512, 295) over this
  // background; the title's red outline must not reach into that band.
  auto loader = Art("backgrounds/bg_loader_name.svg");
  ASSERT_TRUE(loader);
  int red = 0;
  for (int y = 280; y <= 310; ++y)
    for (int x = 352; x <= 672; ++x) {
      const uint8_t* p = loader->Pixel(x, y);
      red += p[0] > 150 && p[1] < 90 && p[2] < 90;
    }
  EXPECT_EQ(red, 0);
}

TEST(AssetsLayout, ControlsLabelsStandOnTheSkyNotTheSnow) {
  // The controls page writes white labels right-aligned at x 270 .. 460 down
  // to y 590 (room coordinates): the menu backdrop is dark sky there.
  auto menu = Art("backgrounds/bg_menu.svg");
  ASSERT_TRUE(menu);
  for (int x = 270; x <= 460; x += 19) {
    const uint8_t* p = menu->Pixel(x, 590);
    EXPECT_LT(p[0], 160) << "x " << x;
    EXPECT_GT(p[2], p[0]) << "x " << x;
  }
}

TEST(AssetsLayout, MenuEntryTextFillsTheWidthItIsCentredOn) {
  // The menu pages centre each entry of spr_buttons on a width given with it
  // (game/front_end/main_menu.cpp): the text must fill that width, or the
  // entry sits off its column.
  const std::pair<int, int> entries[] = {{0, 121},  {1, 174}, {2, 182}, {3, 226},  {4, 148},  {5, 105},
                                         {6, 132},  {7, 181}, {8, 128}, {9, 239},  {10, 255}, {13, 412},
                                         {14, 369}, {15, 87}, {16, 66}, {17, 390}, {18, 180}};
  for (const auto& [frame, width] : entries) {
    char name[64];
    std::snprintf(name, sizeof name, "sprites/spr_buttons/%02d.svg", frame);
    auto entry = Art(name);
    ASSERT_TRUE(entry);
    int right = -1;
    for (int y = 0; y < entry->height; ++y) right = std::max(right, DrawnColumns(*entry, y).second);
    EXPECT_NEAR(right + 1, width, 12) << name;
  }
}

TEST(AssetsLayout, MenuEntryIsItsWordAlone) {
  // The menu draws an entry's frame with no button under it: anything drawn
  // above the capitals (which stand from about row 11 down to the baseline
  // at row 42) reads as a stray line across the tops of the letters.
  for (int frame = 0; frame < 19; ++frame) {
    char name[64];
    std::snprintf(name, sizeof name, "sprites/spr_buttons/%02d.svg", frame);
    auto entry = Art(name);
    ASSERT_TRUE(entry);
    int top = -1;
    for (int y = 0; y < entry->height && top < 0; ++y)
      if (DrawnColumns(*entry, y).second >= 0) top = y;
    EXPECT_GE(top, 8) << name;
    EXPECT_LE(top, 14) << name;
  }
}

TEST(AssetsLayout, LobbyPaneHoldsItsColumnOfButtons) {
  // The lobby draws SETUP, READY UP and LEAVE (124 x 66 each) centred on
  // x 885 from y 25 down, over bg_lobby: the pane's gold top edge must run
  // above them, or SETUP straddles it.
  auto lobby = Art("backgrounds/bg_lobby.svg");
  ASSERT_TRUE(lobby);
  for (int x : {600, 823, 885, 947}) {
    int edge = -1;
    for (int y = 0; y < 120 && edge < 0; ++y) {
      const uint8_t* p = lobby->Pixel(x, y);
      if (p[0] > 200 && p[1] > 150 && p[1] < 210 && p[2] < 110) edge = y;
    }
    EXPECT_GE(edge, 0) << "x " << x;
    EXPECT_LT(edge, 25) << "x " << x;
  }
}

TEST(AssetsLayout, ClosingQuoteMarkStartsRightOfTheQuote) {
  // The quote screen draws frame 1 at 12 pixels right of the text's end.
  auto loaded = package::LoadPackageFile(VELMORANT_GAME_PACKAGE);
  ASSERT_TRUE(loaded.ok());
  const package::Game& g = loaded.package->game();
  int xorigin = -1;
  for (const auto& s : g.sprites)
    if (s && s->name == "spr_quotes") xorigin = s->xOrigin;
  ASSERT_GE(xorigin, 0);
  auto mark = Art("sprites/spr_quotes/01.svg");
  ASSERT_TRUE(mark);
  int left = mark->width;
  for (int y = 0; y < mark->height; ++y) {
    const int l = DrawnColumns(*mark, y).first;
    if (l >= 0) left = std::min(left, l);
  }
  EXPECT_GT(12 + left - xorigin, 0);
}

TEST(AssetsLayout, EmptyParcelSlotIsTheDimmedPanelFrameAndEveryParcelSolid) {
  // The HUD's parcel column shows frame n for a weapon with rounds and frame
  // 0 for one without: the empty slot lets the scene through inside an
  // unbroken edge in the weapon panel's darker gold, where every weapon's
  // parcel is solid.
  constexpr int kInsideX = 7, kInsideY = 11;  // inside the box, off the ribbon
  for (int frame = 0; frame < 6; ++frame) {
    char name[64];
    std::snprintf(name, sizeof name, "sprites/spr_mini_parcels/%02d.svg", frame);
    SCOPED_TRACE(name);
    auto parcel = Art(name);
    ASSERT_TRUE(parcel);
    if (frame == 0) {
      EXPECT_LT(parcel->Alpha(kInsideX, kInsideY), 160);
      // Along the top edge, past the rounded corners, every pixel is gold:
      // opaque, red over green over blue.
      for (int x = 6; x < 19; ++x) {
        SCOPED_TRACE(x);
        const uint8_t* p = parcel->Pixel(x, 4);
        EXPECT_GT(parcel->Alpha(x, 4), 200);
        EXPECT_GT(p[0], p[1]);
        EXPECT_GT(p[1], p[2] + 40);
      }
    } else {
      EXPECT_EQ(parcel->Alpha(kInsideX, kInsideY), 255);
    }
  }
}
