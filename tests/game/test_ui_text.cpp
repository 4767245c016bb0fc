// The write_text family of text-entry fields: typing, editing keys with their
// repeat delays, the character sets of the members, focus and caret by mouse,
// and the text-cursor switch that the fields feed.
#include <cctype>
#include <sstream>

#include "ui_fixture.h"
#include "game/common/resources.h"

namespace gametest {
namespace {

using Script = Value (*)(Args);

constexpr double kX = 100, kY = 50;
constexpr int kBackspace = 8, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46;

// One member of the family and how it is called: six arguments (read-only
// flag sixth) or seven (read-only flag seventh).
struct Member {
  const char* name;
  Script script;
  bool seven;
};
const Member kWriteText{"write_text", write_text, false};
const Member kPw{"write_text_pw", write_text_pw, false};
const Member kAddress{"write_text_address", write_text_address, false};
const Member kPort{"write_text_port", write_text_port, false};
const Member kExt{"write_text_ext", write_text_ext, true};
const Member kExtChat{"write_text_ext_chat", write_text_ext_chat, true};
const Member kRestricted{"write_text_ext_input_restricted", write_text_ext_input_restricted, true};
const Member kNoBorder{"write_text_ext_no_border", write_text_ext_no_border, true};
const Member kNoBorderChat{"write_text_ext_no_border_chat", write_text_ext_no_border_chat, true};
const Member kNoBorder2{"write_text_ext_no_border2", write_text_ext_no_border2, true};
const Member kNoBorder2Chat{"write_text_ext_no_border2_chat", write_text_ext_no_border2_chat, true};

class TextEntry : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Call(bi::draw_set_font, font::fnt_menu_input);
    Run(write_reset);
  }

  // One frame of the field: the owner's Draw event calls the member.
  Value Draw(const Member& m, double width = 1000, double maxLength = 0, double pad = 2, bool readOnly = false) {
    if (m.seven) return Run(m.script, {kX, kY, width, maxLength, pad, 50, readOnly ? 1 : 0});
    return Run(m.script, {kX, kY, width, maxLength, pad, readOnly ? 1 : 0});
  }
  // The next frame: its input taken in, then the field drawn once.
  void Step(const Member& m) {
    Frame();
    Draw(m);
  }
  void Select() {
    As(self, [] { Self(v::tttiAmSelected) = 1; });
  }
  void SetText(const std::string& text, int caret) {
    As(self, [&] {
      Self(v::tttmyText) = text;
      Self(v::tttcursorPosition) = caret;
    });
  }
  Value Var(v::Instance var) {
    Value out;
    As(self, [&] { out = Self(var); });
    return out;
  }
  std::string Text() { return Var(v::tttmyText).Text(); }
  int Caret() { return Var(v::tttcursorPosition).Int(); }

  // Plays keystrokes, one press frame and one release frame each: a character
  // types it ("a"), <bs> <del> <home> <end> <left> <right> press that key.
  void Keys(const Member& m, const std::string& script, double width = 1000, double maxLength = 0) {
    std::istringstream in(script);
    std::string token;
    while (in >> token) {
      int key = 0;
      if (token == "<bs>") key = kBackspace;
      else if (token == "<del>") key = kDelete;
      else if (token == "<home>") key = kHome;
      else if (token == "<end>") key = kEnd;
      else if (token == "<left>") key = kLeft;
      else if (token == "<right>") key = kRight;
      else if (token == "<space>") token = " ";
      if (key) {
        KeyDown(key);
      } else {
        Type(65, Utf16(token));
      }
      Frame();
      Draw(m, width, maxLength);
      KeyUp(key ? key : 65);
      Frame();
      Draw(m, width, maxLength);
    }
  }
  static char16_t Utf16(const std::string& c) {
    if (c == "\u00a3") return u'\u00a3';
    return static_cast<char16_t>(static_cast<unsigned char>(c[0]));
  }
};

// A fast typist: twenty characters, each its key down, the character and the
// key up, all between two frames. The field gets every one, in order, the
// repeated letters and the repeated space included.
TEST_F(TextEntry, BurstOfTwentyCharactersInOneFrameKeepsEveryOne) {
  const std::string burst = "hello from D, all!!!";
  ASSERT_EQ(burst.size(), 20u);
  Select();
  for (char c : burst) {
    const int key = std::isalpha(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c))
                    : c == ' '                                  ? 32
                    : c == ','                                  ? 188
                                                                : 49;  // "!" is shift and 1
    Type(key, static_cast<char16_t>(c));
    KeyUp(key);
  }
  for (int frame = 0; frame < 45; ++frame) Step(kExtChat);
  EXPECT_EQ(Text(), burst);
}

