// The start-up splash as the program draws it: the image made a texture, one
// white textured quad at the place the aspect rule gives, and image bytes
// that make no texture refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runner/app/graphics_glue.h"
#include "runner/core/graphics_interface.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/batch.h"
#include "runner/package/package.h"
#include "runner/shell/command_line.h"
#include "runner/world/instance_vars.h"
#include "tests/gfx/image_fixtures.h"
#include "tests/gfx/texture_fixture.h"

namespace pg = platform::gfx;

namespace {

using SplashDrawing = gfxtest::TextureTest;

// The options' display-mode codes as the mode they ask for; a code that names
// no value leaves that setting alone (-1).
TEST(DisplayMode, TheOptionsCodesTranslateToTheModeTheyAskFor) {
  struct Case {
    uint32_t depth, resolution, frequency;
    DisplayModeRequest want;
  };
  const Case cases[] = {
      {1, 1, 1, {true, 320, 240, 60, 16}},    {2, 2, 2, {true, 640, 480, 70, 32}},
      {0, 3, 3, {true, 800, 600, 85, -1}},    {3, 4, 4, {true, 1024, 768, 100, -1}},
      {1, 5, 5, {true, 1280, 1024, 120, 16}}, {2, 6, 6, {true, 1600, 1200, -1, 32}},
      {9, 7, 0, {true, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    package::Options o;
    o.SetSwitch(package::kOptChangeDisplayMode, true);
    o.colourDepth = c.depth, o.resolution = c.resolution, o.frequency = c.frequency;
    const DisplayModeRequest r = Runner_DisplayModeRequest(o);
    EXPECT_TRUE(r.asked);
    EXPECT_EQ(r.width, c.want.width) << c.resolution;
    EXPECT_EQ(r.height, c.want.height) << c.resolution;
    EXPECT_EQ(r.frequency, c.want.frequency) << c.frequency;
    EXPECT_EQ(r.bits, c.want.bits) << c.depth;
  }
  package::Options unasked;
  unasked.colourDepth = 1, unasked.resolution = 1, unasked.frequency = 1;
  EXPECT_FALSE(Runner_DisplayModeRequest(unasked).asked);
}

TEST_F(SplashDrawing, ImageFillsTheWindowKeepingItsAspect) {
  fixtures::PngRecipe wide;  // 2 x 1: red, blue
  wide.width = 2;
  wide.rows = {255, 0, 0, 0, 0, 255};
  const std::vector<uint8_t> png = fixtures::MakePng(wide);
  int w = 0, h = 0;
  const int texture = Splash_ImageTexture(png.data(), png.size(), &w, &h);
  ASSERT_GE(texture, 0);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);

  ASSERT_TRUE(Start_Frame());
  device->ClearDraws();
  // A 2:1 image in a 4:3 window: the full width, a band from y 80 to 400.
  const SplashQuad q = Splash_Quad(640, 480, w, h);
  Splash_DrawWindowQuad(texture, q.x0, q.y0, q.x1, q.y1, 640, 480);
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 1u);
  const pg::DrawRecord& d = device->Draws()[0];
  EXPECT_EQ(d.type, static_cast<uint32_t>(pg::PT_TRIANGLELIST));
  const std::vector<uint8_t> drawn = pg::DrawnVertices(d);
  ASSERT_EQ(drawn.size(), 6 * sizeof(VertexColourTex));
  ASSERT_EQ(d.stride, sizeof(VertexColourTex));
  EXPECT_NE(d.textures[0], nullptr);
  EXPECT_EQ(d.viewport.width, 640);
  EXPECT_EQ(d.viewport.height, 480);
  std::vector<VertexColourTex> v(6);
  std::memcpy(v.data(), drawn.data(), drawn.size());
  for (const VertexColourTex& p : v) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_TRUE(p.x == 0.0f || p.x == 640.0f);
    EXPECT_TRUE(p.y == 80.0f || p.y == 400.0f);
    EXPECT_EQ(p.z, 1.0f);
    EXPECT_EQ(p.colour, 0xFFFFFFFFu);
    // The whole texture: its left edge at the quad's left, its top at the top.
    EXPECT_EQ(p.u, p.x == 640.0f ? 1.0f : 0.0f);
    EXPECT_EQ(p.v, p.y == 400.0f ? 1.0f : 0.0f);
  }
  End_Frame(false);

