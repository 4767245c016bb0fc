// The countdown flare's 24 frames, the set-up screen's backdrop and the
// connection-end dialogs, read from the recorded draw calls under scripted
// mouse input.
#include <string>
#include <vector>

#include "assets/resource_ids.h"
#include "game/lobby/scripts.h"
#include "runner/world/object.h"
#include "ui_fixture.h"

namespace gametest {
namespace {

namespace obj = velmorant::res::object;
namespace bg = velmorant::res::background;
namespace spr = velmorant::res::sprite;

std::vector<std::string>& Pages() {
  static std::vector<std::string> pages;
  return pages;
}
void FakeUrlOpen(RValue* result, CInstance*, CInstance*, int, RValue* args) {
  Pages().push_back(Value::Of(args[0]).Text());
  *result = MakeReal(1);
}

class LobbyEffects : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Function_Rebind("draw_set_alpha", RecordCall);
    Function_Rebind("draw_background_stretched", RecordCall);
    Function_Rebind("url_open", FakeUrlOpen);
    Pages().clear();
  }
  // Moves the mouse and, when asked, presses the left button in the next frame.
  void At(double x, double y, bool press = false) {
    MouseAt(static_cast<int>(x), static_cast<int>(y));
    if (press) {
      Release();
      Frame();
      Press();
    }
    Frame();
  }
  // Where the dialogs' CONTINUE button is: the box is centred on the view.
  static double BoxLeft() {
    return Builtin(bv::view_xview).Real() + Builtin(bv::view_wview).Real() / 2 -
           Call(bi::sprite_get_width, spr::spr_gift_tag).Real() / 2 + 25;
  }
  static double BoxTop() {
    return Builtin(bv::view_yview).Real() + Builtin(bv::view_hview).Real() / 2 -
           Call(bi::sprite_get_height, spr::spr_gift_tag).Real() / 2 - 50;
  }
  void ClickContinue(CInstance* dialog) {
    At(BoxLeft() + 83, BoxTop() + 382 - 45 + 10, true);
    PerformEventOnInstance(dialog, dialog, kEventDraw, 0);
  }
  // The box's second line, as drawn in the dialog's next frame.
  std::string ShownText(CInstance* dialog) {
    Draw(dialog);
    std::vector<DrawCall> texts = Calls("draw_text_colour");
    return texts.size() > 14 ? texts[14].Text(2) : "";
  }
  void Draw(CInstance* i) {
    Frame();
    PerformEventOnInstance(i, i, kEventDraw, 0);
  }
};

TEST_F(LobbyEffects, FlareGrowsAndFadesOverTwentyFourFramesThenGoes) {
  CInstance* flare = InstanceOf(InstanceCreate(892, 525, obj::obj_count_flare));
  std::vector<DrawCall> frames;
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
  EXPECT_DOUBLE_EQ(Calls("draw_set_alpha")[0].Num(0), static_cast<float>(0.7));
  EXPECT_EQ(Calls("draw_rectangle").size(), 1u);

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

TEST_F(LobbyEffects, KickedDialogWorksOutItsReasonOnce) {
  struct Case {
    int reason;
    const char* text;
  };
  const Case cases[] = {{1, "Your connection timed out."}, {2, "The host kicked you."}, {0, "No reason given."}};
  for (const Case& c : cases) {
    CInstance* dialog = InstanceOf(InstanceCreate(0, 0, obj::obj_kicked));
    Of(dialog, v::reason) = c.reason;
    EXPECT_EQ(ShownText(dialog), c.text);
    Of(dialog, v::reason) = c.reason == 1 ? 2 : 1;
    EXPECT_EQ(ShownText(dialog), c.text);
    With(obj::obj_kicked, [] { Call(bi::instance_destroy); });
  }
}

TEST_F(LobbyEffects, ContinueHandsControlBackToTheOpener) {
  CInstance* opener = InstanceOf(InstanceCreate(0, 0, obj::obj_specify));
  Of(opener, v::kill) = 0;
  for (int32_t object : {obj::obj_host_left, obj::obj_banned, obj::obj_kicked, obj::obj_map_unavailable,
                         obj::obj_type_unavailable}) {
    Of(opener, v::kill) = 0;
    CInstance* dialog = InstanceOf(InstanceCreate(0, 0, object));
    Of(dialog, v::parent) = opener->id;
    Draw(dialog);
    EXPECT_TRUE(InstanceExists(object));
    ClickContinue(dialog);
    EXPECT_FALSE(InstanceExists(object)) << object;
    EXPECT_EQ(Of(opener, v::kill).Get(), 1) << object;
  }
  // An opener that is gone: the dialog still closes.
  CInstance* dialog = InstanceOf(InstanceCreate(0, 0, obj::obj_banned));
  Of(dialog, v::parent) = 999999;
  ClickContinue(dialog);
  EXPECT_FALSE(InstanceExists(obj::obj_banned));
}

TEST_F(LobbyEffects, MissingMapAndTypeNameTheirItemAndLinkToTheUpgradePage) {
  Global(g::website) = "http://127.0.0.1/";
  Global(g::web_upgrade_page) = "upgrade.php";
  CInstance* map = InstanceOf(InstanceCreate(0, 0, obj::obj_map_unavailable));
  EXPECT_EQ(ShownText(map), "The host changed to a map that you\rdo not currently have.\rMap name: not available");
  Of(map, v::map_string) = "Beach 9";
  EXPECT_EQ(ShownText(map), "The host changed to a map that you\rdo not currently have.\rMap name: Beach 9");
  CInstance* type = InstanceOf(InstanceCreate(0, 0, obj::obj_type_unavailable));
  Of(type, v::type_string) = "Capture";
  EXPECT_EQ(ShownText(type),
            "The host changed to a game type that you\rdo not currently have.\rGame type: Capture");

  const double linkX = Builtin(bv::view_xview).Real() + 432 + 4, linkY = Builtin(bv::view_yview).Real() + 440 + 4;
  At(linkX, linkY, true);
  PerformEventOnInstance(map, map, kEventDraw, 0);
  EXPECT_EQ(Pages(), (std::vector<std::string>{"http://127.0.0.1/upgrade.php"}));
  EXPECT_TRUE(InstanceExists(obj::obj_map_unavailable));
}

}  // namespace
}  // namespace gametest
