// The score board: its three modes on the test clock, the time column, and
// the rows sorted for the game type and grouped by team.
#include "hud_fixture.h"
#include "game/hud/score_board.h"

namespace gametest {
namespace {

class HudScoreBoard : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The package's pictures need a graphics device.
    for (const char* draw : {"draw_background", "draw_background_tiled_ext", "draw_background_stretched",
                             "draw_sprite_stretched", "draw_sprite_ext"}) {
      Function_Rebind(draw, [](RValue*, CInstance*, CInstance*, int, RValue*) {});
    }
    Run(Client_Lists);
    As(self, [] {
      Global(g::iamserver) = 1;
      Global(g::team_scores) = ListCreate();
      ListAdd(Global(g::team_scores), 0);
      ListAdd(Global(g::team_scores), 0);
    });
    ClockMs() = 100000;
  }
  CInstance* Board() { return InstanceOf(InstanceCreate(0, 0, obj::obj_score_board)); }
  static void Step(CInstance* board) {
    detail::Scope scope(board, board);
    ksc_Object_obj_score_board_Step_0(board, board);
  }
  static void Draw(CInstance* board) {
    detail::Scope scope(board, board);
    ksc_Object_obj_score_board_Draw_0(board, board);
  }
  // Steps the board at a time; false once it is gone.
  bool StepAt(CInstance* board, int64_t ms, bool click = false) {
    ClockMs() = ms;
    Recorded().click = click;
    Step(board);
    return board->Live();
  }
  void SetTeamScores(double green, double red) {
    As(self, [&] {
      ListSet(Global(g::team_scores), 0, green);
      ListSet(Global(g::team_scores), 1, red);
    });
  }
  CInstance* Match(double gameType) {
    CInstance* level = InstanceOf(BareController());
    As(level, [&] {
      Self(v::game_type) = gameType;
      Self(v::game_time_real) = 20;
    });
    return level;
  }
  // The names drawn in the name column, top to bottom (one entry per piece).
  std::vector<std::string> DrawnNames(CInstance* board) {
    Recorded().texts.clear();
    Draw(board);
    double nameX = 0;
    As(board, [&] { nameX = Self(v::sb_view_x).Real() + 224; });
    std::vector<std::string> names;
    for (const DrawnText& t : Recorded().texts) {
      if (t.c1 == -1 && t.x >= nameX && t.x < nameX + 200)
        names.push_back(t.text);  // plain texts left of the wins column
    }
    return names;
  }
};

TEST_F(HudScoreBoard, TimeColumnText) {
  struct Case {
    double minutes, limit;
    const char* text;
  } cases[] = {
      {0, -1, "00:00"},     {3, -1, "03:00"},  {2.5, -1, "02:30"},  {12 + 5.0 / 60, -1, "12:05"},
      {0.999, -1, "00:59"}, {30, 20, "20:00"}, {-1.5, 20, "00:00"}, {65.25, -1, "65:15"},
  };
  for (const Case& c : cases) {
    As(self, [&] { EXPECT_EQ(hud::BoardTimeText(c.minutes, c.limit), Value(c.text)) << c.minutes; });
  }
}

TEST_F(HudScoreBoard, RespawnBoardWaitsTwoSecondsThenClosesOnAClickOrAfterFive) {
  CInstance* board = Board();
  EXPECT_TRUE(StepAt(board, 101000, true));  // clicks ignored for 2000 ms
  EXPECT_TRUE(StepAt(board, 102000, true));
  EXPECT_FALSE(StepAt(board, 102001, true));
  EXPECT_EQ(Recorded().mouseClears, 1);

  ClockMs() = 200000;
  board = Board();
  EXPECT_TRUE(StepAt(board, 202000));  // the last step before the minimum passed
  EXPECT_TRUE(StepAt(board, 206999));
  EXPECT_FALSE(StepAt(board, 207000));
}

TEST_F(HudScoreBoard, RespawnCountdownBanner) {
  InstanceCreate(5, 5, obj::obj_screen_text);
  CInstance* board = Board();
  StepAt(board, 102000);
  ClockMs() = 102500;
  Recorded().texts.clear();
  Draw(board);
  bool shown = false;
  for (const DrawnText& t : Recorded().texts) shown |= t.text == "RESPAWN IN 5";
  EXPECT_TRUE(shown);
}

TEST_F(HudScoreBoard, KeyBoardNeverClosesOrRestarts) {
  CInstance* state = InstanceOf(InstanceCreate(0, 0, obj::obj_game_state));
  CInstance* board = Board();
  As(board, [] { Self(v::user_created) = 1; });
  for (int64_t t : {101000, 103000, 110000}) EXPECT_TRUE(StepAt(board, t, true));
  As(state, [] { Self(v::end_of_game) = 1; });
  EXPECT_TRUE(StepAt(board, 120000, true));
  EXPECT_TRUE(calls.empty());
}

