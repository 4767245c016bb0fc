// The mince pie on a tile map: who takes it and when, the whole seconds
// credited to its holder, the drop where the holder dies, and the fall.
#include "game/common/resources.h"
#include "game/modes/scripts.h"
#include "modes_fixture.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

class ModesPie : public ModesMapTest {
 protected:
  void SetUp() override {
    ModesMapTest::SetUp();
    Block(512, 512);  // a low ceiling from y 512 to 639
    BuildMap();
  }
  // A player standing at (x, y) who arrived `msAgo` milliseconds ago.
  CInstance* Player(double computer, double x, double y, double msAgo) {
    CInstance* p = g_WorldGame.room->AddInstance(x, y, obj::obj_player);
    As(p, [&] {
      Self(v::my_id) = computer;
      Self(v::iamdead) = 0;
      Self(v::time_arrived) = CurrentTime() - msAgo;
      Self(v::player_side) = 30;
      Self(v::player_ceil) = 110;
      Self(v::player_floor) = 98;
      Self(v::body_x) = x;
      Self(v::body_y) = y;
      Self(v::pie_time) = 0;
    });
    return p;
  }
  CInstance* Pie(double x, double y) { return InstanceOf(InstanceCreate(x, y, obj::obj_mince_pie)); }
  static void Step(CInstance* pie, int steps = 1) {
    for (int i = 0; i < steps; ++i) ksc_Object_obj_mince_pie_Step_0(pie, pie);
  }
};

TEST_F(ModesPie, OnlyALivingPlayerPastHisFirstThreeSecondsTakesIt) {
  CInstance* pie = Pie(1000, kFloor - 32);
  CInstance* fresh = Player(11111, 1000, kFloor - 99, 2999);
  CInstance* dead = Player(22222, 1010, kFloor - 99, 9000);
  As(dead, [] { Self(v::iamdead) = 1; });
  Step(pie);
  EXPECT_EQ(Var(pie, v::claimed), Value(-1));

  // Two players touch it in one step: one of them, the first the instance
  // order visits, takes it, and only he holds it.
  CInstance* a = Player(33333, 990, kFloor - 99, 5000);
  CInstance* b = Player(44444, 1000, kFloor - 99, 5000);
  Step(pie);
  const Value holder = Var(pie, v::claimed);
  ASSERT_TRUE(holder == IdOf(a) || holder == IdOf(b));
  CInstance* taker = holder == IdOf(a) ? a : b;
  CInstance* other = taker == a ? b : a;
  EXPECT_EQ(Var(taker, v::has_pie), Value(1));
  EXPECT_NE(Var(other, v::has_pie), Value(1));
  EXPECT_NE(Var(fresh, v::has_pie), Value(1));
  // Held: the pie rides 190 pixels above the holder's body.
  EXPECT_EQ(Var(pie, v::xpos), Var(taker, v::body_x));
  EXPECT_EQ(Var(pie, v::ypos), Value(kFloor - 99 - 190));
}

TEST_F(ModesPie, WholeSecondsHeldAreCreditedAndTheRestIsDropped) {
  CInstance* pie = Pie(1000, kFloor - 32);
  CInstance* holder = Player(11111, 1000, kFloor - 99, 5000);
  Step(pie);
  ClockMs() += 2900;
  Step(pie);
  EXPECT_EQ(Var(pie, v::time_with_pie), Value(2));
  EXPECT_EQ(Var(holder, v::pie_time), Value(2));
  ClockMs() += 900;  // 0.9 s since the last credit: nothing yet
  Step(pie);
  EXPECT_EQ(Var(pie, v::time_with_pie), Value(2));
  ClockMs() += 100;
  Step(pie);
  EXPECT_EQ(Var(pie, v::time_with_pie), Value(3));
}

