// The colour wheel: the ring it draws, picking from the colour grid while the
// left button is held, and the two typed colour codes.
#include <cmath>
#include <map>
#include <tuple>

#include "tests/support/core_tables.h"
#include "game/taunts/scripts.h"
#include "hud_fixture.h"
#include "runner/core/builtin_vars.h"

namespace gametest {
namespace {

struct WheelInput {
  double x = 0, y = 0;
  bool held = false;
  std::vector<std::tuple<int, int, uint32_t>> points;
};
WheelInput& In() {
  static WheelInput in;
  return in;
}

constexpr double kCx = 400, kCy = 300;

class ColourWheel : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    In() = WheelInput{};
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = [] { return In().x; }; });
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = [] { return In().y; }; });
    Function_Rebind("mouse_check_button", [](RValue* result, CInstance*, CInstance*, int, RValue*) {
      *result = MakeReal(In().held ? 1 : 0);
    });
    Function_Rebind("draw_point_colour", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
      In().points.emplace_back(static_cast<int>(RValue_ToReal(&args[0])), static_cast<int>(RValue_ToReal(&args[1])),
                               static_cast<uint32_t>(RValue_ToReal(&args[2])));
    });
    Function_Rebind("draw_sprite", [](RValue*, CInstance*, CInstance*, int, RValue*) {});
    As(self, [] {
      Global(g::colour_grid) = Call(bi::ds_grid_create, 380, 380);
      Call(bi::ds_grid_set, Global(g::colour_grid), 370, 190, 4242);    // 180 right of the centre
      Call(bi::ds_grid_set, Global(g::colour_grid), 60, 190, "777");    // 130 left of it, a text
      Call(bi::ds_grid_set, Global(g::colour_grid), 190, 345, "5151");  // 155 below it, a text
      Global(g::player_color) = 99;
    });
    wheel = InstanceOf(InstanceCreate(kCx, kCy, obj::obj_colour_wheel));
  }
  void TearDown() override {
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseX = nullptr; });
    EditCoreHost([](CoreHostInterface& h) { h.builtinVars.mouseY = nullptr; });
    HudTest::TearDown();
  }
  void Frame(double dx, double dy, bool held, const char* typed = nullptr) {
    In().x = kCx + dx;
    In().y = kCy + dy;
    In().held = held;
    if (typed) As(self, [&] { SetBuiltin(bv::keyboard_string, typed); });
    As(wheel, [&] { ksc_Object_obj_colour_wheel_Draw_0(wheel, wheel); });
  }
  double Colour() {
    double c = 0;
    As(self, [&] { c = Global(g::player_color).Get().Real(); });
    return c;
  }
  std::string Typed() {
    std::string t;
    As(self, [&] { t = Builtin(bv::keyboard_string).Text(); });
    return t;
  }
  CInstance* wheel = nullptr;
};

TEST_F(ColourWheel, TheRingSpansBothRadiiWithRedRightAndCyanLeft) {
  std::map<std::pair<int, int>, uint32_t> drawn;
  for (auto [i, j, c] : In().points) drawn[{i, j}] = c;
  for (auto [at, c] : drawn) {
    const double d = std::hypot(190.0 - at.first, 190.0 - at.second);
    ASSERT_TRUE(d >= 130 - 1e-9 && d <= 180 + 1e-9) << at.first << "," << at.second;
  }
  EXPECT_TRUE(drawn.count({370, 190}));  // exactly 180 from the centre
  EXPECT_TRUE(drawn.count({60, 190}));   // exactly 130
  EXPECT_FALSE(drawn.count({190, 190}));
  const uint32_t right = drawn[{360, 190}], left = drawn[{20, 190}];
  EXPECT_EQ(right & 0xFF, 255u);  // red
  EXPECT_LE((right >> 8) & 0xFF, 6u);
  EXPECT_LE(left & 0xFF, 6u);  // cyan: green and blue
  EXPECT_GE((left >> 8) & 0xFF, 250u);
  EXPECT_GE((left >> 16) & 0xFF, 250u);
}

TEST_F(ColourWheel, HoldingOnTheRingPicksTheGridColourAndTheHoleDoesNot) {
  Frame(180, 0, true);
  EXPECT_EQ(Colour(), 4242);
  Frame(0, 155, true);
  EXPECT_EQ(Colour(), 5151);
  Frame(-130, 0, true);  // on the inner edge: the hole
  EXPECT_EQ(Colour(), 5151);
  Frame(0, 0, false);          // released: nothing
  Frame(181, 0, true, "abc");  // outside, but the typed text is still cleared
  EXPECT_EQ(Colour(), 5151);
  EXPECT_EQ(Typed(), "");
}

TEST_F(ColourWheel, TypedCodesGiveBlackOrWhite) {
  const struct {
    const char* typed;
    bool held;
    double colour;
  } cases[] = {
      {"xyzpaintmedark", false, 0},
      {"paintmesnow", false, 16777215},
      {"PAINTMEDARK", false, 16777215},
      {"paintmedarkpaintmesnow", false, 0},  // black is sought first and clears the text
      {"paintmesnow", true, 0},              // a held button clears the text first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Frame(0, 0, c.held, c.typed);
    EXPECT_EQ(Colour(), c.colour);
  }
}

}  // namespace
}  // namespace gametest
