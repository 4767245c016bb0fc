// The toolkit's clickable widgets: hit test, text and caption buttons, the
// message box and panels, pulsating buttons, menu options, tick boxes, the
// team chooser, sliders, the frame selection, drop-down lists and the tab frame.
#include <algorithm>

#include "ui_fixture.h"
#include "game/common/resources.h"
#include "game/scenery/scripts.h"
#include "game/ui/widgets.h"

namespace gametest {
namespace {

class Widget : public UiTest {
 protected:
  void At(double x, double y, bool press = false) {
    MouseAt(static_cast<int>(x), static_cast<int>(y));
    if (press) {
      Release();  // a frame of its own, so the press frame sees no release
      Frame();
      Press();
    }
    Frame();
  }
  Value Var(v::Instance var) {
    Value out;
    As(self, [&] { out = Self(var); });
    return out;
  }
  void SetVar(v::Instance var, const Value& value) {
    As(self, [&] { Self(var) = value; });
  }
  bool PressVisible() { return IsSet(Call(bi::mouse_check_button_pressed, 1)); }
  // A text button at (50, 60), colour 111, hover colour 222.
  Value PressButton(Value (*script)(Args), const char* caption, bool disabled = false) {
    return Run(script,
               {50, 60, caption, 111, 222, font::fnt_button_smaller, 0, snd::snd_button_press, disabled ? 1 : 0});
  }
};

// ---- hit test and text buttons ----

TEST_F(Widget, MouseWithinIncludesBothEdges) {
  struct Case {
    double x, y, w, h, mx, my;
    int inside;
  } cases[] = {
      {10, 20, 30, 40, 10, 20, 1}, {10, 20, 30, 40, 40, 60, 1}, {10, 20, 30, 40, 41, 60, 0},
      {10, 20, 30, 40, 40, 61, 0}, {10, 20, 30, 40, 9, 30, 0},  {10, 20, 0, 0, 10, 20, 1},
      {10, 20, 0, 0, 11, 20, 0},
  };
  for (const Case& c : cases) {
    At(c.mx, c.my);
    EXPECT_EQ(Run(Mouse_Within, {c.x, c.y, c.w, c.h}), Value(c.inside)) << c.mx << "," << c.my;
  }
}

TEST_F(Widget, ButtonPressIsTwoCapsAndTheCaptionWide) {
  double w = Width(font::fnt_button_smaller, "PLAY");
  At(50 + w + 26, 60 + 33);  // the far corner is inside
  EXPECT_EQ(PressButton(Button_Press, "PLAY"), Value(0));
  std::vector<DrawCall> caps = Calls("draw_sprite");
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(caps[0].args, (std::vector<Value>{spr::spr_button, 0, 50, 60}));
  EXPECT_EQ(caps[1].args, (std::vector<Value>{spr::spr_button, 1, 50 + 13 + w, 60}));
  EXPECT_EQ(Calls("draw_sprite_stretched")[0].args, (std::vector<Value>{spr::spr_button_mid, 0, 63, 60, w, 33}));
  EXPECT_EQ(Calls("draw_set_colour").back().Num(0), 222);  // hover colour

  At(50 + w + 27, 60);
  Recorded().clear();
  PressButton(Button_Press, "PLAY");
  EXPECT_EQ(Calls("draw_set_colour").back().Num(0), 111);

  // An empty caption still makes a 26-pixel button.
  At(50 + 26, 70, true);
  EXPECT_EQ(PressButton(Button_Press, ""), Value(1));
}

TEST_F(Widget, ButtonPressReportsOnlyTheFrameOfThePressAndLeavesIt) {
  At(60, 70, true);
  EXPECT_EQ(PressButton(Button_Press, "GO"), Value(1));
  EXPECT_EQ(Calls("draw_sprite")[0].Num(1), 2);  // pressed frames in the click frame only
  EXPECT_EQ(Calls("draw_sprite")[1].Num(1), 3);
  ASSERT_EQ(Calls("audio_play_sound_on").size(), 1u);
  EXPECT_EQ(Calls("audio_play_sound_on")[0].args[1], Value(snd::snd_button_press));
  // The press stays for a later widget of the same frame.
  EXPECT_EQ(PressButton(Button_Press_Smaller, "GO"), Value(1));
  // Held on: nothing more.
  Press();
  Frame();
  EXPECT_EQ(PressButton(Button_Press, "GO"), Value(0));
}

TEST_F(Widget, DisabledSmallerButtonIsGreyAndInert) {
  At(60, 70, true);
  EXPECT_EQ(PressButton(Button_Press_Smaller, "GO", true), Value(0));
  EXPECT_EQ(Calls("draw_set_colour").back().Num(0), 4210752);
  EXPECT_EQ(Calls("draw_sprite")[0].args, (std::vector<Value>{spr::spr_button_smaller, 0, 50, 60}));
  EXPECT_EQ(Calls("draw_sprite_stretched")[0].Num(5), 23);
  Recorded().clear();
  PressButton(Button_Press, "GO", true);
  EXPECT_EQ(Calls("draw_set_colour").back().Num(0), 111);  // the larger one keeps its colour
}

TEST_F(Widget, NavButtonShowsHoverAndPressedFramesAndTextLinkUnderlines) {
  At(5, 5);
  Run(Button_Nav, {10, 10, spr::spr_nav, 6, 0, snd::snd_button_press_damp, 0});
  EXPECT_EQ(Calls("draw_sprite")[0].Num(1), 6);
  At(38, 38, true);  // 28 x 28, far corner included
  EXPECT_EQ(Run(Button_Nav, {10, 10, spr::spr_nav, 6, 0, snd::snd_button_press_damp, 0}), Value(1));
  EXPECT_EQ(Calls("draw_sprite")[0].Num(1), 8);
  Frame();
  Run(Button_Nav, {10, 10, spr::spr_nav, 6, 0, snd::snd_button_press_damp, 0});
  EXPECT_EQ(Calls("draw_sprite")[0].Num(1), 7);

  double w = Width(font::fnt_menu_selection, "link");
  Call(bi::draw_set_font, font::fnt_menu_selection);
  double h = Call(bi::string_height, "link").Real();
  At(100 + w, 200 + h, true);
  EXPECT_EQ(Run(Text_Link, {100, 200, "link", font::fnt_menu_selection, 255, 0}), Value(1));
  EXPECT_EQ(Calls("draw_line")[0].args, (std::vector<Value>{100, 200 + h - 5, 100 + w, 200 + h - 5}));
  EXPECT_EQ(Calls("audio_play_sound_on")[0].args[1], Value(snd::snd_button_press_damp));
  At(100 + w + 1, 200);
  EXPECT_EQ(Run(Text_Link, {100, 200, "link", font::fnt_menu_selection, 255, 0}), Value(0));
  EXPECT_TRUE(Calls("draw_line").empty());
}

// ---- caption buttons ----

class CaptionButton : public Widget {
 protected:
  void SetUp() override {
    Widget::SetUp();
    Run(Button_Graphic_Setup2);
  }
  // Button_Graphic2 centred on x 300, top 100 (124 x 66 at rest).
  Value Draw(const char* caption = "OK", bool disabled = false, int index = 0) {
    return Run(Button_Graphic2, {300, 100, caption, font::fnt_dimbo_buttons, 1, 2, 3, index, disabled ? 1 : 0});
  }
  double Scale(int index = 0) { return Var(v::but_graph2)[index].Real(); }
};

TEST_F(CaptionButton, SwellsInFourFramesAndSettlesInFour) {
  ASSERT_EQ(Call(bi::background_get_width, bg::bg_menu_box_button), Value(124));
  ASSERT_EQ(Call(bi::background_get_height, bg::bg_menu_box_button), Value(66));
  At(300, 120);
  std::vector<double> up, down;
  for (int i = 0; i < 5; ++i) {
    Draw();
    up.push_back(Scale());
  }
  At(500, 120);
  for (int i = 0; i < 5; ++i) {
    Draw();
    down.push_back(Scale());
  }
  std::vector<double> expectedUp{1.06, 1.12, 1.18, 1.2, 1.2}, expectedDown{1.14, 1.08, 1.02, 1.0, 1.0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(up[i], expectedUp[i], 1e-9);
    EXPECT_NEAR(down[i], expectedDown[i], 1e-9);
  }
  EXPECT_EQ(down[3], 1.0);  // exactly
  EXPECT_EQ(Var(v::maybe_zoom), Value(100));
}

TEST_F(CaptionButton, SwollenImageGrowsAboutItsCentreButTheHitBoxDoesNot) {
  At(300, 120);
  for (int i = 0; i < 4; ++i) Draw();
  DrawCall image = Calls("draw_background_ext").back();
  EXPECT_NEAR(image.Num(1), 300 - 124 * 0.5 * 1.2, 1e-9);
  EXPECT_NEAR(image.Num(2), 100 - (66 * 0.5 * 1.2 - 33), 1e-9);
  EXPECT_EQ(image.Num(3), 1.2);
  EXPECT_NEAR(Var(v::maybe_zoom).Real(), image.Num(2), 1e-9);
  // Just outside the image at rest, inside the swollen one: no hit.
  At(300 + 63, 120, true);
  EXPECT_EQ(Draw(), Value(0));
  EXPECT_NEAR(Scale(), 1.14, 1e-9);
}

TEST_F(CaptionButton, WideCaptionIsSqueezedToTheImageLess16) {
  const char* caption = "A VERY LONG CAPTION INDEED";
  double tw = Width(font::fnt_dimbo_buttons, caption);
  ASSERT_GT(tw, 108);
  At(0, 0);
  Draw(caption);
  std::vector<DrawCall> texts = Calls("draw_text_transformed");
  ASSERT_EQ(texts.size(), 4u);  // the outline
  EXPECT_NEAR(texts[0].Num(3), 108 / tw, 1e-9);
  EXPECT_EQ(texts[0].Num(4), 1);
  EXPECT_EQ(texts[0].args[0], Value(299));
  EXPECT_EQ(texts[0].args[1], Value(100 + 33 - 1));
  DrawCall face = Calls("draw_text_transformed_colour").at(0);
  EXPECT_EQ(face.args[0], Value(300));
  EXPECT_EQ(face.args[1], Value(133));
  EXPECT_EQ(std::vector<Value>(face.args.begin() + 6, face.args.end()), (std::vector<Value>{1, 1, 2, 2, 1}));
}

TEST_F(CaptionButton, TheFirstClickedButtonClearsThePress) {
  At(300, 120, true);
  EXPECT_EQ(Draw("A", false, 0), Value(1));
  EXPECT_EQ(Calls("audio_play_sound_on").size(), 1u);
  EXPECT_EQ(Draw("B", false, 1), Value(0));
  EXPECT_EQ(PressButton(Button_Press, "C"), Value(0));
}

TEST_F(CaptionButton, MakeButtonsShareTheStateAndDrawNoCaption) {
  At(300, 150, true);  // inside the 219 x 99 image, below the smaller one
  EXPECT_EQ(Run(Button_Graphic2_Make, {300, 100, "MAKE IT", font::fnt_dimbo_buttons, 1, 2, 3, 3, 0}), Value(1));
  EXPECT_EQ(Calls("draw_background_ext").at(0).args[0], Value(bg::bg_button_make));
  EXPECT_TRUE(Calls("draw_text_transformed").empty());
  EXPECT_TRUE(Calls("draw_text_transformed_colour").empty());
  EXPECT_NEAR(Scale(3), 1.06, 1e-9);
}

TEST_F(CaptionButton, DisabledShrinksAndMissingStateDrawsNothing) {
  At(300, 120);
  for (int i = 0; i < 4; ++i) Draw();
  At(300, 120, true);
  EXPECT_EQ(Draw("OK", true), Value(0));
  EXPECT_NEAR(Scale(), 1.14, 1e-9);
  Run(Button_Graphic_Destroy2);
  Recorded().clear();
  EXPECT_EQ(Draw(), Value(0));
  EXPECT_TRUE(Recorded().empty());
  // Button_Graphic: its own array, sized by the caller, and the click-frame face colour.
  Run(Button_Graphic_Setup, {4});
  EXPECT_EQ(Var(v::but_graph).Length(), 4);
  Recorded().clear();
  EXPECT_EQ(Run(Button_Graphic, {300, 100, "OK", font::fnt_dimbo_buttons, 7, 8, 9, 3, 0}), Value(1));
  EXPECT_EQ(Calls("draw_set_colour").back().Num(0), 8);
  EXPECT_EQ(Calls("draw_sprite_ext").at(0).Num(0), spr::spr_button_text);
}

// ---- message box and panels ----

class MessageBox : public Widget {
 protected:
  void SetUp() override {
    Widget::SetUp();
    Run(Button_Graphic_Setup2);
  }
  Value Show(bool cont, bool retry, bool cancel) {
    return Run(Inform_User, {100, 200, "Line one", "Line two", cont ? 1 : 0, retry ? 1 : 0, cancel ? 1 : 0});
  }
  // Button tops are Y + 337 with X = 125 and Y = 150; centres X + 83, X + 231, X + 380.
  static constexpr double kTop = 150 + 382 - 45;
};

TEST_F(MessageBox, DrawsThePanelRelativeToTheArguments) {
  ASSERT_EQ(Call(bi::background_get_width, bg::bg_menu_box), Value(480));
  ASSERT_EQ(Call(bi::background_get_height, bg::bg_menu_box), Value(382));
  At(0, 0);
  EXPECT_EQ(Show(true, true, true), Value(0));
  EXPECT_EQ(Calls("draw_sprite_stretched_ext").at(0).args[0], Value(spr::spr_black));
  EXPECT_EQ(Calls("draw_sprite_stretched_ext").at(0).args[7], Value(0.6));
  EXPECT_EQ(Calls("draw_background").at(0).args, (std::vector<Value>{bg::bg_menu_box, 125, 150}));
  std::vector<DrawCall> texts = Calls("draw_text_colour");
  // Five passes each (four outline, one face): title, line one, line two, then three captions.
  ASSERT_GE(texts.size(), 15u);
  EXPECT_EQ(texts[4].args[0], Value(125 + 170));
  EXPECT_EQ(texts[4].Text(2), "MESSAGE");
  EXPECT_EQ(texts[9].args[1], Value(150 + 115));
  EXPECT_EQ(texts[14].args[1], Value(150 + 165));
  std::vector<DrawCall> faces = Calls("draw_text_transformed_colour");
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(faces[0].Text(2), "CONTINUE");
  EXPECT_EQ(faces[0].args[0], Value(125 + 83));
  EXPECT_EQ(faces[1].args[0], Value(125 + 240 - 9));
  EXPECT_EQ(faces[2].args[0], Value(125 + 480 - 100));
}

// The buttons stand 45 pixels above the art's bottom edge: the frame is
// carried on below the art, within its width, past the buttons' bottom,
// before the buttons are drawn over it.
TEST_F(MessageBox, TheFrameRunsOnBelowTheArtAroundItsButtons) {
  At(0, 0);
  Show(true, true, true);
  const double buttonBottom = kTop + Call(bi::background_get_height, bg::bg_menu_box_button).Real();
  bool afterArt = false, buttonsDrawn = false;
  double lowest = 0;
  for (const DrawCall& c : Recorded()) {
    if (c.name == "draw_background" && c.args[0] == Value(bg::bg_menu_box)) afterArt = true;
    if (c.name == "draw_background_ext") buttonsDrawn = true;
    if (!afterArt || buttonsDrawn || c.name != "draw_rectangle" || c.Num(4) != 0) continue;
    EXPECT_GE(c.Num(0), 125);
    EXPECT_LE(c.Num(2), 125 + 480);
    lowest = std::max(lowest, c.Num(3));
  }
  EXPECT_TRUE(buttonsDrawn);
  EXPECT_GT(lowest, buttonBottom);
}

TEST_F(MessageBox, AHeadingWiderThanThePanelsFaceIsSqueezedInPlace) {
  At(0, 0);
  const std::string wide = "Game server requires password, and more.";
  const double width = Width(font::fnt_dimbo_menu_box_title, wide);
  ASSERT_GT(width, 406);
  Run(Inform_User, {100, 200, wide, "Line two", 1, 0, 1});
  std::vector<DrawCall> squeezed;
  for (const DrawCall& c : Calls("draw_text_transformed_colour"))
    if (c.Text(2) == wide) squeezed.push_back(c);
  // Four outline passes in brown, then the yellow face, all at the heading's
  // place, narrowed so that it ends 14 pixels inside the face's right edge.
  ASSERT_EQ(squeezed.size(), 5u);
  const DrawCall& face = squeezed[4];
  EXPECT_EQ(face.args[0], Value(125 + 40));
  EXPECT_EQ(face.args[1], Value(150 + 115));
  EXPECT_NEAR(face.args[3].Real() * width, 460 - 40 - 14, 1e-6);
  EXPECT_EQ(face.args[4], Value(1));
  EXPECT_EQ(face.args[6], Global(g::col_yellow1).Get());
  EXPECT_EQ(squeezed[0].args[6], Global(g::col_brown1).Get());
  for (const DrawCall& c : Calls("draw_text_colour")) EXPECT_NE(c.Text(2), wide);
  // A heading that fits is drawn at its natural width.
  Show(true, false, false);
  for (const DrawCall& c : Calls("draw_text_transformed_colour")) EXPECT_NE(c.Text(2), "Line one");
}

TEST_F(MessageBox, AnswersWithTheClickedButton) {
  struct Case {
    double x;
    bool cont, retry, cancel;
    int answer;
  } cases[] = {{125 + 83, true, true, true, 1},
               {125 + 231, true, true, true, 2},
               {125 + 380, true, true, true, 3},
               {125 + 380, true, true, false, 0},
               {125 + 83, false, true, true, 0}};
  for (const Case& c : cases) {
    At(c.x, kTop + 10, true);
    EXPECT_EQ(Show(c.cont, c.retry, c.cancel), Value(c.answer)) << c.x;
  }
}

TEST_F(MessageBox, EscapeCancelsOnlyWithCancelShownAndIsCleared) {
  KeyDown(27);
  At(0, 0);
  EXPECT_EQ(Show(true, false, false), Value(0));
  EXPECT_TRUE(IsSet(Call(bi::keyboard_check_pressed, 27)));
  EXPECT_EQ(Show(true, false, true), Value(3));
  EXPECT_FALSE(IsSet(Call(bi::keyboard_check_pressed, 27)));
  // Without the button state Escape still answers.
  Run(Button_Graphic_Destroy2);
  KeyUp(27);
  Frame();
  KeyDown(27);
  Frame();
  EXPECT_EQ(Show(true, true, true), Value(3));
}

// A long description (a whole web page as an update check's reply) is cut to
// the box with an ellipsis in every pass; a short one is drawn as it is.
TEST_F(MessageBox, ALongDescriptionIsCutToTheBox) {
  std::string page;
  for (int i = 0; page.size() < 20000; ++i) page += "word" + std::to_string(i) + (i % 8 == 7 ? "\r" : " ");
  At(0, 0);
  Run(Inform_User, {100, 200, "Update", page, 1, 0, 0});
  std::vector<DrawCall> texts = Calls("draw_text_colour");
  ASSERT_GE(texts.size(), 15u);
  for (int pass = 10; pass < 15; ++pass) {
    const std::string shown = texts[pass].Text(2);
    EXPECT_EQ(shown, game::ui::FitToBox(page, 6, 480));
    EXPECT_LE(shown.size(), 480u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\r'), 5);
  }
}

// The signpost's message from the site is bounded as a message box's text
// is: a short one is drawn whole, a long one (a whole page in reply) is cut
// to the lines of the sign's text area and a bounded length with an
// ellipsis; it is laid out once, when it changes, and drawn as it is after.
TEST_F(Widget, TheSignpostCutsALongMessageToItsTextArea) {
  CInstance* sign = nullptr;
  As(self, [&] { sign = InstanceOf(InstanceCreate(100, 200, obj::obj_signpost)); });
  ASSERT_NE(sign, nullptr);
  std::string page;
  for (int i = 0; page.size() < 60000; ++i) page += "word" + std::to_string(i) + " ";
  const double height = Of(sign, v::h).Get().Real();
  Call(bi::draw_set_font, font::fnt_dimbo_signpost);
  const double line = Call(bi::string_height, "M").Real();
  ASSERT_GT(line, 0);
  const struct { std::string message, shown; } cases[] = {{"Snow ball!", "Snow ball! "}, {page, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 16));
    Of(sign, v::new_text) = c.message;
    Of(sign, v::new_text_init) = 1;
    Frame();
    ksc_Object_obj_signpost_Draw_0(sign, sign);
    ASSERT_EQ(Texts().size(), 1u);
    const std::string shown = Texts()[0];
    EXPECT_EQ(Of(sign, v::text).Get(), Value(shown));
    if (!c.shown.empty()) {
      EXPECT_EQ(shown, c.shown);
      continue;
    }
    EXPECT_LE(shown.size(), 480u);
    EXPECT_EQ(shown.rfind("word0 ", 0), 0u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 3), "...") << shown;
    Call(bi::draw_set_font, font::fnt_dimbo_signpost);
    EXPECT_LE(Call(bi::string_height, shown).Real(), height) << shown;
    EXPECT_GT(Call(bi::string_height, shown).Real(), height - line) << "every line of the area is used";

    // The next frame draws the laid-out text as it stands.
    Of(sign, v::text) = "as laid out";
    Frame();
    ksc_Object_obj_signpost_Draw_0(sign, sign);
    EXPECT_EQ(Texts(), std::vector<std::string>{"as laid out"});
  }
}

TEST(FitToBox, CutsAtTheLineOrCharacterLimit) {
  struct Case {
    std::string text;
    size_t lines, chars;
    std::string shown;
  } cases[] = {
      {"short", 6, 480, "short"},
      {"", 6, 480, ""},
      {"abcdefghij", 6, 10, "abcdefghij"},  // exactly the limit
      {"abcdefghijk", 6, 10, "abcdefg..."},
      {"one two three", 6, 11, "one two..."},  // the blank before the ellipsis goes
      {"a\rb\rc\rd", 3, 480, "a\rb\rc..."},    // the fourth line goes
      {"a\r\nb\r\nc", 3, 480, "a\r\nb\r\nc"},  // CR LF is one break
      {"a#b#c", 2, 480, "a#b..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 6, 4, "\xC3\xA9..."},  // characters, not bytes
  };
  for (const Case& c : cases) EXPECT_EQ(game::ui::FitToBox(c.text, c.lines, c.chars), c.shown) << c.text;
}

TEST_F(Widget, InformationPanelsAreCentredOnTheRoom) {
  double cx = Builtin(bv::room_width).Real() * 0.5, cy = Builtin(bv::room_height).Real() * 0.5;
  At(0, 0);
  EXPECT_EQ(Run(Show_Info_With_Buttons, {"Sure?", "YES", "NO"}), Value(-1));
  EXPECT_EQ(Var(v::sx1), Value(cx - 200));
  EXPECT_EQ(Var(v::sy2), Value(cy + 150));
  EXPECT_EQ(Calls("draw_rectangle").at(0).args, (std::vector<Value>{cx - 200, cy - 150, cx + 200, cy + 150, 0}));
  EXPECT_EQ(Calls("draw_rectangle").at(1).args[4], Value(1));
  EXPECT_EQ(Calls("draw_text").at(0).args, (std::vector<Value>{cx, cy - 10, "Sure?"}));

  At(cx - 200 + 31, cy + 150 - 50, true);
  EXPECT_EQ(Run(Show_Info_With_Buttons, {"Sure?", "YES", "NO"}), Value(0));
  double w = Width(font::fnt_menu_selection, "NO");
  At(cx + 200 - 31, cy + 150 - 50, true);
  EXPECT_EQ(Run(Show_Info_With_Buttons, {"Sure?", "YES", "NO"}), Value(1));
  EXPECT_EQ(Calls("draw_sprite").at(2).args[2], Value(cx + 200 - 30 - 26 - w));
  Frame();
  EXPECT_EQ(Var(v::ret_val), Value(1));
  Run(Show_Information, {"Hello"});
  EXPECT_EQ(Calls("draw_text").back().args, (std::vector<Value>{cx, cy - 10, "Hello"}));
}

// ---- pulsating buttons ----

TEST_F(Widget, PulsatingButtonBreathesWhileHovered) {
  Run(Button_Pulsate_Setup, {0, spr::spr_question, 0});
  EXPECT_EQ(Var(v::bp_width)[0], Value(80));
  At(400, 300);
  std::vector<double> scales;
  for (int i = 0; i < 22; ++i) {
    Run(Button_Pulsate_Execute, {0, 400, 300, 0});
    scales.push_back(Var(v::bp_amount)[0].Real());
  }
  EXPECT_NEAR(scales[9], 1.4, 1e-9);    // ten steps up
  EXPECT_NEAR(scales[10], 1.36, 1e-9);  // the turn takes its first step down at once
  EXPECT_NEAR(scales[19], 1.0, 1e-9);   // ten steps down in all
  EXPECT_NEAR(scales[20], 1.0, 1e-9);   // only the direction turns
  EXPECT_NEAR(scales[21], 1.04, 1e-9);
  DrawCall drawn = Calls("draw_sprite_ext").back();
  EXPECT_EQ(drawn.args[6], Value(1));  // turned by one degree

  // Leaving: 0.05 a frame while above 1, then exactly 1.
  for (int i = 0; i < 9; ++i) Run(Button_Pulsate_Execute, {0, 400, 300, 0});
  EXPECT_NEAR(Var(v::bp_amount)[0].Real(), 1.4, 1e-9);
  At(500, 300);
  std::vector<double> settle;
  for (int i = 0; i < 9; ++i) {
    Run(Button_Pulsate_Execute, {0, 400, 300, 0});
    settle.push_back(Var(v::bp_amount)[0].Real());
  }
  EXPECT_NEAR(settle[7], 1.0, 1e-9);
  EXPECT_EQ(settle[8], 1.0);
}

TEST_F(Widget, PulsatingButtonClicksOnlyWhenEnabled) {
  Run(Button_Pulsate_Setup, {1, spr::spr_social, 2});
  At(400 + 23, 300 - 23, true);  // the box is the 47 x 47 sprite about its centre
  EXPECT_EQ(Run(Button_Pulsate_Execute, {1, 400, 300, 1}), Value(0));
  EXPECT_EQ(Run(Button_Pulsate_Execute, {1, 400, 300, 0}), Value(1));
  EXPECT_TRUE(PressVisible());
  EXPECT_TRUE(Calls("audio_play_sound_on").empty());
  Run(Button_Pulsate_Destroy);
  EXPECT_FALSE(Var(v::bp_amount).IsArray());
}

// ---- menu options ----

TEST_F(Widget, MenuOptionGrowsToOnePointTwoFourAndBack) {
  Run(Menu_Option_Setup, {2});
  auto draw = [&] { return Run(Menu_Option_Graphic, {200, 100, spr::spr_button_back, 0, 124, 66, 7, 1, 0}); };
  At(200, 130);
  std::vector<double> scales;
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(draw(), Value(0));
    scales.push_back(Var(v::mo_zoom)[1].Real());
  }
  EXPECT_NEAR(scales[3], 1.24, 1e-9);
  EXPECT_NEAR(scales[5], 1.24, 1e-9);
  At(138, 130);  // the left edge is not over the option
  for (int i = 0; i < 4; ++i) draw();
  EXPECT_EQ(Var(v::mo_zoom)[1].Real(), 1.0);
  EXPECT_EQ(Var(v::mo_zoom)[0].Real(), 1.0);

  At(139, 101, true);
  EXPECT_EQ(draw(), Value(1));
  EXPECT_FALSE(PressVisible());
  ASSERT_EQ(Calls("audio_play_sound_on").size(), 1u);
  EXPECT_EQ(Calls("audio_play_sound_on")[0].args[1], Value(7));
  DrawCall image = Calls("draw_sprite_ext").at(0);
  EXPECT_NEAR(image.Num(2), 200 - 62 * 1.06, 1e-9);
  EXPECT_NEAR(image.Num(3), 100 - (33 * 1.06 - 33), 1e-9);

  Run(Menu_Option_Destroy);
  Recorded().clear();
  EXPECT_EQ(draw(), Value(0));
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(Widget, TextMenuOptionSwellsOnHoverWithAGradientFace) {
  Global(g::col_red2) = 219;
  double w = Width(font::fnt_menu_selection, "PLAY");
  At(400 + w / 2 - 1, 101, true);
  EXPECT_EQ(Run(Menu_Option, {400, 100, "PLAY", font::fnt_menu_selection, 5, 9, 0}), Value(1));
  EXPECT_FALSE(PressVisible());
  std::vector<DrawCall> outline = Calls("draw_text_transformed");
  ASSERT_EQ(outline.size(), 4u);
  EXPECT_EQ(outline[0].args, (std::vector<Value>{399, 99, "PLAY", 1.2, 1.2, 0}));
  DrawCall face = Calls("draw_text_transformed_colour").at(0);
  EXPECT_EQ(std::vector<Value>(face.args.begin() + 6, face.args.end()), (std::vector<Value>{219, 219, 5, 5, 1}));
  At(400, 100);  // the top edge is outside
  EXPECT_EQ(Run(Menu_Option, {400, 100, "PLAY", font::fnt_menu_selection, 5, 9, 0}), Value(0));
  EXPECT_EQ(Calls("draw_text_transformed").at(0).args[3], Value(1));
}

// ---- tick boxes and the team chooser ----

TEST_F(Widget, TickBoxTogglesOnItsEdgeAndNotBeyond) {
  Run(Tick_Box_Setup, {3});
  auto tick = [&](bool disabled = false) { return Run(Tick_Box, {10, 20, "Gore", 2, 1, 5, disabled ? 1 : 0}); };
  At(42, 52, true);
  EXPECT_EQ(tick(), Value(1));
  EXPECT_EQ(Var(v::tick_box_arr)[2], Value(1));
  EXPECT_EQ(Var(v::_tb_res), Value(1));
  EXPECT_EQ(Calls("draw_sprite").at(1).args, (std::vector<Value>{spr::spr_tickbox, 2, 10, 20}));
  EXPECT_EQ(Calls("draw_text").at(0).args, (std::vector<Value>{10 + 40 + 5, 24, "Gore"}));
  At(43, 52, true);
  EXPECT_EQ(tick(), Value(0));
  At(20, 30, true);
  EXPECT_EQ(tick(true), Value(0));
  EXPECT_EQ(Var(v::tick_box_arr)[2], Value(1));
  EXPECT_EQ(tick(), Value(1));
  EXPECT_EQ(Var(v::tick_box_arr)[2], Value(0));
  EXPECT_TRUE(PressVisible());

  Run(Tick_Box_Force_Value, {0, 1});
  Frame();
  Run(Tick_Box, {10, 20, "Left caption", 0, 0, 0, 0});
  EXPECT_EQ(Calls("draw_sprite").at(1).Num(1), 2);
  EXPECT_EQ(Calls("draw_text").at(0).Num(0), 10 - 160);
  Run(Tick_Box_Destroy);
  EXPECT_FALSE(Var(v::tick_box_arr).IsArray());
}

TEST_F(Widget, TeamChooserMeasuresBothRowsOnGreen) {
  Call(bi::draw_set_font, font::fnt_menu_selection);
  double h = Call(bi::string_height, "GREEN").Real(), w = Call(bi::string_width, "GREEN").Real();
  double redWidth = Width(font::fnt_menu_selection, "RED");
  ASSERT_LT(redWidth + 2, w);
  auto choose = [&](int team) { return Run(Team_Choose, {300, 100, font::fnt_menu_selection, team}); };
  At(300 + redWidth / 2 + 1, 100 + h + 2, true);  // right of "RED", inside the width of "GREEN"
  EXPECT_EQ(choose(0), Value(1));
  std::vector<DrawCall> texts = Calls("draw_text");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2].args, (std::vector<Value>{300, 100 + h, ">               <"}));
  At(300, 100 + h, true);  // the boundary between the rows
  EXPECT_EQ(choose(1), Value(1));
  EXPECT_EQ(choose(0), Value(0));
  At(300, 100 + h / 2, true);
  EXPECT_EQ(choose(1), Value(0));
  EXPECT_EQ(Var(v::tm_xmin), Value(300 - w / 2));
}

