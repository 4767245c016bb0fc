// The write_text family of text-entry fields: typing, editing keys with their
// repeat delays, the character sets of the members, focus and caret by mouse,
// and the text-cursor switch that the fields feed.
#include <functional>
#include <sstream>

#include "assets/resource_ids.h"
#include "ui_fixture.h"

namespace gametest {
namespace {

namespace font = velmorant::res::font;
namespace spr = velmorant::res::sprite;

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
  void Select() { As(self, [] { Self(v::tttiAmSelected) = 1; }); }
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
      {kExt, "a # \u00a3 ' b", "a#\u00a3b", 4},  // general set: "#" and the pound sign, no apostrophe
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

}  // namespace
}  // namespace gametest
