// The on-screen text block: fading rows, the chat entry with its typing
// reports and messages, the connection banner, and the second way of adding
// a coloured row.
#include "hud_fixture.h"
#include "game/common/resources.h"

namespace gametest {
namespace {

class HudScreenText : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    Run(Client_Lists);
    As(self, [] {
      Global(g::computer_name) = 11111;
      Global(g::iamserver) = 1;
      Global(g::last_packet_timeout) = 3700;
      Global(g::last_packet_time) = 0;
    });
    level = InstanceOf(BareController());
    player = InstanceOf(InstanceCreate(0, 0, obj::obj_player));
    As(level, [&] {
      Self(v::local_player) = Value(static_cast<double>(player->id));
      Self(v::contrl_active).Set(10, 0);
    });
  }
  CInstance* Create() { return InstanceOf(InstanceCreate(5, 5, obj::obj_screen_text)); }
  void Draw(CInstance* screen, int frames = 1) {
    for (int i = 0; i < frames; ++i)
      As(screen, [] { ksc_Object_obj_screen_text_Draw_0(SelfInstance(), SelfInstance()); });
  }
  void Talk(bool held) {
    As(level, [&] { Self(v::contrl_active).Set(7, held ? 1 : 0); });
  }
  // A filled rectangle as drawn: the texts drawn before it, its colour and corners.
  struct Rect {
    size_t textsBefore;
    double colour, x1, y1, x2, y2;
  };
  // Records every rectangle drawn from now on, with the colour then set.
  static std::vector<Rect>& RecordRectangles() {
    static std::vector<Rect> rects;
    static double colour = 0;
    rects.clear();
    Function_Rebind("draw_set_colour",
                    [](RValue*, CInstance*, CInstance*, int, RValue* args) { colour = RValue_ToReal(&args[0]); });
    Function_Rebind("draw_rectangle", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
      rects.push_back({Recorded().texts.size(), colour, RValue_ToReal(&args[0]), RValue_ToReal(&args[1]),
                       RValue_ToReal(&args[2]), RValue_ToReal(&args[3])});
    });
    return rects;
  }
  Value Var(CInstance* instance, v::Instance var) {
    Value out;
    As(instance, [&] { out = Self(var); });
    return out;
  }

  CInstance* level = nullptr;
  CInstance* player = nullptr;
};

TEST_F(HudScreenText, RowsStayVisible200FramesThenFadeTogether) {
  CInstance* screen = Create();
  Draw(screen);
  EXPECT_EQ(Var(screen, v::alpha), Value(0));  // nothing shown before the first row
  EXPECT_TRUE(Recorded().texts.empty());
  Run(Add_Screen_Text, {"hello"});
  Draw(screen, 200);
  EXPECT_EQ(Var(screen, v::alpha), Value(1));
  Draw(screen, 25);
  EXPECT_NEAR(Var(screen, v::alpha).Real(), 0.5, 1e-9);
  Run(Add_Screen_Text, {"again"});  // a new row shows all rows again
  Draw(screen);
  EXPECT_EQ(Var(screen, v::alpha), Value(1));
  Draw(screen, 199 + 50);
  EXPECT_LT(Var(screen, v::alpha).Real(), 1e-9);
}

// A score board or the match's menu open stands where the rows do: they are
// not drawn under it, and their time to fade waits for it to close.
TEST_F(HudScreenText, RowsWaitUnseenWhileABoardOrTheMenuIsOpen) {
  for (int32_t cover : {obj::obj_score_board, obj::obj_main_menu}) {
    SCOPED_TRACE(cover);
    CInstance* screen = Create();
    Run(Add_Screen_Text, {"hello"});
    Draw(screen, 150);
    const Value over = InstanceCreate(0, 0, cover);
    Recorded().texts.clear();
    Draw(screen, 300);
    EXPECT_TRUE(Recorded().texts.empty());
    EXPECT_EQ(Var(screen, v::alpha), Value(1));
    As(InstanceOf(over), [] { InstanceDestroy(); });
    Draw(screen, 50);  // the 200 frames of the row's time are up now
    EXPECT_EQ(Var(screen, v::alpha), Value(1));
    EXPECT_FALSE(Recorded().texts.empty());
    Draw(screen, 25);
    EXPECT_NEAR(Var(screen, v::alpha).Real(), 0.5, 1e-9);
    As(screen, [] { InstanceDestroy(); });
  }
}