// ---- sliders, frame selection, rectangle ----

TEST_F(Widget, SliderDragsTheKnobAndClamps) {
  Run(Slider_Setup, {2});
  auto slide = [&](double value, bool disabled = false) {
    return Run(Slider, {100, 50, 200, 28, 28, 0, 1, value, disabled ? 1 : 0}).Real();
  };
  // The knob of 0.5 spans x 186 .. 214.
  At(150, 60, true);  // on the track, off the knob
  EXPECT_EQ(slide(0.5), 0.5);
  At(190, 60, true);
  double v = slide(0.5);
  EXPECT_EQ(Var(v::slider_offset)[1], Value(4));
  Press();  // held
  MouseAt(240, 60);
  Frame();
  v = slide(v);
  EXPECT_NEAR(v, 0.5 + 50.0 / 172, 1e-12);
  MouseAt(1000, 500);
  Frame();
  EXPECT_EQ(slide(v), 1.0);
  MouseAt(-50, 60);
  Frame();
  EXPECT_EQ(slide(1.0), 0.0);
  EXPECT_EQ(Calls("draw_sprite").at(1).args, (std::vector<Value>{spr::spr_knob, 0, 100, 50}));
  // Disabling ends the drag.
  EXPECT_EQ(slide(0.0, true), 0.0);
  EXPECT_EQ(Var(v::dragging_arr)[1], Value(0));
  MouseAt(200, 60);
  Frame();
  EXPECT_EQ(slide(0.0), 0.0);
}

