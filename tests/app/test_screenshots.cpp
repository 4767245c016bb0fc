// The screenshot options on a surfaceless OpenGL context: a picture on a
// hold's line is taken its delay in frames after the frame of the line, not
// after the playback reaches the hold; with -screenshottexts the picture's
// text-less copy leaves the texts out and its list names them where they
// were drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runner/app/app_lifetime.h"
#include "runner/app/screenshots.h"
#include "runner/core/console.h"
#include "runner/draw/primitives.h"
#include "runner/draw/text.h"
#include "runner/gfx/image_decode.h"
#include "runner/input/playback_holds.h"
#include "runner/shell/command_line.h"
#include "tests/gfx/gfx_fixture.h"

namespace fs = std::filesystem;
namespace pg = platform::gfx;

namespace {

constexpr int kW = 64, kH = 48;

class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skip;
    pg::Interface* iface = gfxtest::HeadlessGl(&skip);
    if (!iface) GTEST_SKIP() << skip;
    ASSERT_TRUE(harness.Start(iface, kW, kH));
    folder = fs::path(::testing::TempDir()) / ("screenshots_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    g_Options = RunnerOptions{};
  }
  void TearDown() override {
    Screenshots_Stop();
    Playback_StopHolds();
    g_Options = RunnerOptions{};
    g_AppProcess.screenshots.frame = 0;
    fs::remove_all(folder);
  }

  // One frame: its drawing (`draw`, after a black clear) between the
  // screenshots' two calls.
  template <typename Draw>
  static void Frame(Draw draw) {
    ASSERT_TRUE(Start_Frame());
    Screenshots_BeforeDraw();
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    draw();
    GraphicsFlush();
    Screenshots_EndOfFrame(true);
    End_Frame(false);
  }

  // The picture's pixel (x, y) as 0xRRGGBB.
  static uint32_t Pixel(const fs::path& png, int x, int y) {
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(
        PNG_Decode(bytes.data(), static_cast<uint32_t>(bytes.size()), &w, &h, false));
    uint32_t rgb = 0xFFFFFFFFu;
    if (p && x < w && y < h) {
      const uint8_t* q = p + (static_cast<size_t>(y) * w + x) * 4;
      rgb = (uint32_t{q[0]} << 16) | (uint32_t{q[1]} << 8) | q[2];
    }
    PNG_FreeDecoded();
    return rgb;
  }

  gfxtest::DeviceHarness harness;
  fs::path folder;
};

TEST_F(Screenshots, APictureOnAHoldsLineCountsItsFramesFromTheLine) {
  const fs::path goal = folder / "goal.png";
  g_Options.lineScreenshots = {{900, 2, goal.string()}};
  Playback_StartHolds({{900, "^goal for the red team"}});
  Screenshots_Start();
  TConsole output(0);
  tagIConsole* kept = g_Console.output;
  g_Console.output = &output;
  for (int i = 0; i < 3; ++i) Frame([] {});
  // The line comes long before any playback reaches frame 900, during the
  // fourth frame's step: the picture is the sixth frame's.
  g_Console.output->Output("goal for the red team by player 7\n");
  g_Console.output = kept;
  for (int frame = 4; frame <= 6; ++frame) {
    Frame([] { Draw_RectangleColour(0, 0, 8, 8, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, false); });
    EXPECT_EQ(fs::exists(goal), frame == 6) << "frame " << frame;
  }
  EXPECT_EQ(Pixel(goal, 2, 2), 0xFFFFFFu);
  fs::remove(goal);
  Frame([] {});
  EXPECT_FALSE(fs::exists(goal)) << "a picture is taken once";
}

TEST_F(Screenshots, TheTextlessCopyLeavesTheTextsOutAndListsThem) {
  const fs::path picture = folder / "hud.png";
  g_Options.screenshots = {{1, picture.string()}};
  g_Options.screenshotTextsFolder = (folder / "texts").string();
  Screenshots_Start();
  const int32_t method = g_GfxGame.vertexBufferMethod;
  Frame([] {
    Draw_RectangleColour(0, 0, 63, 47, 0x202020, 0x202020, 0x202020, 0x202020, false);
    Draw_SetColour(0xFFFFFF);
    Draw_TextExt(10, 12, "Hi#ho", -1, -1);
  });
  EXPECT_EQ(g_GfxGame.vertexBufferMethod, method);
  ASSERT_TRUE(fs::exists(picture));
  ASSERT_TRUE(fs::exists(folder / "texts" / "hud.png"));
  std::ifstream list(folder / "texts" / "hud.texts");
  std::string header, line, extra;
  std::getline(list, header);
  std::getline(list, line);
  EXPECT_FALSE(std::getline(list, extra)) << extra;
  EXPECT_EQ(header, "left\ttop\twidth\theight\tcolour\talpha\tfont\tsize\tweight\tscale\tover\ttext");
  std::istringstream fields(line);
  int left = 0, top = 0, width = 0, height = 0;
  std::string colour, alpha, font, size, weight, scale, over, text;
  fields >> left >> top >> width >> height >> colour >> alpha >> font >> size >> weight >> scale >> over >> text;
  EXPECT_EQ(text, "Hi\\nho");
  EXPECT_EQ(colour, "#ffffff");
  EXPECT_EQ(over, "top");
  EXPECT_NEAR(left, 10, 2);
  EXPECT_NEAR(top, 12, 2);
  EXPECT_GT(height, 16) << "two lines";
  // Somewhere in its box the text is drawn, and the text-less copy shows
  // the rectangle behind it there instead.
  int differing = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) {
      const uint32_t drawn = Pixel(picture, x, y), bare = Pixel(folder / "texts" / "hud.png", x, y);
      EXPECT_EQ(bare, 0x202020u) << x << "," << y;
      differing += drawn != bare;
    }
  EXPECT_GT(differing, 10);
}

}  // namespace
