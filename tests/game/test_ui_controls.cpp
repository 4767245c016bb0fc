// Key and mouse bindings: which controls Control_Check reports active step by
// step, the key-name table, and bindings kept in player_info.ini.
#include <array>

#include "game/common/resources.h"
#include "game/front_end/scripts.h"
#include "tests/support/temp_save_area.h"
#include "ui_fixture.h"

namespace gametest {
namespace {

constexpr int kControlCount = 18;

class Controls : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetBindings(std::vector<double>(kControlCount, 300));  // 300: no key, nothing active
  }
  void SetBindings(const std::vector<double>& codes) {
    As(self, [&] {
      Self(v::contrl) = 0;
      for (size_t i = 0; i < codes.size(); ++i) Self(v::contrl).Set(static_cast<int32_t>(i), codes[i]);
    });
  }
  void Bind(int control, double code) {
    As(self, [&] { Self(v::contrl).Set(control, code); });
  }
  int Active(int control) {
    int out = 0;
    As(self, [&] { out = Self(v::contrl_active)[control].Int(); });
    return out;
  }
  // Runs a step per character of `input` and gives control's flag after each:
  // D key (or mouse button for a mouse code) goes down, U goes up, . nothing
  // new, W wheel up, V wheel down.
  std::string Steps(int control, double code, const std::string& input) {
    std::string out;
    for (char c : input) {
      if (c == 'D') code < 0 ? Press(static_cast<int>(-code)) : KeyDown(static_cast<int>(code));
      if (c == 'U') code < 0 ? Release(static_cast<int>(-code)) : KeyUp(static_cast<int>(code));
      if (c == 'W') WheelUp();
      if (c == 'V') WheelDown();
      Frame();
      Run(Control_Check);
      out += static_cast<char>('0' + Active(control));
    }
    return out;
  }
};

TEST_F(Controls, HeldAndPressOnlyControls) {
  struct Case {
    int control;
    double code;
    std::string input, active;
  } cases[] = {
      {3, 17, "D..U.", "11100"},   // FIRE on a key: every step while held
      {2, 32, "D..U.", "10000"},   // JUMP: the step of the press only
      {3, -1, "D..U.", "11100"},   // FIRE on the left button
      {17, -2, "D..U.", "10000"},  // MINE on the right button
      {4, -4, "W.WWV", "10110"},   // NEXT WEAPON on the wheel up
      {5, -5, "VWV.", "1010"},     // PREV WEAPON on the wheel down
      {0, 37.9, "D.U", "110"},     // codes are cut to whole numbers
      {4, -4, "D..U", "0000"},     // a wheel code is no mouse button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.control << " code " << c.code);
    Bind(c.control, c.code);
    EXPECT_EQ(Steps(c.control, c.code, c.input), c.active);
    Bind(c.control, 300);
  }
}

TEST_F(Controls, EveryPressOnlyControlAndNoOther) {
  std::string pressOnly;
  for (int control = 0; control < kControlCount; ++control) {
    Bind(control, 70);
    std::string steps = Steps(control, 70, "D.U");
    if (steps == "100") pressOnly += std::to_string(control) + " ";
    else EXPECT_EQ(steps, "110") << control;
    Bind(control, 300);
  }
  EXPECT_EQ(pressOnly, "2 4 5 7 9 10 17 ");
}

TEST_F(Controls, OptionsKeyIsIgnoredWhileTheChatLineIsSelected) {
  int chat = 0;
  As(self, [&] { chat = InstanceCreate(0, 0, obj::obj_screen_text); });
  Target(chat, v::tttiAmSelected) = 1;
  Bind(9, 79);
  Bind(7, 79);
  KeyDown(79);
  Frame();
  Run(Control_Check);
  EXPECT_EQ(Active(9), 0);
  EXPECT_EQ(Active(7), 1);
  Target(chat, v::tttiAmSelected) = 0;
  EXPECT_EQ(Steps(9, 79, "UD"), "01");
}

TEST_F(Controls, TheMainMenuSilencesEveryControlAndTakesEscape) {
  Bind(3, 17);
  KeyDown(17);
  int menu = 0;
  As(self, [&] { menu = InstanceCreate(0, 0, obj::obj_main_menu); });
  Target(menu, v::escape_pressed) = 0;
  EXPECT_EQ(Steps(3, 17, ".."), "00");
  EXPECT_EQ(Target(menu, v::escape_pressed).Get(), Value(0));
  KeyDown(27);
  Frame();
  Run(Control_Check);
  EXPECT_EQ(Target(menu, v::escape_pressed).Get(), Value(1));
  for (int control = 0; control < kControlCount; ++control) EXPECT_EQ(Active(control), 0);
}