TEST_F(Widget, SelectionOutlinesTheHoveredAndChosenFrames) {
  double w = Call(bi::sprite_get_width, spr::spr_crosshair).Real();
  int frames = Call(bi::sprite_get_number, spr::spr_crosshair).Int();
  ASSERT_GT(frames, 2);
  auto select = [&](int current) {
    return Run(Selection_Menu_Horizontal, {10, 20, spr::spr_crosshair, 70, 15, 255, current, 0});
  };
  At(10 + (w + 70) + 1, 21, true);  // inside frame 1
  EXPECT_EQ(select(0), Value(1));
  // frame 0 chosen (8 lines), frame 1 hovered (8) and chosen (8)
  EXPECT_EQ(Calls("draw_line").size(), 24u);
  EXPECT_EQ(Var(v::si), Value(frames));
  At(10 + (w + 70), 21, true);  // on the left edge of frame 1: not over it
  EXPECT_EQ(select(0), Value(0));
  std::vector<DrawCall> sprites = Calls("draw_sprite");
  EXPECT_EQ(sprites[1].Num(2), 10 + w + 70 + Call(bi::sprite_get_xoffset, spr::spr_crosshair).Real());
}

TEST_F(Widget, RectangleOutlineLinesStopShortAndOvershoot) {
  Run(Draw_Rectangle, {0, 0, 10, 10});
  std::vector<DrawCall> lines = Calls("draw_line");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].args, (std::vector<Value>{0, 0, 10, 0}));
  EXPECT_EQ(lines[1].args, (std::vector<Value>{10, 0, 10, 9}));
  EXPECT_EQ(lines[2].args, (std::vector<Value>{10, 10, 0, 10}));
  EXPECT_EQ(lines[3].args, (std::vector<Value>{0, 10, 0, -1}));
}