  Splash_FreeImageTexture(texture);
  EXPECT_FALSE(GR_Texture_Exists(texture));
}

TEST_F(SplashDrawing, BytesThatMakeNoImageMakeNoTexture) {
  fixtures::PngRecipe one;
  one.rows = {1, 2, 3};
  std::vector<uint8_t> truncated = fixtures::MakePng(one);
  truncated.resize(truncated.size() / 2);
  const std::string text = "not an image at all";
  const std::vector<std::vector<uint8_t>> cases = {
      truncated,
      std::vector<uint8_t>(text.begin(), text.end()),
  };
  const int32_t firstFree = GR_Texture_AllocSlot();
  for (const std::vector<uint8_t>& bytes : cases) {
    int w = -7, h = -7;
    EXPECT_EQ(Splash_ImageTexture(bytes.data(), bytes.size(), &w, &h), -1);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
  }
  EXPECT_EQ(Splash_ImageTexture(nullptr, 0, nullptr, nullptr), -1);
  // Nothing was kept: the first free slot is still free.
  EXPECT_EQ(GR_Texture_AllocSlot(), firstFree);
}

// splash.png beside the game: five frames, each cleared to black and showing
// the image with interpolation on, presented; the interpolation setting comes
// back afterwards and the image is freed. Without the file nothing is drawn.
TEST_F(SplashDrawing, SplashBesideTheGameIsShownForFiveFrames) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velmorant_splash_frames";
  std::filesystem::create_directories(folder);
  fixtures::PngRecipe image;  // 1 x 1: white
  image.rows = {255, 255, 255};
  const std::vector<uint8_t> png = fixtures::MakePng(image);
  std::ofstream(folder / "splash.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  const std::string gamePath = g_Options.gamePath;
  g_Options.gamePath = (folder / "game.win").string();
  Shell_ForgetGameDirectory();

  const bool interpolation = GR_Texture_GetInterpolation();
  GR_Texture_SetInterpolation(false);
  const int presentsBefore = device->PresentCount();
  const int32_t firstFree = GR_Texture_AllocSlot();
  device->ClearDraws();
  Runner_ShowSplash(640, 480);
  EXPECT_EQ(device->PresentCount() - presentsBefore, 5);
  ASSERT_EQ(device->Draws().size(), 5u);
  for (const pg::DrawRecord& d : device->Draws()) {
    EXPECT_NE(d.textures[0], nullptr);
    EXPECT_EQ(d.samplerStates[0][pg::SAMP_MAGFILTER], static_cast<uint32_t>(pg::TEXF_LINEAR));
  }
  // Each frame is cleared to opaque black first (the recording device fills
  // clears, not draws).
  const std::vector<uint8_t>& pixels = device->BackBuffer();
  ASSERT_EQ(pixels.size(), 640u * 480u * 4u);
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
  EXPECT_FALSE(GR_Texture_GetInterpolation()) << "the setting from before the splash";
  EXPECT_EQ(GR_Texture_AllocSlot(), firstFree) << "the image is freed";

  std::filesystem::remove(folder / "splash.png");
  device->ClearDraws();
  const int presentsWithout = device->PresentCount();
  Runner_ShowSplash(640, 480);
  EXPECT_EQ(device->PresentCount(), presentsWithout);
  EXPECT_TRUE(device->Draws().empty());

  GR_Texture_SetInterpolation(interpolation);
  g_Options.gamePath = gamePath;
  Shell_ForgetGameDirectory();
  std::filesystem::remove_all(folder);
}

TEST(Splash, QuadKeepsTheImageAspect) {
  SplashQuad wide = Splash_Quad(800, 480, 100, 100);
  EXPECT_FLOAT_EQ(wide.x0, 160.0f);
  EXPECT_FLOAT_EQ(wide.x1, 640.0f);
  EXPECT_FLOAT_EQ(wide.y0, 0.0f);
  EXPECT_FLOAT_EQ(wide.y1, 480.0f);
  SplashQuad tall = Splash_Quad(800, 480, 400, 100);
  EXPECT_FLOAT_EQ(tall.x0, 0.0f);
  EXPECT_FLOAT_EQ(tall.x1, 800.0f);
  EXPECT_FLOAT_EQ(tall.y0, 140.0f);
  EXPECT_FLOAT_EQ(tall.y1, 340.0f);
  SplashQuad same = Splash_Quad(800, 480, 400, 240);
  EXPECT_FLOAT_EQ(same.x1, 800.0f);
  EXPECT_FLOAT_EQ(same.y1, 480.0f);
}