TEST_F(Controls, LosingTheWindowClearsHeldInput) {
  Bind(3, 17);
  Bind(0, -1);
  KeyDown(17);
  Press(1);
  Frame();
  Run(Control_Check);
  EXPECT_EQ(Active(3), 1);
  EXPECT_EQ(Active(0), 1);
  IO_OnPause();
  Frame();
  Run(Control_Check);
  EXPECT_TRUE(IsSet(Call(bi::os_is_paused)));
  EXPECT_EQ(Active(3), 0);
  EXPECT_EQ(Active(0), 0);
  // Paused for one step only; the cleared inputs count as released until pressed again.
  Frame();
  Run(Control_Check);
  EXPECT_FALSE(IsSet(Call(bi::os_is_paused)));
  EXPECT_EQ(Active(3), 0);
  EXPECT_EQ(Steps(3, 17, "UD"), "01");
}

TEST_F(Controls, BindingsZeroAndOne) {
  // 0: no key down, or no mouse button down; 1: any key, or any button.
  Bind(0, 0);
  EXPECT_EQ(Steps(0, 0, ".."), "11");
  KeyDown(50);
  Press(1);
  EXPECT_EQ(Steps(0, 0, "."), "0");  // a key and a button went down in this step
  EXPECT_EQ(Steps(0, 0, "."), "1");  // held, but nothing went down
  Release(1);
  KeyUp(50);
  Frame();  // the key is seen let go before it goes down again
  Bind(1, 1);
  KeyDown(50);
  EXPECT_EQ(Steps(1, 1, ".."), "11");
  KeyUp(50);
  EXPECT_EQ(Steps(1, 1, "."), "0");
  Press(3);
  EXPECT_EQ(Steps(1, 1, "."), "1");
}

TEST_F(Controls, ResultsFollowTheBindingArray) {
  SetBindings({});
  As(self, [] { Self(v::contrl_active).Set(0, 7); });
  Run(Control_Check);
  EXPECT_EQ(Active(0), 7);
  As(self, [] { EXPECT_EQ(Self(v::cc), Value(0)); });
  SetBindings({300, 300, 300});
  Run(Control_Check);
  As(self, [] {
    EXPECT_EQ(Self(v::cc), Value(3));
    EXPECT_EQ(Self(v::contrl_active).Get().Length(), 3);
  });
}

TEST_F(Controls, KeyNamesTable) {
  struct Case {
    double code;
    const char* name;
  } cases[] = {
      {8, "BACKSPACE"},
      {9, "TAB"},
      {13, "ENTER"},
      {16, "SHIFT"},
      {19, "PAUSE"},
      {27, "ESCAPE"},
      {32, "SPACE"},
      {33, "PAGEUP"},
      {37, "LEFT ARROW"},
      {40, "DOWN ARROW"},
      {44, "PRINTSCREEN"},
      {46, "DELETE"},
      {48, "0"},
      {57, "9"},
      {65, "A"},
      {90, "Z"},
      {65.9, "A"},
      {96, "NUM 0"},
      {105, "NUM 9"},
      {106, "*"},
      {107, "ADD"},
      {109, "-"},
      {110, "."},
      {111, "/"},
      {112, "F1"},
      {123, "F12"},
      {160, "SHIFT LEFT"},
      {165, "ALT RIGHT"},
      {186, ";"},
      {187, "+"},
      {188, "<"},
      {189, "-"},
      {190, ">"},
      {191, "/"},
      {192, "'"},
      {219, "["},
      {220, "\\"},
      {221, "]"},
      {222, "#"},
      {223, "`"},
      {-1, "MOUSE LEFT"},
      {-1.5, "MOUSE LEFT"},
      {-2, "MOUSE RIGHT"},
      {-3, "MOUSE MIDDLE"},
      {-4, "WHEEL UP"},
      {-5, "WHEEL DOWN"},
      {0, ""},
      {1, ""},
      {108, ""},
      {300, ""},
      {-6, ""},
      {47, ""},
      {124, ""},
      {1e300, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(Button_Get, {c.code}).Text(), c.name) << c.code;
    As(self, [&] { EXPECT_EQ(Self(v::ret_res).Get().Text(), c.name); });
  }
}

