// Holder games and team goals: each copy's announcements of claims, returns,
// captures and ball goals, the change of holder, the bauble countdown and
// the pie clock.
#include <string>
#include <vector>

#include "game/common/resources.h"
#include "game/match/scripts.h"
#include "game/modes/scripts.h"
#include "game/player_registry/scripts.h"
#include "hud_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

// Builds three registered players, two green and one red, runs the game's announcing and holder
// scripts, and reads back what they left: the centre text, the queued announcer lines and the
// flags on the instances. SetUp makes the lists and instances that the helpers then read through.
// One process stands in for several copies of the game, because ViewAs switches whose copy it is
// before a script runs. Comments empties the queue as it reads, so a later check sees only lines
// queued since then.
constexpr double kGreen1 = 11111, kGreen2 = 22222, kRed = 33333;

class ModesHolders : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    Run(Client_Lists);
    level = InstanceOf(BareController());
    // The limit the announcements count towards: with a score of 7 three wins remain, and with 10
    // the limit is hit.
    As(level, [] { Self(v::game_victories_real) = 10; });
    announcer = g_WorldGame.room->AddInstance(0, 0, obj::obj_audio_commentary);
    As(announcer, [] {
      Self(v::comments) = ListCreate();
      Self(v::play_with) = ListCreate();
    });
    handler = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_type_handler);
    elf = Player(kGreen1, "Elf", 0);
    holly = Player(kGreen2, "Holly", 0);
    ivy = Player(kRed, "Ivy", 1);
  }
  // Ties an instance to its registry row. Register has to come before the lookup, because ListFind
  // needs the computer number in cl_comp_name to find the row that receives the instance's id.
  CInstance* Player(double computer, const char* name, double team) {
    CInstance* p = InstanceOf(InstanceCreate(100, 100, obj::obj_player));
    As(p, [&] {
      Self(v::my_id) = computer;
      Self(v::team) = team;
      Self(v::display_name) = name;
    });
    Register(computer, name, team);
    As(self, [&] { ListSet(Global(g::cl_instance), ListFind(Global(g::cl_comp_name), computer), IdOf(p)); });
    return p;
  }
  static int32_t IdOf(CInstance* p) {
    int32_t id = 0;
    detail::Scope scope(p, p);
    id = Builtin(bv::id).Int();
    return id;
  }
  void ViewAs(double computer) {
    As(self, [&] { Global(g::computer_name) = computer; });
  }
  void Scores(double green, double red) {
    Run(Set_Team_Score_From_Team, {0, green});
    Run(Set_Team_Score_From_Team, {1, red});
  }
  std::string CentreText() {
    Value text;
    As(handler, [&] { text = Self(v::text); });
    return text.Text();
  }
  std::vector<Value> Comments() {
    std::vector<Value> out;
    As(announcer, [&] {
      out = ListValues(Self(v::comments));
      ListClear(Self(v::comments));
      ListClear(Self(v::play_with));
    });
    return out;
  }
  Value Flag(CInstance* p, v::Instance var) {
    Value out;
    As(p, [&] { out = Self(var); });
    return out;
  }

  CInstance *level = nullptr, *announcer = nullptr, *handler = nullptr;
  CInstance *elf = nullptr, *holly = nullptr, *ivy = nullptr;
};

// Elf is the actor throughout, seen by himself, by his team mate and by an enemy. The text differs
// for the three, while the lines queued for a return are the same.
TEST_F(ModesHolders, ClaimsAndReturnsAreWordedForEachCopysPlayer) {
  struct Case {
    double viewer;
    const char* claim;  // Elf takes the red tree
    const char* back;   // Elf brings the green tree home
  } cases[] = {
      {kGreen1, "YOU HAVE THE ENEMY TREE!", "YOU RETURNED THE TREE!"},
      {kGreen2, "YOUR TEAM HAS THE ENEMY TREE!", "YOUR TREE HAS BEEN RETURNED!"},
      {kRed, "THE ENEMY HAS YOUR TREE!", "ENEMY TREE RETURNED!"},
  };
  for (const Case& c : cases) {
    ViewAs(c.viewer);
    Run(Set_Tree_Claimed_From_Comp_Name, {kGreen1, 1});
    EXPECT_EQ(CentreText(), c.claim);
    // Throws away the lines of the claim, so the exact comparison after the return sees only the
    // return's three.
    Comments();
    Run(Set_Tree_Returned_From_Comp_Name, {kGreen1, 0});
    EXPECT_EQ(CentreText(), c.back);
    EXPECT_EQ(Comments(),
              (std::vector<Value>{snd::snd_tree_returned, snd::snd_high_green_tree_returned, snd::snd_dramatic1}));
  }
  // A copy without its own player announces nothing.
  ViewAs(44444);
  // A known text goes up first, so finding it unchanged shows that nothing was announced.
  Run(Handler_Add_Text, {"before"});
  Run(Set_Tree_Claimed_From_Comp_Name, {kGreen1, 1});
  EXPECT_EQ(CentreText(), "before");
}

