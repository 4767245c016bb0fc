// The pixel probe: the colour value under the mouse written beside it on
// every Draw, and the grid loaded from "Save.ini" on the third Draw only.
#include <fstream>

#include "tests/support/core_tables.h"
#include "game/common/resources.h"
#include "game/taunts/scripts.h"
#include "hud_fixture.h"
#include "runner/core/builtin_vars.h"

namespace gametest {
namespace {

struct ProbeInput {
  double x = 0, y = 0;
  std::vector<std::pair<double, double>> asked;  // the points given to draw_getpixel
  std::vector<std::vector<double>> backgrounds;  // the arguments of each draw_background
};
ProbeInput& In() {
  static ProbeInput in;
  return in;
}

// bg_pool's size, which the loaded grid takes.
constexpr int kPoolWidth = 665, kPoolHeight = 128;

class PixelProbe : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The package's backgrounds, whose size the loaded grid takes.
    LoadDrawResources();
    In() = ProbeInput{};
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = [] { return In().x; }; });
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = [] { return In().y; }; });
    Function_Rebind("draw_getpixel", [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
      In().asked.emplace_back(RValue_ToReal(&args[0]), RValue_ToReal(&args[1]));
      *result = MakeReal(0x10203 * In().asked.size());
    });
    Function_Rebind("draw_background", [](RValue*, CInstance*, CInstance*, int argc, RValue* args) {
      In().backgrounds.emplace_back();
      for (int i = 0; i < argc; ++i) In().backgrounds.back().push_back(RValue_ToReal(&args[i]));
    });
    probe = InstanceOf(InstanceCreate(0, 0, obj::obj_test_pixel));
  }
  void TearDown() override {
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = nullptr; });
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = nullptr; });
    FreeDrawResources();
    HudTest::TearDown();
  }
  void Draw() {
    As(probe, [&] { ksc_Object_obj_test_pixel_Draw_0(probe, probe); });
  }
  Value Var(v::Instance var) {
    Value out;
    As(probe, [&] { out = Self(var).Get(); });
    return out;
  }
  Value Grid(bi::Builtin routine, std::initializer_list<Value> cell = {}) {
    Value out;
    As(probe, [&] {
      std::vector<Value> at(cell);
      out = at.empty() ? Call(routine, Self(v::grid)) : Call(routine, Self(v::grid), at[0], at[1]);
    });
    return out;
  }
  CInstance* probe = nullptr;
};

TEST_F(PixelProbe, WritesTheColourUnderTheMouseBesideIt) {
  In().x = 120;
  In().y = 45;
  Draw();
  EXPECT_EQ(In().backgrounds, (std::vector<std::vector<double>>{{bg::bg_pool, 0, 0}}));
  ASSERT_EQ(In().asked.size(), 1u);
  EXPECT_EQ(In().asked[0], std::make_pair(120.0, 45.0));
  ASSERT_EQ(Recorded().texts.size(), 1u);
  EXPECT_EQ(Recorded().texts[0].x, 130);
  EXPECT_EQ(Recorded().texts[0].y, 445);
  EXPECT_EQ(Recorded().texts[0].text, "66051");  // 3 + 2 * 256 + 1 * 65536
}

TEST_F(PixelProbe, TheThirdDrawLoadsTheSavedGridOnce) {
  // A 665 x 128 grid with two marked cells, saved as the game would find it.
  Value source;
  As(self, [&] {
    source = Call(bi::ds_grid_create, kPoolWidth, kPoolHeight);
    Call(bi::ds_grid_set, source, 0, 0, 7);
    Call(bi::ds_grid_set, source, kPoolWidth - 1, kPoolHeight - 1, 99);
  });
  const std::string text = CallNamed("ds_grid_write", {source}).Text();
  std::ofstream(folder / "Save.ini") << "[Save]\n0=" << text << "\n";

  Draw();
  Draw();
  EXPECT_EQ(Grid(bi::ds_grid_width), 1);
  Draw();
  EXPECT_EQ(Grid(bi::ds_grid_width), kPoolWidth);
  EXPECT_EQ(Grid(bi::ds_grid_height), kPoolHeight);
  EXPECT_EQ(Grid(bi::ds_grid_get, {0, 0}), 7);
  EXPECT_EQ(Grid(bi::ds_grid_get, {kPoolWidth - 1, kPoolHeight - 1}), 99);
  EXPECT_EQ(Var(v::str), "");
  EXPECT_EQ(Var(v::virgin), 3);

  // Later Draws keep the grid they have, whatever the file says now.
  std::ofstream(folder / "Save.ini") << "[Save]\n0=\n";
  As(probe, [&] { Call(bi::ds_grid_set, Self(v::grid), 0, 0, 8); });
  Draw();
  Draw();
  EXPECT_EQ(Grid(bi::ds_grid_get, {0, 0}), 8);
  EXPECT_EQ(Var(v::virgin), 5);
}

TEST_F(PixelProbe, WithoutTheFileTheGridStillTakesThePoolsSize) {
  for (int i = 0; i < 3; ++i) Draw();
  EXPECT_EQ(Grid(bi::ds_grid_width), kPoolWidth);
  EXPECT_EQ(Grid(bi::ds_grid_height), kPoolHeight);
  EXPECT_FALSE(Exists("Save.ini"));  // reading writes nothing
}

}  // namespace
}  // namespace gametest
