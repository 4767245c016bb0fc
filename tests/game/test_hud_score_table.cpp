// The compact score board: its modes on the test clock and its table.
#include "hud_fixture.h"

namespace gametest {
namespace {

// Drives a score board instance by hand against a test clock, calling its Step and Draw code
// directly, and checks when it closes and which texts it draws. SetUp silences the shape and
// sprite draws, acts as the host and puts the clock at 100000, so a board made next counts its
// times from there. Tests that need players, a game type or a finished match prepare them before
// they create the board, then move the clock through StepAt and read the texts back through Draw.
class HudScoreTable : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    for (const char* draw :
         {"draw_background", "draw_background_tiled_ext", "draw_sprite", "draw_sprite_ext", "draw_rectangle"}) {
      Function_Rebind(draw, [](RValue*, CInstance*, CInstance*, int, RValue*) {});
    }
    Run(Client_Lists);
    As(self, [] {
      Global(g::iamserver) = 1;
      Global(g::col_red1) = 255;
      Global(g::col_gray_variation).Set(0, 0x2A2A2A);
      Global(g::col_gray_variation).Set(1, 0x343434);
      // Entry 0 is the green score and entry 1 the red one; the team test expects them back as
      // "Green 4" and "2 Red".
      Global(g::team_scores) = ListCreate();
      ListAdd(Global(g::team_scores), 4);
      ListAdd(Global(g::team_scores), 2);
    });
    ClockMs() = 100000;
  }
  CInstance* Board() { return InstanceOf(InstanceCreate(0, 0, obj::obj_score_board_new)); }
  bool StepAt(CInstance* board, int64_t ms, bool click = false) {
    ClockMs() = ms;
    // Written on every step, so a click the previous step left unused does not carry over into
    // this one.
    Recorded().click = click;
    As(board, [&] { ksc_Object_obj_score_board_new_Step_0(board, board); });
    // The step may destroy the board, so its state is read only afterwards; false means it closed
    // itself.
    return board->Live();
  }
  std::vector<DrawnText> Draw(CInstance* board) {
    Recorded().texts.clear();
    As(board, [&] { ksc_Object_obj_score_board_new_Draw_0(board, board); });
    return Recorded().texts;
  }
  static std::vector<std::string> TextsAt(const std::vector<DrawnText>& drawn, double x) {
    std::vector<std::string> out;
    for (const DrawnText& t : drawn) {
      if (t.x == x && t.c1 == -1) out.push_back(t.text);
    }
    return out;
  }
};

TEST_F(HudScoreTable, RespawnBoardCountsDownAndClosesAboutSevenSecondsAfterCreation) {
  CInstance* board = Board();
  EXPECT_TRUE(StepAt(board, 101000, true));  // a click in the first 2000 ms stays for others
  EXPECT_TRUE(Recorded().click);
  EXPECT_TRUE(StepAt(board, 102000));
  // Only the clock moves here, with no step before the draw. 500 ms remain until the close at
  // 107000, and the count must still read 1.
  ClockMs() = 106500;
  bool one = false;
  for (const DrawnText& t : Draw(board)) one |= t.text == "respawn in 1";
  EXPECT_TRUE(one);
  EXPECT_TRUE(StepAt(board, 106999));
  EXPECT_FALSE(StepAt(board, 107000));
}

TEST_F(HudScoreTable, EndOfMatchPromptAndHostRestart) {
  CInstance* state = InstanceOf(InstanceCreate(0, 0, obj::obj_game_state));
  As(state, [] { Self(v::end_of_game) = 1; });
  Register(1, "Alder", 0, 1);
  CInstance* level = InstanceOf(BareController());
  As(level, [] { Self(v::game_type) = 1; });
  As(self, [] { Global(g::iamserver) = 0; });
  CInstance* client = Board();
  // 6001 ms after creation a click makes a host restart the match, but it must leave a client's
  // board open.
  EXPECT_TRUE(StepAt(client, 106001, true));
  std::vector<DrawnText> drawn = Draw(client);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().text, "WAITING FOR HOST...");
  double rowY = 0;
  for (const DrawnText& t : drawn) {
    if (t.text == "Alder") rowY = t.y;
  }
  EXPECT_EQ(drawn.back().y, rowY + 17 + 20);

  As(self, [] { Global(g::iamserver) = 1; });
  ClockMs() = 200000;
  CInstance* host = Board();
  EXPECT_TRUE(StepAt(host, 206000, true));
  EXPECT_TRUE(calls.empty());
  // A click counts only once more than 6000 ms have passed since the creation at 200000: 206000 is
  // too early, 206001 restarts and closes the board.
  EXPECT_FALSE(StepAt(host, 206001, true));
  EXPECT_EQ(calls, std::vector<std::string>{"Init_Restart()"});
}

TEST_F(HudScoreTable, WithoutAGameTypeNoRowIsDrawnFromAnEmptyOrder) {
  Register(1, "Alder", 0, 1);
  CInstance* board = Board();
  for (const DrawnText& t : Draw(board)) EXPECT_NE(t.text, "Alder");
}

TEST_F(HudScoreTable, FreeForAllListsByKillsEqualKillsInRegistryOrder) {
  Register(1, "Alder", 0, 5);
  Register(2, "Birch", 0, 9);
  Register(3, "Cedar", 0, 9);
  CInstance* level = InstanceOf(BareController());
  As(level, [] { Self(v::game_type) = 1; });
  CInstance* board = Board();
  double x = 0;
  As(self, [&] { x = Builtin(bv::view_xview).Real() + 196 + 5; });
  std::vector<DrawnText> drawn = Draw(board);
  EXPECT_EQ(TextsAt(drawn, x), (std::vector<std::string>{"Birch", "Cedar", "Alder"}));
  EXPECT_EQ(TextsAt(drawn, x + 241 + 85), (std::vector<std::string>{"9", "9", "5"}));  // kills column
}

TEST_F(HudScoreTable, TeamGameGroupsGreenThenRedWithTheScoreLine) {
  Register(1, "Alder", 1, 5);
  Register(2, "Birch", 0, 9);
  Register(3, "Cedar", 7, 9);  // neither team: not listed
  Register(4, "Dogwood", 0, 1);
  CInstance* level = InstanceOf(BareController());
  As(level, [] { Self(v::game_type) = 2; });
  CInstance* board = Board();
  double x = 0;
  As(self, [&] { x = Builtin(bv::view_xview).Real() + 196 + 26; });
  std::vector<DrawnText> drawn = Draw(board);
  // Dogwood with 1 kill stands before Alder with 5 because the team comes first; kills order only
  // the players within a team.
  EXPECT_EQ(TextsAt(drawn, x), (std::vector<std::string>{"Birch", "Dogwood", "Alder"}));
  std::vector<std::string> line;
  for (const DrawnText& t : drawn) {
    if (t.c1 == -1 && (t.text == "Green 4" || t.text == "  -  " || t.text == "2 Red")) line.push_back(t.text);
  }
  EXPECT_EQ(line, (std::vector<std::string>{"Green 4", "  -  ", "2 Red"}));
}

}  // namespace
}  // namespace gametest