TEST_F(ModesHolders, CapturesAndBallGoalsAnnounceTheScoreAndWinsRemaining) {
  CInstance* greenTree = g_WorldGame.room->AddInstance(0, 0, obj::obj_flag);
  As(greenTree, [] {
    Self(v::colour) = 0;
    Self(v::ring_animation) = 0;
  });
  ViewAs(kGreen1);
  struct Case {
    const char* what;
    bool ball;
    // The scores are the totals after the goal. At 3 to 2 green was level before and now leads; at
    // 4 to 2 it was ahead already and merely scores.
    double green, red, credited, scorerTeam;
    const char* text;
    int firstLine;
  } cases[] = {
      {"green leads", false, 3, 2, 0, 0, "GREEN LEADS!", snd::snd_green_taken_lead},
      {"even", false, 2, 2, 0, 0, "TEAMS ARE EVEN", snd::snd_teams_are_even},
      {"green scores", false, 4, 2, 0, 0, "GREEN SCORES!", snd::snd_high_team_green_scores},
      {"capture to the limit", false, 10, 5, 0, 0, "", snd::snd_high_team_green_scores},
      {"own goal", true, 2, 1, 0, 1, "GREEN LEADS! (OWN GOAL!)", snd::snd_green_taken_lead},
      {"red ball goal", true, 5, 6, 1, 1, "RED LEADS!", snd::snd_red_taken_lead},
  };
  for (const Case& c : cases) {
    Scores(c.green, c.red);
    if (c.ball) {
      // The credited team and the scorer's team are separate arguments. In the own goal they are 0
      // and 1: red's player scores for green, which adds the suffix.
      Run(Set_Ball_Scored_From_Comp_Name, {c.scorerTeam == 0 ? kGreen1 : kRed, c.credited, c.scorerTeam});
    } else {
      // Green captures the red tree.
      Run(Set_Tree_Scored_From_Comp_Name, {kGreen1, 1});
    }
    EXPECT_EQ(CentreText(), c.text) << c.what;
    const std::vector<Value> lines = Comments();
    // An assertion that stops the test, since the next check indexes the list.
    ASSERT_GE(lines.size(), 2u) << c.what;
    EXPECT_EQ(lines[0], Value(c.firstLine)) << c.what;
  }
  // The captures passed tree 1, yet the ring starts on the tree of colour 0, the one belonging to
  // the scoring team.
  EXPECT_EQ(Flag(greenTree, v::ring_animation), Value(1));

  // The higher score decides the wins remaining, whichever side scored.
  Scores(7, 5);
  Run(Set_Ball_Scored_From_Comp_Name, {kRed, 1, 1});
  const std::vector<Value> lines = Comments();
  // 10 less green's 7 leaves 3, although red scored; red's own 5 would have left 5.
  EXPECT_EQ(lines.back(), Value(snd::snd_3_wins_remaining));
  // At the limit: the win line and no text.
  Scores(10, 3);
  Run(Set_Tree_Scored_From_Comp_Name, {kGreen1, 1});
  EXPECT_EQ(Comments().back(), Value(snd::snd_win_limit_hit));
  // An unknown scorer is not announced.
  Run(Handler_Add_Text, {"before"});
  Run(Set_Ball_Scored_From_Comp_Name, {44444, 0, 0});
  EXPECT_EQ(CentreText(), "before");
}

