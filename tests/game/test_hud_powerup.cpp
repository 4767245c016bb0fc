// The pick-up text: its lines, the spin toward the middle of the view, the
// sounds, the fade and the end.
#include <algorithm>
#include <cmath>
#include <cstdint>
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
      const std::pair<int, const char*> names[] = {
          {0, "Snowball Gun"}, {1, "Submachine Gun"}, {2, "Rocket Launcher"}, {3, "Grenade Launcher"},
          {4, "Shotgun"},      {5, "Flamethrower"},   {6, "Health"}};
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

// A standing text is whole as long as its plates are, through the first
// three quarters of its fade, then fades out with them over the last
// quarter: it never fades on a whole plate.
TEST_F(HudPowerup, TextStaysWholeWithItsPlatesThenFadesWithThem) {
  CInstance* text = Text(0, 0, 2);
  for (int frame = 1; frame <= 12; ++frame) Draw(text);
  bool wholeInFade = false, fadedOut = false;
  for (int frame = 13; frame <= 78; ++frame) {
    Recorded().transformed.clear();
    Draw(text);
    double fade = 0;
    As(text, [&] { fade = Self(v::alpha).Real(); });
    ASSERT_EQ(Recorded().transformed.size(), 2u) << frame;
    for (const std::vector<double>& line : Recorded().transformed) {
      EXPECT_NEAR(line[7], fade >= 0.25 ? 1 : 4 * fade, 0.004) << frame;  // kept in 255ths
    }
    wholeInFade = wholeInFade || (fade < 0.3 && fade >= 0.25);
    fadedOut = fadedOut || fade < 0.1;
  }
  EXPECT_TRUE(wholeInFade);
  EXPECT_TRUE(fadedOut);
}

// What falls through the scene (the supply drops, the parcels, the snow and
// the rain) and the crosshair are drawn before the pick-up text, so none lies
// over it; the HUD's radar and the boards are drawn after it. The rule
// handler's centre text shares its depth and, made with the map before any
// pick-up, is drawn after it too: the room draws the newer of two instances
// of one depth first.
TEST_F(HudPowerup, DrawnOverWhatFallsAndUnderTheCentreTextAndTheHud) {
  CInstance* handler = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_type_handler);
  CInstance* text = g_WorldGame.room->AddInstance(0, 0, obj::obj_powerup_text);
  for (int32_t under : {obj::obj_parachute, obj::obj_parcel, obj::obj_weather, obj::obj_rain, obj::obj_crosshair}) {
    EXPECT_GT(g_WorldGame.room->AddInstance(0, 0, under)->depth, text->depth) << under;
  }
  for (int32_t over : {obj::obj_radar, obj::obj_score_board, obj::obj_screen_text}) {
    EXPECT_LT(g_WorldGame.room->AddInstance(0, 0, over)->depth, text->depth) << over;
  }
  ASSERT_EQ(handler->depth, text->depth);
  // The pass runs from the list's tail to its head.
  std::vector<CInstance*> drawn;
  for (CInstance* i = g_WorldGame.room->active.tail; i; i = i->prev) {
    if (i == handler || i == text) drawn.push_back(i);
  }
  EXPECT_EQ(drawn, (std::vector<CInstance*>{text, handler}));
}

// Texts shown at once all stand at the same point, 70 pixels above the
// view's middle, wherever each came from.
TEST_F(HudPowerup, TextsShownAtOnceAllStandAboveTheViewsMiddle) {
  double cx = 0, cy = 0;
  As(self, [&] {
    cx = (Builtin(bv::view_xview) + Builtin(bv::view_wview) * 0.5).Real();
    cy = (Builtin(bv::view_yview) + Builtin(bv::view_hview) * 0.5).Real() - 70;
  });
  std::vector<CInstance*> texts;
  const std::pair<double, double> from[] = {{cx, cy}, {cx - 200, cy + 90}, {cx + 400, cy - 50}, {cx, cy + 300}};
  for (const auto& [x, y] : from) texts.push_back(Text(x, y, 0));
  for (int frame = 1; frame <= 13; ++frame) {
    for (CInstance* t : texts) Draw(t);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i]->x, cx) << i;
    EXPECT_EQ(texts[i]->y, cy) << i;
  }
}

