// The countdown flare's 24 frames and the set-up screen's backdrop, read from
// the recorded draw calls.
#include <vector>

#include "assets/resource_ids.h"
#include "game/lobby/scripts.h"
#include "runner/world/object.h"
#include "ui_fixture.h"

namespace gametest {
namespace {

namespace obj = velmorant::res::object;
namespace bg = velmorant::res::background;

// Fixture that reads drawing from recorded calls. Two more draw functions are bound to the
// recorder, and Draw begins with Frame so that Calls returns the calls of the latest Draw alone.
class LobbyEffects : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Function_Rebind("draw_set_alpha", RecordCall);
    Function_Rebind("draw_background_stretched", RecordCall);
  }
  void Draw(CInstance* i) {
    Frame();
    PerformEventOnInstance(i, i, kEventDraw, 0);
  }
};

TEST_F(LobbyEffects, FlareGrowsAndFadesOverTwentyFourFramesThenGoes) {
  CInstance* flare = InstanceOf(InstanceCreate(892, 525, obj::obj_count_flare));
  std::vector<DrawCall> frames;
  // The limit of 30 lies above the expected 24 so that a flare living too long is noticed. The
  // existence test comes before each Draw because the flare destroys itself.
  for (int f = 0; f < 30 && InstanceExists(obj::obj_count_flare); ++f) {
    Draw(flare);
    for (const DrawCall& c : Calls("draw_sprite_ext")) frames.push_back(c);
  }
  ASSERT_EQ(frames.size(), 24u);
  EXPECT_FALSE(InstanceExists(obj::obj_count_flare));
  EXPECT_EQ(frames[0].Num(0), velmorant::res::sprite::spr_ring);
  EXPECT_EQ(frames[0].Num(2), 892);
  EXPECT_EQ(frames[0].Num(3), 525);
  EXPECT_DOUBLE_EQ(frames[0].Num(4), 2.1);
  EXPECT_DOUBLE_EQ(frames[0].Num(8), 0.7);
  // Over the 23 steps between first and last frame the scale grows by 0.46, or 0.02 a frame, and
  // the alpha falls by 0.69, or 0.03 a frame. The tolerance allows for rounding.
  EXPECT_NEAR(frames[23].Num(4), 2.56, 1e-9);
  EXPECT_NEAR(frames[23].Num(8), 0.01, 1e-9);
  EXPECT_EQ(frames[23].Num(7), 16777215);
}

TEST_F(LobbyEffects, BackdropDarkensTheLobbyOrVeilsTheMenuAndOutlivesItsParentByOneDraw) {
  const int32_t parent = InstanceCreate(0, 0, obj::obj_specify);
  CInstance* backdrop = InstanceOf(InstanceCreate(0, 0, obj::obj_backdrop));
  Of(backdrop, v::parent) = parent;
  Draw(backdrop);
  ASSERT_EQ(Calls("draw_background_stretched").size(), 1u);
  EXPECT_EQ(Calls("draw_background_stretched")[0].Num(0), bg::bg_menu);
  ASSERT_EQ(Calls("draw_set_alpha").size(), 2u);
  // The alpha is held in single precision, so the expected value is narrowed too; a plain double
  // 0.7 would not compare equal.
  EXPECT_DOUBLE_EQ(Calls("draw_set_alpha")[0].Num(0), static_cast<float>(0.7));
  EXPECT_EQ(Calls("draw_rectangle").size(), 1u);

  // With a lobby present the menu picture is left out and the darkening is stronger, 0.92 in place
  // of 0.7.
  const int32_t lobby = InstanceCreate(0, 0, obj::obj_lobby);
  Draw(backdrop);
  EXPECT_TRUE(Calls("draw_background_stretched").empty());
  EXPECT_DOUBLE_EQ(Calls("draw_set_alpha")[0].Num(0), static_cast<float>(0.92));
  (void)lobby;

  With(parent, [] { Call(bi::instance_destroy); });
  Draw(backdrop);
  EXPECT_EQ(Calls("draw_rectangle").size(), 1u);  // painted once more
  EXPECT_FALSE(InstanceExists(obj::obj_backdrop));
}

}  // namespace
}  // namespace gametest
