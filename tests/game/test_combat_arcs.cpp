// The fuse arcs (points and sprite frames, and where their burning tip is)
// and the lightning bolt's segments.
#include <cmath>
#include <string>
#include <vector>

#include "combat_fixture.h"
#include "game/combat/scripts.h"

namespace gametest {
namespace {

struct DrawCall {
  std::string what;
  std::vector<double> args;
};

std::vector<DrawCall>& Calls() {
  static std::vector<DrawCall> calls;
  return calls;
}

class CombatArcs : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    Calls().clear();
    Function_Rebind("draw_point", [](RValue*, CInstance*, CInstance*, int n, RValue* a) { Push("point", n, a); });
    Function_Rebind("draw_sprite_ext", [](RValue*, CInstance*, CInstance*, int n, RValue* a) { Push("sprite", n, a); });
    Function_Rebind("draw_line_width", [](RValue*, CInstance*, CInstance*, int n, RValue* a) { Push("line", n, a); });
    Function_Rebind("draw_set_alpha", [](RValue*, CInstance*, CInstance*, int n, RValue* a) {
      Push("alpha", n, a);
      Alpha() = RValue_ToReal(&a[0]);
    });
    Function_Rebind("draw_get_alpha",
                    [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(Alpha()); });
    Function_Rebind("draw_set_colour", [](RValue*, CInstance*, CInstance*, int n, RValue* a) { Push("colour", n, a); });
    Alpha() = 0.5;
  }
  static double& Alpha() {
    static double alpha = 1;
    return alpha;
  }
  static void Push(const char* what, int n, RValue* a) {
    DrawCall c{what, {}};
    for (int i = 0; i < n; ++i) c.args.push_back(RValue_ToReal(&a[i]));
    Calls().push_back(c);
  }
  std::vector<DrawCall> Of(const std::string& what) {
    std::vector<DrawCall> out;
    for (const DrawCall& c : Calls()) {
      if (c.what == what) out.push_back(c);
    }
    return out;
  }
  Value Flame(v::Instance var) {
    Value out;
    As(self, [&] { out = Self(var); });
    return out;
  }
};

TEST_F(CombatArcs, PointArcsDrawEveryRingAndKeepTheMiddleRingsTip) {
  // Half width 0: nothing, the tip untouched.
  As(self, [] {
    Self(v::_flame_x) = -7;
    Self(v::_flame_y) = -7;
  });
  Run(Draw_Semi_Circle, {100, 100, 22, 0, 0, 90, 0.01, 0, 1});
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Flame(v::_flame_x), Value(-7));

  // Start equal to end: one point per ring, radius 19 to 24; mode -1 keeps
  // the middle ring's (radius 22) point.
  Run(Draw_Semi_Circle, {100, 100, 22, 0, 0, 0, 0.01, 3, -1});
  const std::vector<DrawCall> points = Of("point");
  ASSERT_EQ(points.size(), 6u);
  for (size_t k = 0; k < points.size(); ++k) EXPECT_NEAR(points[k].args[0], 100 + 19 + k, 1e-6) << k;
  EXPECT_NEAR(Flame(v::_flame_x).Real(), 122, 1e-6);
  EXPECT_NEAR(Flame(v::_flame_y).Real(), 100, 1e-6);

  // Mode 1 keeps the last point of the middle ring, at the largest angle not
  // past the end: a quarter turn in steps of 0.5 stops at 1.5 radians.
  Calls().clear();
  Run(Draw_Semi_Circle, {0, 0, 10, 0, 0, 90, 0.5, 1, 1});
  EXPECT_EQ(Of("point").size(), 2u * 4);
  EXPECT_NEAR(Flame(v::_flame_x).Real(), 10 * std::cos(1.5), 1e-5);
  EXPECT_NEAR(Flame(v::_flame_y).Real(), 10 * std::sin(1.5), 1e-5);
}

TEST_F(CombatArcs, TheFuseSpritesFrameFollowsTheAngleItCovers) {
  struct FrameCase {
    double start, end, side, frame;
  };
  const FrameCase cases[] = {
      {188, 0, 1, 44},  {188, 176, 1, 0}, {188, 180, 1, 0}, {188, 400, 1, 0}, {188, 188, -1, 47},  // no upper limit
      {-8, 188, -1, 0},
  };
  for (const FrameCase& c : cases) {
    Calls().clear();
    Run(Draw_Semi_Circle_Sprite, {50, 60, 22, 30, c.start, c.end, c.side});
    const std::vector<DrawCall> sprites = Of("sprite");
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].args[1], c.frame) << c.start << " " << c.end;
    EXPECT_EQ(sprites[0].args[5], c.side);
    EXPECT_EQ(sprites[0].args[6], -30);
    // The tip lies on the radius whatever the frame.
    EXPECT_NEAR(std::hypot(Flame(v::_flame_x).Real() - 50, Flame(v::_flame_y).Real() - 60), 22, 1e-4);
  }
  // Side 1 puts the tip at base + start + end degrees.
  Run(Draw_Semi_Circle_Sprite, {0, 0, 22, 0, 0, 90, 1});
  EXPECT_NEAR(Flame(v::_flame_x).Real(), 0, 1e-4);
  EXPECT_NEAR(Flame(v::_flame_y).Real(), 22, 1e-4);
}

TEST_F(CombatArcs, LightningRunsFromStartToEndGlowUnderCoreAndRestoresTheAlpha) {
  // No length: nothing drawn.
  EXPECT_EQ(Run(Draw_Lightning, {10, 10, 10, 10, 6, 1, 255, 65535}), Value(0));
  EXPECT_TRUE(Calls().empty());

  // Shorter than the first step: one straight segment.
  EXPECT_EQ(Run(Draw_Lightning, {10, 10, 14, 10, 6, 0, 255, 65535}), Value(0));
  std::vector<DrawCall> lines = Of("line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].args, (std::vector<double>{10, 10, 14, 10, 6 * 0.3}));

  Calls().clear();
  const Value joints = Run(Draw_Lightning, {0, 100, 300, 100, 10, 1, 255, 65535});
  lines = Of("line");
  ASSERT_EQ(lines.size(), 2 * (static_cast<size_t>(joints.Int()) + 1));
  EXPECT_GE(joints.Int(), 300 / 24);
  EXPECT_LE(joints.Int(), 300 / 5);
  for (size_t k = 0; k < lines.size(); k += 2) {
    EXPECT_EQ(lines[k].args[4], 10) << "glow first";
    EXPECT_NEAR(lines[k + 1].args[4], 3, 1e-9) << "then the core";
    // A joint strays at most 12 pixels to either side of the line.
    EXPECT_LE(std::fabs(lines[k].args[3] - 100), 12 + 1e-4);
    if (k > 0) {
      EXPECT_EQ(lines[k].args[0], lines[k - 1].args[2]) << "segments join";
    }
  }
  EXPECT_EQ(lines.back().args[2], 300);
  EXPECT_EQ(lines.back().args[3], 100);
  EXPECT_DOUBLE_EQ(Calls().back().args[0], 0.5) << "alpha restored last";
  EXPECT_DOUBLE_EQ(Of("alpha")[0].args[0], 0.5 * 0.2);
  EXPECT_DOUBLE_EQ(Of("alpha")[1].args[0], 0.5 * 0.7);
}

}  // namespace
}  // namespace gametest