TEST_F(HudScreenText, RowsAreDrawnOutlinedPieceByPieceInTheirColours) {
  CInstance* screen = Create();
  Run(Add_Screen_Text, {"ab^2cd"});
  Run(Add_Screen_Text, {"ef"});
  Recorded().texts.clear();
  Draw(screen);
  double pitch = Var(screen, v::line_height).Real(), ab = 0, left = 0, top = 0;
  As(self, [&] {
    ab = Call(bi::string_width, "ab").Real();
    left = Builtin(bv::view_xview).Real();
    top = Builtin(bv::view_yview).Real();
  });
  // Each piece is five draws: four outline copies and the face.
  const auto& drawn = Recorded().texts;
  ASSERT_EQ(drawn.size(), 15u);
  struct Face {
    double x, y;
    const char* text;
    double colour;
  } faces[] = {{left + 5, top + 5, "ab", 0xFFFFFF},
               {left + 5 + ab, top + 5, "cd", 219},
               {left + 5, top + 5 + pitch, "ef", 0xFFFFFF}};
  for (size_t i = 0; i < 3; ++i) {
    const DrawnText& face = drawn[i * 5 + 4];
    EXPECT_EQ(face.x, faces[i].x) << i;
    EXPECT_EQ(face.y, faces[i].y) << i;
    EXPECT_EQ(face.text, faces[i].text);
    EXPECT_EQ(face.c1, faces[i].colour) << i;
    EXPECT_EQ(face.alpha, 1);
    EXPECT_EQ(drawn[i * 5].c1, 0x404040) << i;
  }
}

// A row stands on one deep plate of the row's width, drawn before any of its
// texts; each run of dark pieces (red "cd", blue "ef") lies on one light
// inset of the plate's height that covers the run's letters and two pixels
// around them over blanks, but not the blanks before or after (a name before
// a dark piece keeps its gap) nor a light piece's letters beside them.
TEST_F(HudScreenText, ARowStandsOnOnePlateAndEachDarkRunOnOneInsetAroundItsLetters) {
  std::vector<Rect>& plates = RecordRectangles();
  const double deep = 0x191006, light = 0xE1F8FF;
  double left = 0;
  auto width = [this](const char* text) {
    double w = 0;
    As(self, [&] {
      Call(bi::draw_set_font, font::fnt_screen_text);
      w = Call(bi::string_width, text).Real();
    });
    return w;
  };
  As(self, [&] { left = Builtin(bv::view_xview).Real() + 5; });
  struct Case {
    const char* row;
    double rowWidth;
    std::vector<std::pair<double, double>> insets;  // their edges, from the row's left
  } cases[] = {
      {"ab^2cd^1ef", width("abcdef"), {{width("ab"), width("abcdef") + 2}}},
      {"ab^2 cd ^7ef", width("ab cd ef"), {{width("ab ") - 2, width("ab cd") + 2}}},
      {"^2ab^7 cd ^2ef", width("ab cd ef"), {{-2, width("ab") + 2}, {width("ab cd ") - 2, width("ab cd ef") + 2}}},
      {"(^2ab^7)", width("(ab)"), {{width("("), width("(ab")}}},
      {"ab cd", width("ab cd"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    CInstance* screen = Create();
    Run(Add_Screen_Text, {c.row});
    Recorded().texts.clear();
    plates.clear();
    Draw(screen);
    ASSERT_EQ(plates.size(), 1 + c.insets.size());
    const Rect& row = plates[0];
    EXPECT_EQ(row.colour, deep);
    EXPECT_NEAR(row.x1, left - 2, 0.5);
    EXPECT_NEAR(row.x2, left + c.rowWidth + 1, 0.5);
    for (size_t i = 0; i < c.insets.size(); ++i) {
      const Rect& inset = plates[1 + i];
      EXPECT_EQ(inset.textsBefore, 0u);
      EXPECT_EQ(inset.colour, light);
      EXPECT_NEAR(inset.x1, left + c.insets[i].first, 0.5) << i;
      EXPECT_NEAR(inset.x2, left + c.insets[i].second, 0.5) << i;
      EXPECT_EQ(inset.y1, row.y1);
      EXPECT_EQ(inset.y2, row.y2);
    }
    As(screen, [] { InstanceDestroy(); });
  }
}

// The rows share one deep panel, drawn once before any text: from the top
// row to the last row holding a piece, as wide as the widest row, so a short
// row below a long one does not leave a ragged edge.
TEST_F(HudScreenText, TheRowsStandOnOnePanelAsWideAsTheWidestRow) {
  std::vector<Rect>& rects = RecordRectangles();
  double left = 0, top = 0, wide = 0, pitch = 0;
  CInstance* screen = Create();
  As(screen, [&] {
    Call(bi::draw_set_font, font::fnt_screen_text);
    wide = Call(bi::string_width, "a much longer row").Real();
    pitch = Self(v::line_height).Real();
  });
  As(self, [&] {
    left = Builtin(bv::view_xview).Real() + 5;
    top = Builtin(bv::view_yview).Real() + 5;
  });
  for (const char* row : {"short", "a much longer row", "mid row"}) Run(Add_Screen_Text, {row});
  Recorded().texts.clear();
  rects.clear();
  Draw(screen);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].textsBefore, 0u);
  EXPECT_EQ(rects[0].colour, 0x191006);
  EXPECT_NEAR(rects[0].x1, left - 2, 0.5);
  EXPECT_NEAR(rects[0].x2, left + wide + 1, 0.5);
  EXPECT_NEAR(rects[0].y1, top - 1, 0.5);
  EXPECT_NEAR(rects[0].y2, top + 2 * pitch + pitch - 2, 0.5);
  As(screen, [] { InstanceDestroy(); });
}

