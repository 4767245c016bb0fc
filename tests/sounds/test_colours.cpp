// colour_grid/colours.ini as the front end reads it: the INI reader finds
// [colours] grid, the grid reader turns it into 380 x 380 cells, and each
// cell holds the colour the picker's ring shows at that pixel (0 elsewhere).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runner/core/value.h"
#include "runner/data/ds.h"
#include "runner/files/ini_file.h"

namespace {

const std::filesystem::path kIni = std::filesystem::path(VELMORANT_SOURCE_DIR) / "assets" / "included" / "colour_grid" /
                                   "colours.ini";

class ColourGrid : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(kIni, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << kIni;
    std::stringstream text;
    text << in.rdbuf();
    IniFile ini = IniFile::FromString(text.str());
    std::string hex = ini.ReadString("colours", "grid", "");
    ASSERT_FALSE(hex.empty()) << "no [colours] grid";
    grid = new CDS_Grid(380, 380);
    ASSERT_TRUE(grid->ReadFromString(hex.c_str(), false));
  }
  static void TearDownTestSuite() { delete grid; }
  static double At(int i, int j) {
    const RValue* v = grid->Cell(i, j);
    return v->kind == KIND_REAL ? v->real : -1;
  }
  static CDS_Grid* grid;
};
CDS_Grid* ColourGrid::grid;

bool OnRing(int i, int j) {
  int dx = 190 - i, dy = 190 - j, d2 = dx * dx + dy * dy;
  return d2 >= 130 * 130 && d2 <= 180 * 180;
}

TEST_F(ColourGrid, IsThePickerSizeWithColoursOnlyOnTheRing) {
  ASSERT_EQ(grid->Width(), 380);
  ASSERT_EQ(grid->Height(), 380);
  for (int j = 0; j < 380; ++j)
    for (int i = 0; i < 380; ++i) {
      double c = At(i, j);
      ASSERT_GE(c, 0) << "cell " << i << "," << j << " is not a number";
      ASSERT_EQ(c == std::floor(c) && c <= 0xFFFFFF, true) << "cell " << i << "," << j << " = " << c;
      ASSERT_EQ(c > 0, OnRing(i, j)) << "cell " << i << "," << j << " = " << c;
    }
  // Both radii belong to the ring.
  EXPECT_GT(At(190 - 130, 190), 0);
  EXPECT_GT(At(190 + 180, 190), 0);
  EXPECT_EQ(At(190 - 129, 190), 0);
  EXPECT_EQ(At(190, 190 - 181), 0);
}

// Every ring colour is a full, bright hue, and the hue follows the angle
// around the centre clockwise on the screen from red at three o'clock.
TEST_F(ColourGrid, RingHoldsFullHuesInClockOrder) {
  for (int j = 0; j < 380; ++j)
    for (int i = 0; i < 380; ++i) {
      if (!OnRing(i, j)) continue;
      uint32_t c = uint32_t(At(i, j));
      int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
      int hi = std::max({r, g, b}), lo = std::min({r, g, b});
      ASSERT_EQ(hi, 255) << i << "," << j;
      ASSERT_EQ(lo, 0) << i << "," << j;
      double hue = r == 255   ? std::fmod(60.0 * (g - b) / 255 + 360, 360)
                   : g == 255 ? 60.0 * (b - r) / 255 + 120
                              : 60.0 * (r - g) / 255 + 240;
      // Screen angle clockwise from the right: y grows downwards.
      double angle = std::atan2(double(j - 190), double(i - 190)) * 180 / M_PI;
      if (angle < 0) angle += 360;
      double diff = std::fabs(hue - angle);
      diff = std::min(diff, 360 - diff);
      ASSERT_LT(diff, 3.0) << i << "," << j << " hue " << hue << " at " << angle << " degrees";
    }
}

TEST_F(ColourGrid, CompassPoints) {
  // Red to the right, yellow-green below, cyan to the left, blue-violet above.
  EXPECT_EQ(At(340, 190), 0x0000FF);
  EXPECT_EQ(At(190, 340), 132 + 255 * 256);
  EXPECT_EQ(At(40, 190), 255 * 256 + 252 * 65536);
  EXPECT_EQ(At(190, 40), 126 + 255 * 65536);
}

}  // namespace