TEST_F(HudScoreBoard, EndBoardRestartsOnTheHostAfterSixSeconds) {
  CInstance* state = InstanceOf(InstanceCreate(0, 0, obj::obj_game_state));
  As(state, [] { Self(v::end_of_game) = 1; });
  CInstance* board = Board();
  EXPECT_TRUE(StepAt(board, 106000, true));
  CInstance* menu = InstanceOf(InstanceCreate(0, 0, obj::obj_main_menu));
  EXPECT_TRUE(StepAt(board, 106001, true));  // the open menu keeps the click
  EXPECT_EQ(Recorded().mouseClears, 0);
  As(menu, [] { InstanceDestroy(); });
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(StepAt(board, 106002, true));
  EXPECT_EQ(calls, std::vector<std::string>{"Init_Restart()"});

  // A force-start request before the six seconds is remembered.
  ClockMs() = 200000;
  board = Board();
  As(board, [] { Self(v::force_server_start) = 1; });
  EXPECT_TRUE(StepAt(board, 203000));
  EXPECT_FALSE(StepAt(board, 206001));
  EXPECT_EQ(calls.size(), 2u);

  // A client's board never reacts.
  As(self, [] { Global(g::iamserver) = 0; });
  board = Board();
  As(board, [] { EXPECT_EQ(Self(v::ready_up_text), Value("WAITING FOR HOST...")); });
  EXPECT_TRUE(StepAt(board, 300000, true));
}

TEST_F(HudScoreBoard, RowsSortedForTheGameTypeAndGroupedByTeam) {
  Register(1, "^3Alder", 0, 2, 9);
  Register(2, "Birch", 1, 7, 1);
  Register(3, "^2Ce^4dar", 0, 5, 4);
  Register(4, "Dogwood", 1, 1, 6);
  struct Case {
    double type;
    double green, red;
    std::vector<std::string> names;
  } cases[] = {
      {1, 0, 0, {"Birch", "Ce", "dar", "Alder", "Dogwood"}},  // kills
      {4, 0, 0, {"Alder", "Dogwood", "Ce", "dar", "Birch"}},  // wins
      {2, 3, 3, {"Ce", "dar", "Alder", "Birch", "Dogwood"}},  // kills, green first on a tie
      {3, 1, 2, {"Dogwood", "Birch", "Alder", "Ce", "dar"}},  // wins, red leads
  };
  for (const Case& c : cases) {
    CInstance* level = Match(c.type);
    SetTeamScores(c.green, c.red);
    InstanceCreate(5, 5, obj::obj_screen_text);
    CInstance* board = Board();
    EXPECT_EQ(DrawnNames(board), c.names) << c.type;
    As(board, [] { InstanceDestroy(); });
    RemoveBare(level->id);
  }
}

// The frame's filled panel reaches from a margin above the column heads'
// plate (133 below the view's top: the header picture at 99, its plate 34
// lower) to a margin below the last row, for any number of rows: no empty
// band over the heads. The heads' plate is widened under the header picture
// to span the rows, from the avatars' left edge (170) to the right end of the
// rows' background (198 + 663 - 1), and the frame's sides stand as far out
// from both: no empty strip of the frame beside the rows.
TEST_F(HudScoreBoard, FrameHugsTheColumnHeadsAndTheRows) {
  static std::vector<std::vector<double>> filled;
  static size_t filledBeforeHeader = 0;
  filled.clear();
  filledBeforeHeader = 0;
  Function_Rebind("draw_rectangle", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (RValue_ToReal(&args[4]) == 0)
      filled.push_back(
          {RValue_ToReal(&args[0]), RValue_ToReal(&args[1]), RValue_ToReal(&args[2]), RValue_ToReal(&args[3])});
  });
  Function_Rebind("draw_background", [](RValue*, CInstance*, CInstance*, int, RValue* args) {
    const double picture = RValue_ToReal(&args[0]);
    if (picture == bg::bg_scoreboard || picture == bg::bg_scoreboard_no_wins) filledBeforeHeader = filled.size();
  });
  Function_Rebind("sprite_get_width",  // the rows' background, as packed
                  [](RValue* result, CInstance*, CInstance*, int, RValue*) { *result = MakeReal(663); });
  Register(1, "Alder");
  Register(2, "Birch");
  Register(3, "Cedar");
  CInstance* board = Board();
  Draw(board);
  ASSERT_EQ(filled.size(), 2u);
  const double top = filled[0][1], bottom = filled[0][3];
  EXPECT_LT(top, 133);
  EXPECT_GE(top, 133 - 12);
  // Three rows at 172, 206 and 240, each reaching 25 below its text line.
  EXPECT_GT(bottom, 240 + 25);
  EXPECT_LE(bottom, 240 + 25 + 12);
  const double left = filled[0][0], right = filled[0][2];
  EXPECT_LT(left, 170);
  EXPECT_GE(left, 170 - 8);
  EXPECT_EQ(right - (198 + 663 - 1), 170 - left);
  EXPECT_EQ(filled[1], (std::vector<double>{170, 133, 198 + 663 - 1, 133 + 24 - 1}));
  // The picture with the titles comes over both.
  EXPECT_EQ(filledBeforeHeader, 2u);
}

TEST_F(HudScoreBoard, NamesOfOnePieceAreWhiteAndOtherPiecesKeepTheirColours) {
  Register(1, "^3Alder", 0, 0, 0);
  Register(2, "^2Ce^4dar", 0, 0, 0);
  CInstance* board = Board();
  Draw(board);
  As(board, [] {
    Value grid = Self(v::sb_grid);
    EXPECT_EQ(ListValues(Call(bi::ds_grid_get, grid, 6, 0)), (std::vector<Value>{0xFFFFFF}));
    EXPECT_EQ(ListValues(Call(bi::ds_grid_get, grid, 6, 1)), (std::vector<Value>{219, 124836}));
  });
}

}  // namespace
}  // namespace gametest