TEST_F(HudScreenText, ChatOpensOnTalkAndEnterSendsTheLine) {
  CInstance* screen = Create();
  As(screen, [] { SetBuiltin(bv::keyboard_lastchar, "t"); });
  Talk(true);
  Draw(screen);
  Talk(false);
  EXPECT_EQ(Var(screen, v::tttiAmSelected), Value(1));
  EXPECT_EQ(Var(player, v::iamtalking), Value(0));  // copied before the field opened
  Draw(screen);
  EXPECT_EQ(Var(player, v::iamtalking), Value(1));
  As(screen, [] { Self(v::tttmyText) = "hi all"; });
  Recorded().pressed = {13};
  Draw(screen);
  EXPECT_EQ(calls, (std::vector<std::string>{"PlainToAll(22,11111,3,hi all,11)"}));
  EXPECT_EQ(Var(screen, v::tttiAmSelected), Value(0));
  EXPECT_EQ(Var(screen, v::tttmyText), Value(""));

  // A client sends the line to the host and shows nothing itself.
  As(self, [] { Global(g::iamserver) = 0; });
  CInstance* client = Create();
  Recorded().pressed.clear();
  Talk(true);
  Draw(client);
  Talk(false);
  As(client, [] { Self(v::tttmyText) = "yo"; });
  calls.clear();
  Recorded().pressed = {13};
  Draw(client);
  EXPECT_EQ(calls, (std::vector<std::string>{"PlainToHost(23,yo,11)"}));
  // Enter on an empty field sends nothing and closes it.
  Recorded().pressed.clear();
  Talk(true);
  Draw(client);
  Talk(false);
  EXPECT_EQ(Var(client, v::tttiAmSelected), Value(1));
  calls.clear();
  Recorded().pressed = {13};
  Draw(client);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Var(client, v::tttiAmSelected), Value(0));
}

TEST_F(HudScreenText, TypingIsReportedThreeTimesAfterEachChange) {
  CInstance* screen = Create();
  ClockMs() = 10000;
  Draw(screen);
  EXPECT_TRUE(calls.empty());  // the first cycle is already over
  Talk(true);
  Draw(screen);  // opens at 10000: reports after 14001
  Talk(false);
  std::vector<int64_t> sentAt;
  for (int64_t t = 10000; t <= 22000; t += 1) {
    ClockMs() = t;
    size_t before = calls.size();
    Draw(screen);
    if (calls.size() > before) sentAt.push_back(t);
  }
  EXPECT_EQ(sentAt, (std::vector<int64_t>{14002, 16003, 18004}));
  EXPECT_EQ(calls[0], "PlainToAll(96,11111,3,1,10)");
}

TEST_F(HudScreenText, EscapeIsClearedAndTheConsoleClosesTheChat) {
  CInstance* screen = Create();
  Recorded().pressed = {27};
  Draw(screen);
  EXPECT_EQ(Recorded().cleared, std::vector<double>{27});
  CInstance* console = InstanceOf(InstanceCreate(0, 0, obj::obj_console));
  Talk(true);
  Draw(screen);
  Talk(false);
  EXPECT_EQ(Var(screen, v::tttiAmSelected), Value(1));
  As(console, [] { Self(v::console_active) = 1; });
  Draw(screen);
  EXPECT_EQ(Var(screen, v::tttiAmSelected), Value(0));
}

TEST_F(HudScreenText, ClientShowsTheBannerWhileTheHostIsSilent) {
  auto banner = [&](CInstance* screen) {
    Recorded().texts.clear();
    Draw(screen);
    for (const DrawnText& t : Recorded().texts) {
      if (t.text == "CONNECTION PROBLEMS") return true;
    }
    return false;
  };
  CInstance* host = Create();
  As(self, [] {
    Global(g::iamserver) = 0;
    Global(g::last_packet_time) = 50000;
  });
  CInstance* client = Create();
  ClockMs() = 53700;
  EXPECT_FALSE(banner(client));
  ClockMs() = 53701;
  EXPECT_TRUE(banner(client));
  EXPECT_FALSE(banner(host));
}

TEST_F(HudScreenText, SecondColourTableRows) {
  Run(Convert_To_Coloured_List, {"x"});  // no screen text: nothing
  As(self, [] { EXPECT_TRUE(Self(v::str_save).Get().IsUndefined()); });
  CInstance* a = Create();
  CInstance* b = Create();
  Run(Convert_To_Coloured_List, {"a^2b^4c^6d^9e"});
  Run(Convert_To_Coloured_List, {""});
  EXPECT_EQ(Recorded().plainSounds.size(), 4u);
  EXPECT_EQ(Recorded().plainSounds[0], (std::vector<double>{snd::snd_text_add, 1, 0}));
  for (CInstance* screen : {a, b}) {
    auto rows = Rows(screen, v::line_on, true);
    EXPECT_EQ(rows[0], Texts({"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(rows[1].empty());
    EXPECT_EQ(Rows(screen, v::col, true)[0], (std::vector<Value>{0xFFFFFF, 255, 32768, 65535, 0xFFFFFF}));
    EXPECT_EQ(Rows(screen, v::widths, true)[0].size(), 5u);
    EXPECT_EQ(Var(screen, v::line), Value(2));
  }
}

}  // namespace
}  // namespace gametest
