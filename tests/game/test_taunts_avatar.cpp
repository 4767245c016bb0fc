// The avatar screen's import on the OpenGL device (surfaceless EGL, software
// rendering): a PNG picked in the open-file dialog becomes "image.avt", 64 x
// 64 pixels of blue, green, red and alpha, scaled to cover the square and
// cut evenly; pictures that are no avatar change nothing.
#include "tests/support/core_tables.h"
#include "game/taunts/scripts.h"
#include "hud_fixture.h"
#include "runner/core/builtin_vars.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/render_target.h"
#include "taunt_files.h"
#include "tests/gfx/gfx_fixture.h"

namespace gametest {
namespace {

std::string& Picked() {
  static std::string picked;
  return picked;
}

class AvatarImport : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    std::string skip;
    platform::gfx::Interface* iface = gfxtest::HeadlessGl(&skip);
    if (!iface) GTEST_SKIP() << skip;
    ASSERT_TRUE(harness.Start(iface, 640, 480));
    ASSERT_TRUE(Start_Frame());
    GR_Texture_SetInterpolation(false);
    Function_Rebind("get_open_filename", [](RValue* result, CInstance*, CInstance*, int, RValue*) {
      RValue_SetString(result, Picked().c_str());
    });
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = [] { return Recorded().mouseX; }; });
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = [] { return Recorded().mouseY; }; });
    // The package's backgrounds have no textures on this device: the screen's
    // own drawing is not what is tested here.
    Function_Rebind("draw_background", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
    Function_Rebind("draw_background_stretched_ext", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
  }
  void TearDown() override {
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = nullptr; });
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = nullptr; });
    // The screens' backgrounds go before the device does.
    for (CInstance* screen : screens) As(screen, [&] { ksc_Object_obj_avatar_edit_Destroy_0(screen, screen); });
    if (g_GfxProcess.device) {
      End_Frame(false);
      GR_Surface_DropTargets();
    }
    HudTest::TearDown();
  }
  // A PNG in the save folder of `w` x `h` pixels, each 0xAARRGGBB from `at`.
  template <typename F>
  std::string Picture(const char* name, int w, int h, F at) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t p = at(x, y);
        for (int shift : {16, 8, 0, 24}) rgba.push_back(static_cast<uint8_t>(p >> shift));
      }
    }
    const std::string path = (folder / name).string();
    EXPECT_TRUE(write_png_file(path, rgba.data(), w, h));
    return path;
  }
  CInstance* Screen() {
    screens.push_back(InstanceOf(InstanceCreate(0, 100, obj::obj_avatar_edit)));
    return screens.back();
  }
  // Opens the screen and clicks the avatar box with `picked` as the
  // dialog's answer.
  CInstance* Import(const std::string& picked, CInstance* screen = nullptr) {
    if (!screen) screen = Screen();
    As(screen, [&] { ksc_Object_obj_avatar_edit_Draw_0(screen, screen); });
    Picked() = picked;
    As(screen, [&] {
      Recorded().mouseX = Self(v::avatar_x).Real() + 10;
      Recorded().mouseY = Self(v::avatar_y).Real() + 10;
    });
    Recorded().click = true;
    As(screen, [&] { ksc_Object_obj_avatar_edit_Draw_0(screen, screen); });
    Recorded().click = false;
    return screen;
  }
  // Pixel (x, y) of "image.avt" as 0xAARRGGBB (0 without a whole file).
  uint32_t AvatarPixel(int x, int y) {
    const std::string avt = ReadSaveFile(folder, "image.avt");
    if (avt.size() != 16384) return 0;
    const size_t at = (static_cast<size_t>(y) * 64 + x) * 4;
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(avt[at + i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  }

  gfxtest::DeviceHarness harness;
  std::vector<CInstance*> screens;
};

TEST_F(AvatarImport, APictureIsScaledToCoverTheSquareAndStoredAsRawPixels) {
  // 32 x 16: left half red, right half green, a blue column at x = 15 and 16.
  const std::string png = Picture("Pic.PNG", 32, 16, [](int x, int) -> uint32_t {
    if (x == 15 || x == 16) return 0xFF0000FFu;
    return x < 16 ? 0xFFFF0000u : 0xFF00FF00u;
  });
  Import(png);
  ASSERT_EQ(ReadSaveFile(folder, "image.avt").size(), 16384u);
  // Scaled by 4 to 128 x 64, the middle 64 columns kept: source columns 8 to
  // 23, so the blue columns land at 28-35.
  EXPECT_EQ(AvatarPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(AvatarPixel(27, 63), 0xFFFF0000u);
  EXPECT_EQ(AvatarPixel(28, 10), 0xFF0000FFu);
  EXPECT_EQ(AvatarPixel(35, 40), 0xFF0000FFu);
  EXPECT_EQ(AvatarPixel(36, 0), 0xFF00FF00u);
  EXPECT_EQ(AvatarPixel(63, 63), 0xFF00FF00u);
}

TEST_F(AvatarImport, TransparentPartsComeOutBlackAndASecondImportReplacesTheFirst) {
  CInstance* screen = Import(Picture("a.png", 64, 64, [](int x, int) { return x < 32 ? 0u : 0xFFFFFFFFu; }));
  EXPECT_EQ(AvatarPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(AvatarPixel(40, 5), 0xFFFFFFFFu);
  Import(Picture("b.png", 64, 64, [](int, int) { return 0xFF102030u; }), screen);
  EXPECT_EQ(AvatarPixel(0, 0), 0xFF102030u);
  // The screen holds one background at a time and leaving deletes it.
  const Value shown = Of(screen, v::user_avatar).Get();
  As(screen, [&] {
    EXPECT_EQ(Call(bi::background_exists, shown), Value(1));
    EXPECT_EQ(Call(bi::background_exists, shown + 1), Value(0));
    ksc_Object_obj_avatar_edit_Destroy_0(screen, screen);
    EXPECT_EQ(Call(bi::background_exists, shown), Value(0));
  });
}

TEST_F(AvatarImport, NothingButAnExistingPictureIsImported) {
  WriteSaveFile(folder, "image.avt", std::string(16384, '\x07'));
  WriteSaveFile(folder, "pic.bmp", "BM");
  WriteSaveFile(folder, "broken.png", "not a png");
  // A PNG whose header reads but whose pixels do not decode.
  Picture("damaged.png", 8, 8, [](int, int) { return 0xFF336699u; });
  std::string damaged = ReadSaveFile(folder, "damaged.png");
  const size_t idat = damaged.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  damaged.replace(idat + 4, 16, std::string(16, '\xFF'));
  WriteSaveFile(folder, "damaged.png", damaged);
  for (const std::string& picked :
       {std::string(""), (folder / "pic.bmp").string(), (folder / "none.png").string(),
        (folder / "broken.png").string(), (folder / "damaged.png").string(), (folder / "noextension").string()}) {
    SCOPED_TRACE(picked);
    Import(picked);
    EXPECT_EQ(ReadSaveFile(folder, "image.avt"), std::string(16384, '\x07'));
  }
}

TEST_F(AvatarImport, AStoredAvatarIsShownAtOnceAndCopiedAsPng) {
  WriteSaveFile(folder, "image.avt", std::string(16384, '\x40'));
  CInstance* screen = Screen();
  As(screen, [&] { ksc_Object_obj_avatar_edit_Draw_0(screen, screen); });
  EXPECT_EQ(Of(screen, v::show_default_avatar).Get(), Value(0));
  EXPECT_TRUE(Exists("avatar.png"));
  // A file of another size is no avatar: the placeholder stays.
  WriteSaveFile(folder, "image.avt", std::string(100, '\x40'));
  CInstance* other = Screen();
  As(other, [&] { ksc_Object_obj_avatar_edit_Draw_0(other, other); });
  EXPECT_EQ(Of(other, v::show_default_avatar).Get(), Value(1));
}

}  // namespace
}  // namespace gametest