// Every copy counts the seconds as wins of the holder, whichever player is
// its own: on the host and on a client whose players are someone else, the
// holder's row gets the seconds and no other row a win; the seconds the host
// tells at the drop are the holder's too.
TEST_F(ModesPie, TheSecondsAreTheHoldersWinsOnEveryCopy) {
  constexpr double kOwn = 55555, kHolder = 11111, kOther = 22222;
  for (double computer : {kOwn, kHolder, kOther}) {
    Run(Add_Client_To_List, {computer, "127.0.0.1", 27921, "p", 40, 0, 0, 0, 0, 0, 0, 3, 0});
  }
  const auto wins = [this](double computer) { return Run(Get_Wins_From_Comp_Name, {computer}); };
  CInstance* holder = Player(kHolder, 1000, kFloor - 99, 5000);
  Player(kOther, 1600, kFloor - 99, 5000);
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "client");
    for (double computer : {kOwn, kHolder, kOther}) Run(Set_Wins_From_Client_Name, {computer, 0});
    As(self, [&] {
      Global(g::iamserver) = host ? 1 : 0;
      Global(g::computer_name) = kOwn;
    });
    As(holder, [] {
      Self(v::iamdead) = 0;
      Self(v::pie_time) = 0;
    });
    CInstance* pie = Pie(1000, kFloor - 32);
    if (host) {
      Step(pie);  // the host decides the take
    } else {
      As(pie, [&] {  // a client is told it
        Self(v::claimed) = IdOf(holder);
        Pie_Time_New_Player({});
      });
    }
    ASSERT_EQ(Var(pie, v::claimed), IdOf(holder));
    ClockMs() += 3000;
    Step(pie);
    EXPECT_EQ(wins(kHolder), Value(3));
    EXPECT_EQ(wins(kOwn), Value(0));
    EXPECT_EQ(wins(kOther), Value(0));
    if (host) {
      As(holder, [] { Self(v::iamdead) = 1; });
      Step(pie);
      EXPECT_EQ(Var(pie, v::claimed), Value(-1));
      EXPECT_EQ(wins(kHolder), Value(3));
      EXPECT_EQ(wins(kOwn), Value(0));
    }
    As(pie, [] { InstanceDestroy(); });
  }
}

TEST_F(ModesPie, DroppedUnderACeilingItIsPushedDownThenLandsFlush) {
  CInstance* pie = Pie(560, kFloor - 32);
  CInstance* holder = Player(11111, 560, kFloor - 99, 5000);
  Step(pie);
  ASSERT_EQ(Var(pie, v::claimed), IdOf(holder));
  // Dying with the pie inside the ceiling block (y 512 to 639).
  As(holder, [] {
    Self(v::body_y) = 600 + 190;
    Self(v::iamdead) = 0;
  });
  Step(pie);
  EXPECT_EQ(Var(pie, v::ypos), Value(600));
  As(holder, [] { Self(v::iamdead) = 1; });
  Step(pie);
  EXPECT_EQ(Var(pie, v::claimed), Value(-1));
  EXPECT_EQ(Var(holder, v::has_pie), Value(0));
  // Pushed down 8 at a time until 1 pixel above its top corners is free:
  // top = y - 31 - 1 must reach 640.
  const double pushed = Var(pie, v::ypos).Real();
  EXPECT_GE(pushed - 32, 640);
  EXPECT_LT(pushed - 32 - 8, 640);
  Step(pie, 60);
  EXPECT_EQ(Var(pie, v::ypos), Value(kFloor - 1 - 31));
  EXPECT_EQ(Var(pie, v::grav), Value(0));
}

TEST_F(ModesPie, OutsideItsGameTypeThePieRemovesItselfBeforeItIsDrawn) {
  CInstance* pie = Pie(1000, 500);
  ksc_Object_obj_mince_pie_Draw_0(pie, pie);  // no map controller yet: kept
  EXPECT_TRUE(InstanceExists(obj::obj_mince_pie));
  CInstance* level = InstanceOf(BareController());
  As(level, [] { Self(v::game_type) = 7; });
  ksc_Object_obj_mince_pie_Draw_0(pie, pie);
  EXPECT_FALSE(InstanceExists(obj::obj_mince_pie));
}

}  // namespace
}  // namespace gametest