// ---- drop-down list and tab frame ----

class Dropdown : public Widget {
 protected:
  void SetUp() override {
    Widget::SetUp();
    Run(Dropdown_Pre_Setup);
  }
  void Setup(std::vector<std::string> entries, double width = 300) {
    Value list;
    for (size_t i = 0; i < entries.size(); ++i) list.Set(static_cast<int32_t>(i), entries[i]);
    Run(Dropdown_Setup, {font::fnt_dimbo_serverlist, width, 30, list});
  }
  Value Menu(bool noDevices = false) { return Run(Dropdown_Menu, {50, 100, noDevices ? 1 : 0}); }
};

TEST_F(Dropdown, EntriesAreCutToTheShortestBeginningThatReachesTheWidth) {
  double exact = Width(font::fnt_dimbo_serverlist, "Microphone");
  Setup({"Microphone", "Microphone (USB)"}, exact);
  EXPECT_EQ(Var(v::dd_arr)[0], Value("Microphone"));
  EXPECT_EQ(Var(v::dd_arr)[1], Value("Microphone"));
  Setup({"Microphone (USB)"}, exact - 1);
  EXPECT_EQ(Var(v::dd_arr)[0], Value("Microphone"));
  Setup({});
  EXPECT_FALSE(Var(v::dd_arr).IsArray());
  At(60, 110, true);
  EXPECT_EQ(Menu(), Value(-1));
  EXPECT_EQ(Calls("draw_text").size(), 0u);
  EXPECT_EQ(Calls("draw_rectangle").at(0).args, (std::vector<Value>{50, 100, 50 + 300 + 25, 130, 0}));
}