TEST_F(ModesHolders, NewHolderIsTheOnlyOneFlaggedAndIsNamed) {
  // The second argument picks what is held: 4 sets has_turkey and 5 sets has_bauble.
  Run(Set_New_Victim_From_Inst, {IdOf(holly), 4});
  EXPECT_EQ(Flag(holly, v::has_turkey), Value(1));
  EXPECT_EQ(Flag(elf, v::has_turkey), Value(0));
  EXPECT_EQ(CentreText(), "Holly ^6HAS THE TURKEY");

  Run(Set_New_Victim_From_Comp_Name, {kRed, 5});
  // The kind changes together with the holder, so the flag of the old kind has to be cleared too.
  EXPECT_EQ(Flag(holly, v::has_turkey), Value(0));
  EXPECT_EQ(Flag(ivy, v::has_bauble), Value(1));
  EXPECT_EQ(CentreText(), "Ivy ^6HAS THE BAUBLE");

  // A type without a holder clears every flag and names nobody.
  Run(Set_New_Victim_From_Inst, {IdOf(elf), 2});
  for (CInstance* p : {elf, holly, ivy}) {
    EXPECT_EQ(Flag(p, v::has_bauble), Value(0));
    EXPECT_EQ(Flag(p, v::bauble_time), Value(-1));
  }
  EXPECT_EQ(CentreText(), "");

  // No player has computer number 0, so nobody is flagged. With Elf's number the same script sets
  // the flag as well as the time.
  Run(Set_Bauble_Time_Remaining, {0, 5});
  EXPECT_EQ(Flag(elf, v::has_bauble), Value(0));
  Run(Set_Bauble_Time_Remaining, {kGreen1, 5});
  EXPECT_EQ(Flag(elf, v::has_bauble), Value(1));
  EXPECT_EQ(Flag(elf, v::bauble_time), Value(5));
}

// The script takes a moment on the game clock and gives the seconds left: 1001 ms away is 2, and a
// moment already past is 0. The cases at 1000 and 1001 need the clock to stand still between
// building the argument and the call.
TEST_F(ModesHolders, BaubleCountdownRoundsUpWholeSeconds) {
  struct Case {
    double msAway, seconds;
  } cases[] = {{999, 1}, {1000, 1}, {1001, 2}, {2500, 3}, {0, 0}, {-4000, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(Run(Bauble_Countdown, {CurrentTime() + c.msAway}), Value(c.seconds)) << c.msAway;
}

TEST_F(ModesHolders, PieGoesToOneHolderAndAnnouncesIt) {
  // Without a pie nothing is reset.
  As(elf, [] { Self(v::has_pie) = 1; });
  Run(Reset_Pie);
  EXPECT_EQ(Flag(elf, v::has_pie), Value(1));

  CInstance* pie = g_WorldGame.room->AddInstance(500, 600, obj::obj_mince_pie);
  As(ivy, [] { Self(v::pie_time) = 7; });
  As(pie, [&] {
    Self(v::x_start) = 500;
    Self(v::y_start) = 600;
    Self(v::claimed) = IdOf(ivy);
    // Reads the new holder from claimed, so that must be set first. The count goes on from Ivy's 7
    // seconds, the time base starts now, and Elf's earlier flag is cleared.
    Pie_Time_New_Player({});
    EXPECT_EQ(Self(v::time_with_pie), Value(7));
    EXPECT_EQ(Self(v::time_base), Value(CurrentTime()));
  });
  EXPECT_EQ(Flag(ivy, v::has_pie), Value(1));
  EXPECT_EQ(Flag(elf, v::has_pie), Value(0));
  EXPECT_EQ(Flag(holly, v::has_pie), Value(0));

  Run(Set_Pie_Claimed_From_Comp_Name, {kRed});
  EXPECT_EQ(CentreText(), "Ivy ^6HAS THE MINCE PIE!");

  Run(Reset_Pie);
  EXPECT_EQ(Flag(ivy, v::has_pie), Value(0));
  EXPECT_EQ(Flag(pie, v::claimed), Value(-1));
  // The pie goes back to x_start.
  EXPECT_EQ(Flag(pie, v::xpos), Value(500));
}

}  // namespace
}  // namespace gametest