TEST_F(Controls, ButtonInputDrawsRightAlignedInBlue) {
  Run(Button_Input, {200, 40, "KEY"});
  EXPECT_EQ(Calls("draw_set_colour").front().Num(0), 16711680);
  EXPECT_EQ(Calls("draw_set_colour").back().Num(0), 0);
  EXPECT_EQ(Calls("draw_text").at(0).args, (std::vector<Value>{200, 40, "KEY"}));
}

// The keys of the section "controls" of player_info.ini, in control order.
constexpr std::array<const char*, kControlCount> kKeys = {"left",  "right",  "jump",   "fire",    "next",    "prev",
                                                          "taunt", "talk",   "scores", "options", "console", "snow",
                                                          "mp5",   "rocket", "nebula", "cross",   "jolt",    "mine"};

TEST_F(Controls, BindingsStoredInTheSettingsFileDriveTheControls) {
  TempSaveArea area("game_ui_controls");
  const std::array<double, kControlCount> codes = {65, 68,  87, -1, -4, -5, 84, 89, 9,
                                                   27, 223, 49, 50, 51, 52, 53, 54, -2};
  Call(bi::ini_open, "player_info.ini");
  for (int i = 0; i < kControlCount; ++i) Call(bi::ini_write_string, "controls", kKeys[i], Call(bi::string, codes[i]));
  Call(bi::ini_close);

  // Read back as the level object does: the codes as numbers, in control order.
  std::vector<double> loaded;
  Call(bi::ini_open, "player_info.ini");
  for (const char* key : kKeys)
    loaded.push_back(Call(bi::real, Call(bi::ini_read_string, "controls", key, "0")).Real());
  Call(bi::ini_close);
  EXPECT_EQ(loaded, std::vector<double>(codes.begin(), codes.end()));
  SetBindings(loaded);

  EXPECT_EQ(Steps(3, -1, "D.U"), "110");  // fire on the left button
  EXPECT_EQ(Steps(2, 87, "D.U"), "100");  // jump on W
  EXPECT_EQ(Steps(4, -4, "W."), "10");    // next weapon on the wheel
  EXPECT_EQ(Run(Button_Get, {loaded[10]}).Text(), "`");
}

// ---- the candy-cane pointer's trail ----

TEST_F(UiTest, PointerTrailSparksOnlyOnMovesUnderTheCandyCane) {
  struct Move {
    int x, y;
    bool candy;
    int sparks;  // sparks made by this step
    const char* why;
  };
  const Move moves[] = {
      {10, 20, true, 0, "a still pointer makes nothing"},
      {11, 20, true, 1, "a move along one axis counts"},
      {11, 25, true, 1, "so does the other axis"},
      {40, 40, false, 0, "another pointer only updates the last position"},
      {40, 40, true, 0, "measured from the latest position, so no move"},
      {41, 42, true, 1, "moving again under the candy cane"},
  };
  MouseAt(10, 20);
  Frame();
  CInstance* trail = InstanceOf(InstanceCreate(0, 0, obj::obj_mouse_effects));
  ASSERT_NE(trail, nullptr);
  auto spark_manager = [] {
    CInstance* found = nullptr;
    With(obj::obj_nebula_collision, [&] { found = SelfInstance(); });
    return found;
  };
  size_t made = 0;
  for (const Move& m : moves) {
    Run(m.candy ? Cursor_Set_Candy : Cursor_Reset, {});
    MouseAt(m.x, m.y);
    Frame();
    As(trail, [] { game::ksc_Object_obj_mouse_effects_Step_0(SelfInstance(), SelfInstance()); });
    CInstance* sparks = spark_manager();
    const size_t now = sparks ? static_cast<size_t>(Call(bi::ds_list_size, Of(sparks, v::nebula_x)).Real()) : 0;
    EXPECT_EQ(now - made, static_cast<size_t>(m.sparks)) << m.why;
    made = now;
  }
  CInstance* sparks = spark_manager();
  ASSERT_NE(sparks, nullptr);
  EXPECT_EQ(Call(bi::ds_list_find_value, Of(sparks, v::nebula_x), 0), Value(11 + 47));
  EXPECT_EQ(Call(bi::ds_list_find_value, Of(sparks, v::nebula_y), 0), Value(20 + 94));
  EXPECT_EQ(Call(bi::ds_list_find_value, Of(sparks, v::nebula_alpha), 0), Value(0.8));
}

}  // namespace
}  // namespace gametest