TEST_F(TextEntry, KeystrokesGiveTheTextOfEachMember) {
  struct Case {
    const Member& member;
    std::string keys;
    std::string text;
    int caret;
    double maxLength = 0;
  } cases[] = {
      {kWriteText, "a b c", "abc", 3},
      {kWriteText, "a # b ! <space> -", "ab! -", 5},  // "#" is not in the name set
      {kPort, "1 a 2 .", "12", 2},
      {kAddress, "1 0 . 0 x . 1", "10.0.1", 6},
      {kExt, "a # \u00a3 ' b", "a#\u00a3b", 4},           // general set: "#" and the pound sign, no apostrophe
      {kExtChat, "a # ' ` \\ \u00a3", "a'`\\\u00a3", 5},  // chat set: no "#"
      {kRestricted, "a @ . !", "a@!", 3},
      {kNoBorder, "a ; \"", "a;", 2},
      {kNoBorderChat, "a ~ \"", "a~", 2},
      {kWriteText, "a b <home> x", "xab", 1},
      {kWriteText, "a b c <left> <bs>", "ac", 1},
      {kWriteText, "a b c <home> <del>", "bc", 0},
      {kWriteText, "a b c <left> <left> <del> <end> d", "acd", 3},
      {kWriteText, "<bs> <del> a <del> <home> <bs>", "a", 0},  // nothing before or after the caret
      {kNoBorder, "a b <left> <left> <left> <right> <right> <right> c", "abc", 3},
      {kWriteText, "a b c d", "abc", 3, 3},  // the maximum length stops typing only
      {kWriteText, "a b c <bs> d e", "abd", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member.name) + ": " + c.keys);
    Run(write_reset);
    Select();
    Keys(c.member, c.keys, 1000, c.maxLength);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Caret(), c.caret);
    EXPECT_EQ(Var(v::tttcurrentLength), Call(bi::string_length, c.text));
  }
}

TEST_F(TextEntry, TypingStopsOnceTheTextReachesTheWidthLess10) {
  double width = Width(font::fnt_menu_input, "ab") + 10;
  Call(bi::draw_set_font, font::fnt_menu_input);
  ASSERT_GT(width, 10);
  Select();
  Keys(kWriteText, "a b c", width);
  EXPECT_EQ(Text(), "ab");  // "c" met a text exactly width - 10 wide
  Keys(kWriteText, "<bs> x", width);
  EXPECT_EQ(Text(), "ax");
}

TEST_F(TextEntry, ACharacterWaitsForAFrameWithAKeyDown) {
  Select();
  Char(u'q');
  Step(kNoBorder);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Builtin(bv::keyboard_lastchar).Text(), "q");
  KeyDown(81);
  Step(kNoBorder);
  EXPECT_EQ(Text(), "q");
  EXPECT_EQ(Builtin(bv::keyboard_lastchar).Text(), "");
}

TEST_F(TextEntry, ARejectedCharacterStaysInLastChar) {
  Select();
  Type(65, u'x');
  Step(kPort);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Builtin(bv::keyboard_lastchar).Text(), "x");
}

// Holding a key: one character at once, the next 40 repeats dropped, then every repeat.
TEST_F(TextEntry, HeldCharacterKeyRepeatsAfterForty) {
  Select();
  Type(65, u'a');
  Step(kNoBorder);
  for (int i = 0; i < 40; ++i) {
    Type(65, u'a', true);
    Step(kNoBorder);
  }
  EXPECT_EQ(Text(), "a");
  for (int i = 0; i < 3; ++i) {
    Type(65, u'a', true);
    Step(kNoBorder);
  }
  EXPECT_EQ(Text(), "aaaa");
  // All keys up: the next press counts as new.
  KeyUp(65);
  Step(kNoBorder);
  Type(66, u'b');
  Step(kNoBorder);
  EXPECT_EQ(Text(), "aaaab");
}

TEST_F(TextEntry, HeldBackspaceAndDeleteRepeatAfterForty) {
  for (int key : {kBackspace, kDelete}) {
    SCOPED_TRACE(key);
    Run(write_reset);
    Select();
    SetText("abcdefghijklmnopqrst", key == kBackspace ? 20 : 0);
    KeyDown(key);
    std::vector<size_t> lengths;
    for (int i = 0; i < 50; ++i) {
      Step(kNoBorder);
      lengths.push_back(Text().size());
    }
    EXPECT_EQ(lengths[0], 19u);   // the pressing frame
    EXPECT_EQ(lengths[40], 19u);  // 40 frames of waiting
    EXPECT_EQ(lengths[41], 18u);
    if (key == kBackspace) {
      EXPECT_EQ(lengths[49], 10u);  // then one a frame
    } else {
      // then one every fourth frame: 38, 39, 40 counted, then the deletion
      std::vector<size_t> tail(lengths.begin() + 41, lengths.end());
      EXPECT_EQ(tail, (std::vector<size_t>{18, 18, 18, 18, 17, 17, 17, 17, 16}));
    }
    KeyUp(key);
    Frame();
  }
}