// The relative luminance of a colour held as 0xBBGGRR, and the contrast
// ratio of two such colours.
double LuminanceOf(double colour) {
  const int32_t c = static_cast<int32_t>(colour);
  double l = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};  // red, green, blue
  for (int k = 0; k < 3; ++k) {
    const double v = ((c >> (8 * k)) & 0xFF) / 255.0;
    l += weights[k] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return l;
}
double Contrast(double a, double b) {
  const double la = LuminanceOf(a), lb = LuminanceOf(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Plate {
  double colour, x1, y1, x2, y2;
};
std::vector<Plate>& Plates() {
  static std::vector<Plate> plates;
  return plates;
}

// Whatever the map behind it, a standing text's colours read on the plates
// drawn behind them, at 3:1 or more (the text is large): the six guns'
// parcel and ribbon colours (from green and red to orange, purple and
// magenta) and the health pack's white and red. Each line has a plate of its
// own, with the scene showing between them: the amount's above, the kind's
// below, the name's across the text's point. While the text spins in, the
// same plates turn with it: each drawn as two triangles that share the
// rectangle's diagonal, centred on the text, its top edge at the text's angle.
TEST_F(HudPowerup, EachWeaponsColoursReadOnThePlatesBehindThem) {
  static double colour = 0;
  Function_Rebind("draw_set_colour",
                  [](RValue*, CInstance*, CInstance*, int, RValue* args) { colour = RValue_ToReal(&args[0]); });
  Function_Rebind("draw_rectangle", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    Plates().push_back(
        {colour, RValue_ToReal(&args[0]), RValue_ToReal(&args[1]), RValue_ToReal(&args[2]), RValue_ToReal(&args[3])});
  });
  static std::vector<std::pair<double, std::vector<double>>> triangles;
  Function_Rebind("draw_triangle", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    std::vector<double> points;
    for (int i = 0; i < 6; ++i) points.push_back(RValue_ToReal(&args[i]));
    triangles.emplace_back(colour, points);
  });
  struct Case {
    int item;
    double name, amount;  // the colours of the name, and of the rounds and kind
  } cases[] = {{1, 32768, 255},        {2, 255, 16711680}, {3, 4235519, 8388736},
               {4, 16711935, 4235519}, {5, 16711680, 255}, {6, 0xFFFFFF, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    As(self, [&] {
      With(obj::obj_player, [&] {
        Self(v::weapon_parcel_col).Set(c.item, c.name);
        Self(v::weapon_ribbon_col).Set(c.item, c.amount);
      });
    });
    CInstance* text = Text(0, 0, c.item);
    std::vector<double> spinColours[3];  // of the turned plates: amount, kind, name
    for (int frame = 1; frame <= 12; ++frame) {
      SCOPED_TRACE(frame);
      Plates().clear();
      triangles.clear();
      Draw(text);
      double angle = 0;
      As(text, [&] { angle = Self(v::spin_angle).Real(); });
      if (angle == 0) {
        EXPECT_EQ(Plates().size(), 3u);
        continue;
      }
      ASSERT_EQ(triangles.size(), 6u);
      // The name's plate is centred on the text's point, the amount's and
      // the kind's on either side of it along the turned text.
      const auto middle = [&](int plate, int axis) {
        const std::vector<double>& p = triangles[2 * plate].second;
        return (p[axis] + p[4 + axis]) / 2;
      };
      for (int axis = 0; axis < 2; ++axis) {
        const double point = axis == 0 ? text->x : text->y;
        EXPECT_NEAR(middle(2, axis), point, 1e-6);
        EXPECT_NEAR((middle(0, axis) + middle(1, axis)) / 2, point, 1e-6);
      }
      for (int plate = 0; plate < 3; ++plate) {
        const auto &first = triangles[2 * plate], &second = triangles[2 * plate + 1];
        spinColours[plate].push_back(first.first);
        EXPECT_EQ(second.first, first.first);
        const std::vector<double>& p = first.second;
        EXPECT_NEAR(std::remainder(std::atan2(-(p[3] - p[1]), p[2] - p[0]) * 180 / M_PI - angle, 360), 0, 1e-6);
        EXPECT_EQ(second.second[0], p[0]);
        EXPECT_EQ(second.second[2], p[4]);
      }
    }
    Plates().clear();
    Draw(text);
    ASSERT_EQ(Plates().size(), 3u);
    const Plate &amount = Plates()[0], &kind = Plates()[1], &name = Plates()[2];
    EXPECT_GE(Contrast(c.amount, amount.colour), 3.0);
    EXPECT_GE(Contrast(c.amount, kind.colour), 3.0);
    EXPECT_GE(Contrast(c.name, name.colour), 3.0);
    EXPECT_FALSE(spinColours[0].empty());
    for (double spun : spinColours[0]) EXPECT_EQ(spun, amount.colour);
    for (double spun : spinColours[1]) EXPECT_EQ(spun, kind.colour);
    for (double spun : spinColours[2]) EXPECT_EQ(spun, name.colour);
    // The name's plate stands across the text's point, the amount's above
    // it and the kind's below it, as far off, with gaps between them.
    EXPECT_NEAR((name.y1 + name.y2) / 2, text->y, 1e-9);
    EXPECT_LT(amount.y2, name.y1);
    EXPECT_GT(kind.y1, name.y2);
    EXPECT_NEAR((amount.y1 + kind.y2) / 2, text->y, 1e-9);
    for (const Plate& plate : {amount, kind, name}) EXPECT_NEAR((plate.x1 + plate.x2) / 2, text->x, 1e-9);
    // The three plates are one width, the widest line's: the name's for a
    // long weapon name, the amount's or the kind's beside a short one.
    EXPECT_EQ(amount.x2 - amount.x1, name.x2 - name.x1);
    EXPECT_EQ(kind.x2 - kind.x1, name.x2 - name.x1);
    As(self, [&] { With(text->id, [] { InstanceDestroy(); }); });
  }
}

}  // namespace
}  // namespace gametest