TEST_F(Dropdown, ClicksOpenChooseAndClose) {
  Setup({"One", "Two", "Three"});
  At(60, 110, true);
  EXPECT_EQ(Menu(), Value(0));
  EXPECT_EQ(Var(v::dd_browse), Value(1));
  EXPECT_FALSE(PressVisible());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"One", "One", "Two", "Three"}));
  EXPECT_EQ(Calls("draw_sprite_ext").at(0).args[6], Value(-90));  // drawn before the click was seen
  Frame();
  Menu();
  EXPECT_EQ(Calls("draw_sprite_ext").at(0).args[4], Value(-1));  // the arrow turns while open

  // Rows start at y 132, 28 high; the line between rows hovers neither.
  At(60, 132 + 28, true);
  Menu();
  EXPECT_EQ(Var(v::dd_browse), Value(1));
  EXPECT_TRUE(PressVisible());
  At(60, 132 + 28 * 2 + 5, true);
  Menu();
  EXPECT_EQ(Var(v::dd_on), Value(2));
  EXPECT_EQ(Var(v::dd_browse), Value(0));
  EXPECT_FALSE(PressVisible());
  EXPECT_EQ(Texts().size(), 4u);  // drawn whole in the choosing frame
  Frame();
  Menu();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Three"}));

  At(60, 110, true);
  Menu();
  At(60, 110, true);
  Menu();
  EXPECT_EQ(Var(v::dd_browse), Value(0));
  EXPECT_EQ(Var(v::dd_on), Value(2));
}