TEST_F(TextEntry, HeldArrowsWaitForTheMembersDelay) {
  struct Case {
    const Member& member;
    int waits;  // frames after the press without a step
  } cases[] = {{kWriteText, 19}, {kExt, 39}, {kNoBorder, 39}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member.name);
    Run(write_reset);
    Select();
    SetText("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", 52);
    KeyDown(kLeft);
    Step(c.member);
    EXPECT_EQ(Caret(), 51);
    EXPECT_EQ(Var(v::tttrepeatTimer), Value(1));
    EXPECT_EQ(Var(v::tttcursorFlash), Value(16));
    for (int i = 0; i < c.waits; ++i) {
      Step(c.member);
    }
    EXPECT_EQ(Caret(), 51);
    Step(c.member);
    Step(c.member);
    EXPECT_EQ(Caret(), 49);
    KeyUp(kLeft);
    Frame();  // let go for a frame before the next case presses it again
  }
}

TEST_F(TextEntry, CaretBlinksFifteenShownSixteenHidden) {
  Select();
  std::string pattern;
  for (int i = 0; i < 62; ++i) {
    Step(kExt);
    pattern += Texts().size() == 2 ? '#' : '.';
  }
  std::string cycle = std::string(15, '.') + std::string(15, '#') + '.';
  EXPECT_EQ(pattern, cycle + cycle);
  // The caret of the "_ext" members is the full-block character one pixel above the text.
  Frame();
  for (int i = 0; i < 16; ++i) Draw(kExt);
  std::vector<DrawCall> drawn = Calls("draw_text");
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().Text(2), "\u2588");
  EXPECT_EQ(drawn.back().Num(1), kY - 1);
}

TEST_F(TextEntry, CaretShapesOfTheShortMembers) {
  SetText("ab", 1);
  Select();
  As(self, [] { Self(v::tttcursorFlash) = 15; });
  Draw(kWriteText);
  As(self, [] { Self(v::tttcursorFlash) = 15; });
  Draw(kPw);
  std::vector<DrawCall> bars = Calls("draw_rectangle");
  ASSERT_EQ(bars.size(), 2u);
  double offset = Width(font::fnt_menu_input, "a");
  double masked = Width(font::fnt_menu_input, "*");
  EXPECT_EQ(bars[0].args, (std::vector<Value>{kX + offset, kY - 1, kX + offset + 20, kY + 23, 0}));
  EXPECT_EQ(bars[1].args, (std::vector<Value>{kX + masked, kY + 4, kX + masked + 20, kY + 28, 0}));
}

TEST_F(TextEntry, PasswordShowsAsterisksAndReturnsTheText) {
  Select();
  Keys(kPw, "s e c");
  EXPECT_EQ(Draw(kPw).Text(), "sec");
  EXPECT_EQ(Texts().front(), "***");
}

TEST_F(TextEntry, EndInTheFrameOfATypedCharacter) {
  // The later members measure the length once per call; the first ones after every edit.
  for (const auto& [member, caret] : {std::pair{&kNoBorder, 2}, {&kExt, 3}}) {
    SCOPED_TRACE(member->name);
    Run(write_reset);
    Select();
    SetText("ab", 0);
    Type(65, u'x');
    KeyDown(kEnd);
    Step(*member);
    EXPECT_EQ(Text(), "xab");
    EXPECT_EQ(Caret(), caret);
    KeyUp(65);
    KeyUp(kEnd);
    Frame();
  }
}

TEST_F(TextEntry, ReadOnlyOnlyDraws) {
  SetText("abc", 1);
  Select();
  Type(65, u'x');
  KeyDown(kBackspace);
  MouseAt(500, 500);
  Press();
  Frame();
  EXPECT_EQ(Draw(kRestricted, 300, 0, 2, true).Text(), "abc");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(Caret(), 1);
  EXPECT_EQ(Var(v::tttiAmSelected), Value(1));
  EXPECT_EQ(Global(g::tttcursor_time).Real(), ClockMs() - 1000);
}

TEST_F(TextEntry, OwnerShorteningTheTextKeepsTheCaretInside) {
  Select();
  SetText("a", 5);
  Keys(kNoBorder, "b");
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(Caret(), 2);
}

// ---- the mouse ----

class TextEntryMouse : public TextEntry {
 protected:
  // Clicks at (x, y) in a frame of its own and draws the field once.
  void ClickAt(const Member& m, double x, double y, double width = 300) {
    MouseAt(static_cast<int>(x), static_cast<int>(y));
    Press();
    Frame();
    Draw(m, width, 0, 2);
    Release();
    Frame();
  }
};