// The multisample levels the device offers reach the game through display_aa
// once the program's graphics start.
TEST(GraphicsStart, DisplayAaHoldsTheLevelsTheDeviceOffers) {
  pg::RecordingInterface iface{gfxtest::OneAdapter()};  // up to 4 samples; outlives the device
  gfxtest::DeviceHarness harness;
  gfxtest::g_nextInterface = &iface;
  const bool wasHeadless = g_Options.noConsoleEcho;
  g_Options.noConsoleEcho = true;
  BuiltinVar_SetDisplayAA(0);
  GR_Window_Create(640, 480, 0, /*headless=*/true);
  std::string error;
  EXPECT_TRUE(Runner_InitGraphics(640, 480, 0, &error)) << error;
  EXPECT_EQ(BuiltinVar_DisplayAA(), 2 | 4);
  g_Options.noConsoleEcho = wasHeadless;
}

// The display switches of the command line reach the device before it is
// made: software vertex processing, the two workarounds of -intel, the
// adapter check skipped, the vertex-buffer method (-novb and -multivb, the
// last one given winning), and -compresstextures, under which an image page
// becomes a block-compressed texture.
TEST(GraphicsStart, CommandLineDisplaySwitchesReachTheDevice) {
  struct Case {
    std::vector<std::string> args;
    bool software, workarounds, skipCheck;
    int32_t method;
    bool compressed;
  };
  const Case cases[] = {
      {{}, false, false, false, 0, false},
      {{"-software", "-intel", "-vanillaGFX", "-novb"}, true, true, true, 2, false},
      {{"-novb", "-multivb"}, false, false, false, 1, false},
      {{"-compresstextures"}, false, false, false, 0, true},
  };
  fixtures::PngRecipe recipe;
  recipe.rows = {0xFF, 0, 0};
  const std::vector<uint8_t> png = fixtures::MakePng(recipe);
  const RunnerOptions saved = g_Options;
  for (const Case& c : cases) {
    pg::RecordingInterface iface{gfxtest::OneAdapter()};
    gfxtest::DeviceHarness harness;
    gfxtest::g_nextInterface = &iface;
    std::vector<std::string> tokens{"velmorant"};
    tokens.insert(tokens.end(), c.args.begin(), c.args.end());
    CommandLine_Parse(tokens);
    g_Options.noConsoleEcho = true;
    GR_Window_Create(640, 480, 0, /*headless=*/true);
    std::string error;
    ASSERT_TRUE(Runner_InitGraphics(640, 480, 0, &error)) << error;
    auto* device = static_cast<pg::RecordingDevice*>(g_GfxProcess.device);
    SCOPED_TRACE(c.args.empty() ? "no switch" : c.args[0]);
    EXPECT_EQ((device->Behaviour() & pg::CREATE_SOFTWARE_VERTEXPROCESSING) != 0, c.software);
    EXPECT_EQ(g_GfxProcess.manualClears, c.workarounds);
    EXPECT_EQ(g_GfxProcess.intelWorkaround, c.workarounds);
    EXPECT_EQ(g_GfxProcess.skipVendorCheck, c.skipCheck);
    EXPECT_EQ(g_GfxGame.vertexBufferMethod, c.method);
    std::vector<uint8_t> bytes = png;
    const int32_t page = GR_Texture_CreateFromPage(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0);
    TextureRecord* r = GR_Texture_GetRecord(page);
    ASSERT_TRUE(r && r->texture);
    EXPECT_EQ(r->texture->Format(), c.compressed ? uint32_t{pg::FMT_DXT5} : uint32_t{pg::FMT_A8R8G8B8});
    GR_Texture_Free(page);
    g_Options = saved;
  }
}

}  // namespace
