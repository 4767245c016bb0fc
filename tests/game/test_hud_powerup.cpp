// The pick-up text: its lines, the spin toward the middle of the view, the
// sounds, the fade and the end.
#include <cmath>
#include <utility>
#include <vector>

#include "hud_fixture.h"
#include "game/common/resources.h"

namespace gametest {
namespace {

class HudPowerup : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    As(self, [] { Global(g::speed_divider) = 1; });
    CInstance* player = InstanceOf(InstanceCreate(0, 0, obj::obj_player));
    As(player, [] {
      Self(v::weapons_max) = 6;
      const std::pair<int, const char*> names[] = {{0, "Snowball Gun"}, {2, "Rocket Launcher"}, {6, "Health"}};
      for (const auto& [w, name] : names) Self(v::weapon_name).Set(w, name);
      for (int w = 0; w <= 6; ++w) {
        Self(v::weapon_clip).Set(w, 5 * (w + 1));
        Self(v::weapon_parcel_col).Set(w, 100 + w);
        Self(v::weapon_ribbon_col).Set(w, 200 + w);
      }
    });
  }
  CInstance* Text(double x, double y, int item) {
    Run(Powerup_Text, {x, y, item});
    Value id;
    As(self, [&] { id = Self(v::pwr); });
    return InstanceOf(id);
  }
  static void Draw(CInstance* text) {
    detail::Scope scope(text, text);
    ksc_Object_obj_powerup_text_Draw_0(text, text);
  }
  size_t Played(int snd) const {
    size_t n = 0;
    for (const auto& s : Recorded().sounds) n += s[1] == snd;
    return n;
  }
};

TEST_F(HudPowerup, LinesForAmmunitionAndTheHealthPack) {
  struct Case {
    int item;
    const char* name;
    const char* lines;
  } cases[] = {{2, "Rocket Launcher", "15 x\r     \rammo!!"}, {6, "Health", "35 +\r     \rpack!!"}};
  for (const Case& c : cases) {
    Recorded().transformedTexts.clear();
    Draw(Text(0, 0, c.item));
    EXPECT_EQ(Recorded().transformedTexts, (std::vector<std::string>{c.name, c.lines})) << c.item;
  }
}

TEST_F(HudPowerup, SpinsTwelveFramesFadesAndEndsAtFrame79) {
  double cx = 0, cy = 0;
  As(self, [&] {
    cx = (Builtin(bv::view_xview) + Builtin(bv::view_wview) * 0.5).Real();
    cy = (Builtin(bv::view_yview) + Builtin(bv::view_hview) * 0.5).Real() - 70;
  });
  CInstance* text = Text(cx + 1000, cy - 1000, 0);
  for (int frame = 1; frame <= 12; ++frame) Draw(text);
  EXPECT_EQ(Played(snd::snd_spin), 3u);  // at the start and after each of the two turns
  EXPECT_TRUE(Recorded().stopped.empty());
  // Still 1000 - 12 * 25 pixels away on each axis.
  EXPECT_EQ(text->x, cx + 700);
  EXPECT_EQ(text->y, cy - 700);
  Draw(text);  // frame 13
  EXPECT_EQ(Recorded().stopped, std::vector<double>{snd::snd_spin});
  EXPECT_EQ(Played(snd::snd_fly_by), 1u);
  EXPECT_EQ(text->x, cx);
  EXPECT_EQ(text->y, cy);
  for (int frame = 14; frame <= 78; ++frame) Draw(text);
  EXPECT_TRUE(text->Live());
  Draw(text);  // frame 79: drawn once more, then gone
  EXPECT_FALSE(InstanceExists(Value(static_cast<double>(text->id))));
  // It grew 0.08 a frame from 0.1, and stopped at the font's own size.
  const std::vector<double>& second = Recorded().transformed[2];
  EXPECT_NEAR(second[4], 0.1 + 0.08 * 2, 1e-9);
  EXPECT_NEAR(second[5], (0.1 + 0.08 * 2) * 1.3, 1e-9);
  const std::vector<double>& last = Recorded().transformed.back();
  EXPECT_NEAR(last[4], 1, 1e-9);
  EXPECT_NEAR(last[5], 1.3, 1e-9);
  EXPECT_EQ(Played(snd::snd_fly_by), 1u);
}

TEST_F(HudPowerup, TextsShownAtOnceKeepApartAndAFreedLaneIsTakenAgain) {
  double cx = 0, cy = 0;
  As(self, [&] {
    cx = (Builtin(bv::view_xview) + Builtin(bv::view_wview) * 0.5).Real();
    cy = (Builtin(bv::view_yview) + Builtin(bv::view_hview) * 0.5).Real() - 70;
  });
  std::vector<CInstance*> texts;
  for (int i = 0; i < 4; ++i) texts.push_back(Text(cx, cy, 0));
  for (int frame = 1; frame <= 13; ++frame) {
    for (CInstance* t : texts) Draw(t);
  }
  // The middle, left and right of it, then the middle a row lower.
  const std::pair<double, double> expected[] = {{cx, cy}, {cx - 300, cy}, {cx + 300, cy}, {cx, cy + 160}};
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i]->x, expected[i].first) << i;
    EXPECT_EQ(texts[i]->y, expected[i].second) << i;
  }
  // The left one ends; a new text takes its lane, not a fifth.
  const double left = texts[1]->id;
  for (int frame = 14; frame <= 79; ++frame) Draw(texts[1]);
  ASSERT_FALSE(InstanceExists(Value(left)));
  CInstance* next = Text(cx, cy, 0);
  for (int frame = 1; frame <= 13; ++frame) Draw(next);
  EXPECT_EQ(next->x, cx - 300);
  EXPECT_EQ(next->y, cy);
}

}  // namespace
}  // namespace gametest