TEST_F(TextEntryMouse, ClickInTheBoxSelectsWithTheCaretAtTheEnd) {
  SetText("hello", 0);
  ClickAt(kRestricted, kX + 250, kY + 5);
  EXPECT_EQ(Var(v::tttiAmSelected), Value(1));
  EXPECT_EQ(Caret(), 5);
  EXPECT_EQ(Var(v::tttcursorFlash), Value(31));
  EXPECT_EQ(Global(g::tttcursor_time).Real(), ClockMs());
  // The box reaches the pad beyond the width, edges included.
  ClickAt(kRestricted, kX + 302, kY);
  EXPECT_EQ(Var(v::tttiAmSelected), Value(1));
  ClickAt(kRestricted, kX + 303, kY);
  EXPECT_EQ(Var(v::tttiAmSelected), Value(0));
  // The members without the mouse are given focus by their owner only.
  ClickAt(kNoBorder, kX + 5, kY + 5);
  EXPECT_EQ(Var(v::tttiAmSelected), Value(0));
}

TEST_F(TextEntryMouse, ClickOnTheTextPutsTheCaretOnTheNearerBoundary) {
  for (const Member* m : {&kRestricted, &kWriteText}) {
    SCOPED_TRACE(m->name);
    Run(write_reset);
    SetText("WWWW", 0);
    Select();
    double w1 = Width(font::fnt_menu_input, "W"), w2 = Width(font::fnt_menu_input, "WW");
    Call(bi::draw_set_font, font::fnt_menu_input);
    ClickAt(*m, kX + w1 + (w2 - w1) * 0.25, kY + 3);  // left half of the second W
    EXPECT_EQ(Caret(), 1);
    EXPECT_EQ(Var(v::tttcursorFlash), Value(16));
    ClickAt(*m, kX + w1 + (w2 - w1) * 0.75, kY + 3);  // right half
    EXPECT_EQ(Caret(), 2);
    ClickAt(*m, kX + Width(font::fnt_menu_input, "WWWW"), kY + 3);  // the right edge of the text
    Call(bi::draw_set_font, font::fnt_menu_input);
    EXPECT_EQ(Caret(), 4);
    EXPECT_EQ(Var(v::tttiAmSelected), Value(1));
  }
}

TEST_F(TextEntryMouse, APlacingClickIsClearedForLaterWidgets) {
  SetText("WWWW", 4);
  Select();
  MouseAt(static_cast<int>(kX + 3), static_cast<int>(kY + 3));
  Press();
  Step(kRestricted);
  EXPECT_FALSE(IsSet(Call(bi::mouse_check_button_pressed, 1)));
}

// ---- the text cursor ----

TEST_F(TextEntryMouse, TextCursorWithinOneHundredMillisecondsOfAHover) {
  auto pointer = [&] {
    Run(write_cursor, {0});
    return Builtin(bv::cursor_sprite).Int();
  };
  EXPECT_EQ(pointer(), spr::spr_candycane);  // write_reset left the stamp a second old
  MouseAt(static_cast<int>(kX + 10), static_cast<int>(kY + 5));
  Step(kRestricted);
  EXPECT_EQ(pointer(), spr::spr_candy_text);
  ClockMs() += 100;
  EXPECT_EQ(pointer(), spr::spr_candy_text);
  ClockMs() += 1;
  EXPECT_EQ(pointer(), spr::spr_candycane);
  // Forcing shows the pointer and expires the stamp.
  Draw(kRestricted);
  Run(write_cursor, {1});
  EXPECT_EQ(Builtin(bv::cursor_sprite).Int(), spr::spr_candycane);
  EXPECT_EQ(pointer(), spr::spr_candycane);
  for (const DrawCall& c : Calls("window_set_cursor")) EXPECT_EQ(c.Num(0), -1);
  EXPECT_FALSE(Calls("window_set_cursor").empty());
}

TEST_F(TextEntry, CursorScriptsHideTheSystemPointer) {
  struct Case {
    Script script;
    int sprite;
  } cases[] = {
      {Cursor_Set_Candy, spr::spr_candycane}, {Cursor_Set_Text, spr::spr_candy_text}, {Cursor_Reset, spr::spr_empty2}};
  for (const Case& c : cases) {
    Recorded().clear();
    Run(c.script);
    EXPECT_EQ(Builtin(bv::cursor_sprite).Int(), c.sprite);
    ASSERT_EQ(Calls("window_set_cursor").size(), 1u);
    EXPECT_EQ(Calls("window_set_cursor")[0].Num(0), -1);
  }
}

}  // namespace
}  // namespace gametest
