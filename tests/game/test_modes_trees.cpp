// The capture-the-tree trees: teams by place, the cooldown, strict box edges,
// the carrier's tilt, the drop, and the capture that needs the own tree home.
#include "game/common/resources.h"
#include "game/modes/scripts.h"
#include "modes_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

class ModesTrees : public ModesMapTest {
 protected:
  void SetUp() override {
    ModesMapTest::SetUp();
    BuildMap();
    // Trees stand on the floor: their centre is 80 above their place. Both
    // exist before either's Create runs, as at the start of a room.
    red = g_WorldGame.room->AddInstance(1600, kFloor - 33, obj::obj_flag);
    green = g_WorldGame.room->AddInstance(400, kFloor - 33, obj::obj_flag);
    for (CInstance* tree : {red, green}) ksc_Object_obj_flag_Create_0(tree, tree);
  }
  CInstance* Player(double computer, double team, double x, double y) {
    CInstance* p = g_WorldGame.room->AddInstance(x, y, obj::obj_player);
    As(p, [&] {
      Self(v::my_id) = computer;
      Self(v::team) = team;
      Self(v::iamdead) = 0;
      Self(v::virgin) = 0;
      Self(v::player_sprite_facing) = 1;
      Self(v::body_angle) = 10;
    });
    Run(Add_Client_To_List, {computer, "127.0.0.1", 1, "p", 40, 0, 0, 0, 0, 0, 0, 3, team});
    return p;
  }
  static void Step(CInstance* tree, int steps = 1) {
    for (int i = 0; i < steps; ++i) ksc_Object_obj_flag_Step_0(tree, tree);
  }
  CInstance *red = nullptr, *green = nullptr;
};

TEST_F(ModesTrees, LeftTreeIsGreenAndEachKnowsTheOther) {
  EXPECT_EQ(Var(green, v::colour), Value(0));
  EXPECT_EQ(Var(red, v::colour), Value(1));
  EXPECT_EQ(Var(green, v::other_tree), IdOf(red));
  EXPECT_EQ(Var(red, v::other_tree), IdOf(green));
  EXPECT_EQ(Var(red, v::ypos_home), Value(kFloor - 113));
}

TEST_F(ModesTrees, EnemyInsideTheBoxTakesItAfterTheCooldownButNotOnItsEdge) {
  const double cx = 1600, cy = kFloor - 113;
  CInstance* onEdge = Player(11111, 0, cx + 72, cy);
  CInstance* starting = Player(22222, 0, cx, cy);
  As(starting, [] { Self(v::virgin) = 1; });
  Step(red, 15);  // cooling down
  CInstance* taker = Player(33333, 0, cx + 71, cy + 111);
  As(red, [] { Self(v::reset_timer) = 14; });
  Step(red);  // the last Step of the cooldown
  EXPECT_EQ(Var(red, v::claimed), Value(-1));
  Step(red);
  EXPECT_EQ(Var(red, v::claimed), IdOf(taker));
  (void)onEdge;

  // Carried, tilted by the carrier's facing and body angle.
  EXPECT_EQ(Var(red, v::xpos), Value(cx + 71));
  EXPECT_EQ(Var(red, v::ypos), Value(cy + 111 - 20));
  EXPECT_EQ(Var(red, v::angle), Value(-55));

  // The carrier, up in the air, dies: the tree drops and falls onto the floor.
  As(taker, [] {
    SetBuiltin(bv::x, 1000);
    SetBuiltin(bv::y, 700);
  });
  Step(red);
  EXPECT_EQ(Var(red, v::ypos), Value(680));
  As(taker, [] { Self(v::iamdead) = 1; });
  Step(red);
  EXPECT_EQ(Var(red, v::claimed), Value(-1));
  Step(red, 30);
  EXPECT_EQ(Var(red, v::ypos), Value(kFloor - 1 - 112));
}

TEST_F(ModesTrees, CarryingTheEnemyTreeHomeCapturesOnlyWithTheOwnTreeHome) {
  Step(red, 16);
  Step(green, 16);
  CInstance* carrier = Player(33333, 0, 1600, kFloor - 113);
  Step(red);
  ASSERT_EQ(Var(red, v::claimed), IdOf(carrier));

  // The own tree is away from home: no capture.
  As(green, [] { Self(v::xpos) = 300; });
  As(carrier, [] { SetBuiltin(bv::x, 400); });
  Step(red);
  EXPECT_EQ(Var(red, v::claimed), IdOf(carrier));

  As(green, [] { Self(v::xpos) = 400; });
  Step(red);
  EXPECT_EQ(Run(Get_Team_Score_From_Team, {0}), Value(1));
  EXPECT_EQ(Run(Get_Wins_From_Comp_Name, {33333}), Value(1));
  EXPECT_EQ(Var(red, v::claimed), Value(-1));
  EXPECT_EQ(Var(red, v::xpos), Value(1600));
  EXPECT_EQ(Var(red, v::tree_animation), Value(1));
}

// The capture that brings a team to the match's victory limit ends play on
// the host, with the limit as the reason; short of it, or outside play, the
// match goes on.
TEST_F(ModesTrees, CaptureReachingTheVictoryLimitEndsPlay) {
  struct Case {
    const char* what;
    double greenBefore, playing;
    bool ends;
  } cases[] = {
      {"the limit reached in play", 2, 1, true},
      {"one short of the limit", 1, 1, false},
      {"the limit reached outside play", 2, 0, false},
  };
  CInstance* level = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
  CInstance* state = g_WorldGame.room->AddInstance(0, 0, obj::obj_game_state);
  As(level, [] {
    Self(v::game_type) = 3;
    Self(v::game_victories_real) = 3;
  });
  Step(red, 16);
  Step(green, 16);
  CInstance* carrier = Player(33333, 0, 1600, kFloor - 113);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(Set_Team_Score_From_Team, {0, c.greenBefore});
    As(state, [&] {
      Self(v::doing_gameplay) = c.playing;
      Self(v::init_end_play) = 0;
      Self(v::end_play_reason) = 0;
    });
    As(carrier, [] { SetBuiltin(bv::x, 1600); });
    Step(red, 16);  // the cooldown after the last return
    ASSERT_EQ(Var(red, v::claimed), IdOf(carrier));
    As(carrier, [] { SetBuiltin(bv::x, 400); });
    Step(red);
    ASSERT_EQ(Run(Get_Team_Score_From_Team, {0}), Value(c.greenBefore + 1));
    EXPECT_EQ(Var(state, v::init_end_play), Value(c.ends ? 1 : 0));
    EXPECT_EQ(Var(state, v::end_play_reason), Value(c.ends ? 1 : 0));
  }
}

}  // namespace
}  // namespace gametest
