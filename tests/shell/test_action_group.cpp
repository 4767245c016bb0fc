// The Action group: the relative switch, movement, alarms, comparisons and
// the lives and health events.
#include "runner/core/builtin_vars.h"
#include "runner/shell/action_group.h"
#include "tests/shell/builtin_call.h"
#include "tests/world/world_fixture.h"

namespace {

class ActionGroup : public wt::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Function_Free();
    InitActionFunctions();
    Action_SetRelative(false);
    Obj(0, "mover");
    Room(0, {{0, 100001, 10, 20}});
    Order({0});
    StartRoom(0, true);
    self = Instance_Find(100001);
    Log().clear();
  }
  void TearDown() override {
    Action_SetRelative(false);
    BuiltinVar_Score() = ScoreState{};
    Function_Free();
    WorldTest::TearDown();
  }
  double Run(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue result = MakeUndefined();
    Function_Entry(id)->routine(&result, self, self, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) RValue_Release(&a);
    const double r = result.Kind() == KIND_REAL ? result.real : -999;
    RValue_Release(&result);
    return r;
  }
  CInstance* self = nullptr;
};

TEST_F(ActionGroup, RelativeSwitchMovesAndAddsToAlarms) {
  Run("action_move_to", {N(5), N(0)});
  EXPECT_FLOAT_EQ(self->x, 5);
  Run("action_set_relative", {N(1)});
  Run("action_move_to", {N(5), N(0)});
  EXPECT_FLOAT_EQ(self->x, 10);
  EXPECT_FLOAT_EQ(self->y, 0);  // (5, 0) relative to (5, 0)

  Run("action_set_alarm", {N(10), N(0)});  // off: set
  EXPECT_EQ(self->GetAlarm(0), 10);
  Run("action_set_alarm", {N(10), N(0)});  // running: added
  EXPECT_EQ(self->GetAlarm(0), 20);
}

TEST_F(ActionGroup, MoveNeedsNineDirections) {
  self->SetSpeed(3);
  Run("action_move", {S("000000000"), N(5)});
  EXPECT_FLOAT_EQ(self->speed, 3);
  Run("action_move", {S("000010000"), N(5)});  // the middle: stop
  EXPECT_FLOAT_EQ(self->speed, 0);
  Run("action_move", {S("000001000"), N(4)});  // right
  EXPECT_FLOAT_EQ(self->speed, 4);
  EXPECT_FLOAT_EQ(self->direction, 0);
  Run("action_move", {S("0101"), N(4)});
  EXPECT_NE(Error_LastText().find("Wrong argument to action_move()."), std::string::npos);
}

TEST_F(ActionGroup, ComparisonsAndDice) {
  struct Case {
    double a, b, op, expected;
  } cases[] = {{1, 2, 1, 1}, {1, 2, 2, 0}, {2, 2, 0, 1}, {2, 2, 3, 1}, {3, 2, 4, 1}, {3, 2, 3, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run("action_if_variable", {N(c.a), N(c.b), N(c.op)}), c.expected) << c.a << " " << c.op << " " << c.b;
  }
  EXPECT_EQ(Run("action_if_variable", {S("abc"), S("abc"), N(0)}), 1);
  EXPECT_EQ(Run("action_if_variable", {S("abc"), S("abd"), N(1)}), 1);
  EXPECT_EQ(Run("action_if_variable", {N(1), S("1"), N(0)}), 0);
  EXPECT_NE(Error_LastText().find("Cannot compare arguments."), std::string::npos);
  EXPECT_EQ(Run("action_if_dice", {N(1)}), 1);
  EXPECT_EQ(Run("action_if_dice", {N(0.5)}), 1);
  EXPECT_EQ(Run("action_if_number", {N(0), N(1), N(0)}), 1);
}

TEST_F(ActionGroup, LosingTheLastLifeOrHealthRaisesItsEventOnce) {
  On(0, kEventOther, kOtherNoMoreLives);
  On(0, kEventOther, kOtherNoMoreHealth);
  BuiltinVar_Score().lives = 1;
  Run("action_set_life", {N(0)});
  Run("action_set_life", {N(-1)});
  BuiltinVar_Score().health = 10;
  Run("action_set_relative", {N(1)});
  Run("action_set_health", {N(-10)});
  Run("action_set_health", {N(-10)});
  EXPECT_EQ(BuiltinVar_Score().health, -10);
  EXPECT_EQ(Log(), (std::vector<wt::Entry>{{kEventOther, kOtherNoMoreLives, 0, 100001},
                                          {kEventOther, kOtherNoMoreHealth, 0, 100001}}));
}

TEST_F(ActionGroup, CreatingNeedsAnExistingObject) {
  Run("action_create_object", {N(7), N(0), N(0)});
  EXPECT_NE(Error_LastText().find("Creating instance for non-existing object: 7"), std::string::npos);
  On(0, kEventCreate, 0);
  Run("action_set_relative", {N(1)});
  Run("action_create_object", {N(0), N(5), N(5)});
  ASSERT_EQ(Log().size(), 1u);
  CInstance* made = Instance_Find(Log()[0].self);
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->x, 15);
  EXPECT_FLOAT_EQ(made->y, 25);
}

}  // namespace