TEST_F(Dropdown, NoDevicesDrawsTheNoticeAndIgnoresClicks) {
  Setup({"One"});
  At(60, 110, true);
  EXPECT_EQ(Menu(true), Value(0));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"One", "No input devices found"}));
  EXPECT_EQ(Var(v::dd_browse), Value(0));
  EXPECT_TRUE(PressVisible());
}

TEST_F(Widget, TabFrameFillsItsMiddleBetweenTheEndsWithoutStretchingTheSprite) {
  for (double width : {14.0, 200.0}) {
    Recorded().clear();
    Run(draw_write_tab, {10, 20, width});
    EXPECT_EQ(Var(v::d_wdth), Value(width - 14));
    EXPECT_EQ(Calls("draw_sprite").at(1).args, (std::vector<Value>{spr::spr_write_tab, 1, 10 + width - 7, 20}));
    EXPECT_TRUE(Calls("draw_sprite_part_ext").empty()) << width;
    if (width == 14) {
      EXPECT_TRUE(Calls("draw_rectangle").empty()) << "the two ends meet";
      continue;
    }
    // The face from the left end's edge to the right end's, 34 high, then a
    // gold line along its top and its bottom.
    const double right = 10 + width - 7 - 1;
    ASSERT_EQ(Calls("draw_rectangle").size(), 3u);
    EXPECT_EQ(Calls("draw_rectangle").at(0).args, (std::vector<Value>{17, 20, right, 53, 0}));
    EXPECT_EQ(Calls("draw_rectangle").at(1).args, (std::vector<Value>{17, 20, right, 21, 0}));
    EXPECT_EQ(Calls("draw_rectangle").at(2).args, (std::vector<Value>{17, 52, right, 53, 0}));
  }
}

}  // namespace
}  // namespace gametest
