// The Action group: the relative switch, movement, alarms, comparisons and
// the lives and health events.
#include <iterator>

#include "runner/core/builtin_vars.h"
#include "runner/shell/action_group.h"
#include "tests/shell/builtin_call.h"
#include "tests/world/world_fixture.h"

namespace {

// The group's names in their table order (the drawing, sound, CD,
// message, video, high-score and webpage actions are not part of this runner).
const char* const kGolden[] = {
    "action_path_old",
    "action_set_sprite",
    "action_draw_font",
    "action_draw_font_old",
    "action_fill_color",
    "action_fill_colour",
    "action_line_color",
    "action_line_colour",
    "action_highscore",
    "action_set_relative",
    "action_move",
    "action_set_motion",
    "action_set_hspeed",
    "action_set_vspeed",
    "action_set_gravity",
    "action_set_friction",
    "action_move_point",
    "action_move_to",
    "action_move_start",
    "action_move_random",
    "action_snap",
    "action_wrap",
    "action_reverse_xdir",
    "action_reverse_ydir",
    "action_move_contact",
    "action_bounce",
    "action_path",
    "action_path_end",
    "action_path_position",
    "action_path_speed",
    "action_linear_step",
    "action_potential_step",
    "action_kill_object",
    "action_create_object",
    "action_create_object_motion",
    "action_create_object_random",
    "action_change_object",
    "action_kill_position",
    "action_sprite_set",
    "action_sprite_transform",
    "action_sprite_color",
    "action_sprite_colour",
    "action_sound",
    "action_end_sound",
    "action_if_sound",
    "action_another_room",
    "action_current_room",
    "action_previous_room",
    "action_next_room",
    "action_if_previous_room",
    "action_if_next_room",
    "action_set_alarm",
    "action_set_timeline",
    "action_set_timeline_position",
    "action_set_timeline_speed",
    "action_timeline_set",
    "action_timeline_start",
    "action_timeline_pause",
    "action_timeline_stop",
    "action_end_game",
    "action_restart_game",
    "action_save_game",
    "action_load_game",
    "action_if_empty",
    "action_if_collision",
    "action_if",
    "action_if_number",
    "action_if_object",
    "action_if_dice",
    "action_if_mouse",
    "action_if_aligned",
    "action_execute_script",
    "action_inherited",
    "action_if_variable",
    "action_set_score",
    "action_if_score",
    "action_highscore_clear",
    "action_set_life",
    "action_if_life",
    "action_set_health",
    "action_if_health",
    "action_set_caption",
    "action_partsyst_create",
    "action_partsyst_destroy",
    "action_partsyst_clear",
    "action_parttype_create_old",
    "action_parttype_create",
    "action_parttype_color",
    "action_parttype_colour",
    "action_parttype_life",
    "action_parttype_speed",
    "action_parttype_gravity",
    "action_parttype_secondary",
    "action_partemit_create",
    "action_partemit_destroy",
    "action_partemit_burst",
    "action_partemit_stream",
    "action_webpage",
    "action_effect",
};

// Starting from an emptied table makes index k here the same as index k in kGolden, so an action
// registered out of turn fails by name. The count is asserted first because the loop runs to
// Function_Count() and would otherwise read past the end of kGolden.
TEST(ActionGroupNames, InTableOrder) {
  Function_Free();
  InitActionFunctions();
  ASSERT_EQ(Function_Count(), static_cast<int32_t>(std::size(kGolden)));
  for (int32_t k = 0; k < Function_Count(); ++k) EXPECT_STREQ(Function_Entry(k)->name, kGolden[k]) << k;
  int32_t a = -1, b = -1;
  Function_Find("action_sprite_color", &a);
  Function_Find("action_sprite_colour", &b);
  // Both spellings of a colour action must lead to the same routine, so a change to one cannot
  // miss the other.
  EXPECT_EQ(Function_Entry(a)->routine, Function_Entry(b)->routine);
  EXPECT_EQ(Function_Entry(a)->flag, 1);
  Function_Free();
}

// Gives each test a running room with a single instance of object 0 at (10, 20), whose id is
// 100001. Expected positions and log entries below are worked out from these numbers.
class ActionGroup : public wt::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Function_Free();
    InitActionFunctions();
    // The relative switch is global and would carry over between tests, so it is turned off here
    // and again in TearDown.
    Action_SetRelative(false);
    Obj(0, "mover");
    Room(0, {{0, 100001, 10, 20}});
    Order({0});
    StartRoom(0, true);
    self = Instance_Find(100001);
    // Drops whatever starting the room logged, so that a test compares only the events its own
    // actions raise.
    Log().clear();
  }
  void TearDown() override {
    Action_SetRelative(false);
    BuiltinVar_Score() = ScoreState{};
    Function_Free();
    WorldTest::TearDown();
  }
  // Calls an action through the function table, with the same instance as both self and other. The
  // arguments are released here after the call, so a caller can build them in place with N() and
  // S() and forget them.
  double Run(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue result = MakeUndefined();
    Function_Entry(id)->routine(&result, self, self, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) RValue_Release(&a);
    // A result that is not a real number comes back as -999, which cannot be taken for the 0 or 1
    // of a comparison.
    const double r = result.Kind() == KIND_REAL ? result.real : -999;
    RValue_Release(&result);
    return r;
  }
  CInstance* self = nullptr;
};

// The first move goes to (5, 0) itself; with the switch on, the same arguments are added to the
// position and give (10, 0).
TEST_F(ActionGroup, RelativeSwitchMovesAndAddsToAlarms) {
  Run("action_move_to", {N(5), N(0)});
  EXPECT_FLOAT_EQ(self->x, 5);
  Run("action_set_relative", {N(1)});
  Run("action_move_to", {N(5), N(0)});
  EXPECT_FLOAT_EQ(self->x, 10);
  EXPECT_FLOAT_EQ(self->y, 0);  // (5, 0) relative to (5, 0)

  // The relative switch is still on, yet the first call gives exactly 10, because a stopped alarm
  // has no count to add to. The second finds 10 running and makes it 20.
  Run("action_set_alarm", {N(10), N(0)});  // off: set
  EXPECT_EQ(self->GetAlarm(0), 10);
  Run("action_set_alarm", {N(10), N(0)});  // running: added
  EXPECT_EQ(self->GetAlarm(0), 20);
}

// The string holds one flag for each cell of a three by three grid, read row by row: index 4 is
// the middle and index 5 the cell to its right.
TEST_F(ActionGroup, MoveNeedsNineDirections) {
  self->SetSpeed(3);
  // With no cell chosen the action does nothing, so the speed stays 3 and the 5 is not used.
  Run("action_move", {S("000000000"), N(5)});
  EXPECT_FLOAT_EQ(self->speed, 3);
  Run("action_move", {S("000010000"), N(5)});  // the middle: stop
  EXPECT_FLOAT_EQ(self->speed, 0);
  Run("action_move", {S("000001000"), N(4)});  // right
  EXPECT_FLOAT_EQ(self->speed, 4);
  EXPECT_FLOAT_EQ(self->direction, 0);
  // Four flags instead of nine are reported as an error.
  Run("action_move", {S("0101"), N(4)});
  EXPECT_NE(Error_LastText().find("Wrong argument to action_move()."), std::string::npos);
}

// The third argument picks the comparison: 0 equal, 1 less, 2 greater, 3 less or equal, 4 greater
// or equal. So {3, 2, 4, 1} reads as 3 >= 2, which holds.
TEST_F(ActionGroup, ComparisonsAndDice) {
  struct Case {
    double a, b, op, expected;
  } cases[] = {{1, 2, 1, 1}, {1, 2, 2, 0}, {2, 2, 0, 1}, {2, 2, 3, 1}, {3, 2, 4, 1}, {3, 2, 3, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run("action_if_variable", {N(c.a), N(c.b), N(c.op)}), c.expected) << c.a << " " << c.op << " " << c.b;
  }
  EXPECT_EQ(Run("action_if_variable", {S("abc"), S("abc"), N(0)}), 1);
  // Strings are ordered as text, so "abc" is less than "abd".
  EXPECT_EQ(Run("action_if_variable", {S("abc"), S("abd"), N(1)}), 1);
  // A number and a string are not converted to each other: the answer is 0 and an error is
  // reported.
  EXPECT_EQ(Run("action_if_variable", {N(1), S("1"), N(0)}), 0);
  EXPECT_NE(Error_LastText().find("Cannot compare arguments."), std::string::npos);
  // A die of one side or less comes up every time, which keeps these two checks free of chance.
  EXPECT_EQ(Run("action_if_dice", {N(1)}), 1);
  EXPECT_EQ(Run("action_if_dice", {N(0.5)}), 1);
  // Object 0 has one instance in the room, so its count equals 1.
  EXPECT_EQ(Run("action_if_number", {N(0), N(1), N(0)}), 1);
}

// The event belongs to the step from above zero to zero or below. Lives go 1, 0, -1 and health
// goes 10, 0, -10, so the second call of each pair starts at zero and raises nothing.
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

TEST_F(ActionGroup, WebpageOpensWebAddressesOnly) {
  for (const char* address : {"file:///etc/passwd", "/bin/sh", "javascript:alert(1)", "ftp://example.invalid/",
                              "http://", ""}) {
    Error_Show_Action("marker", false);  // so that each refusal must report afresh
    Run("action_webpage", {S(address)});
    EXPECT_NE(Error_LastText().find("Failed to open the webpage."), std::string::npos) << address;
  }
}

// Only object 0 is defined, so object 7 is refused with an error.
TEST_F(ActionGroup, CreatingNeedsAnExistingObject) {
  Run("action_create_object", {N(7), N(0), N(0)});
  EXPECT_NE(Error_LastText().find("Creating instance for non-existing object: 7"), std::string::npos);
  // The handler is added after the room has started, so the only create event logged is that of
  // the new instance, and its id can be read from the log.
  On(0, kEventCreate, 0);
  Run("action_set_relative", {N(1)});
  Run("action_create_object", {N(0), N(5), N(5)});
  ASSERT_EQ(Log().size(), 1u);
  CInstance* made = Instance_Find(Log()[0].self);
  ASSERT_NE(made, nullptr);
  // Relative to the instance at (10, 20), the offset (5, 5) gives (15, 25).
  EXPECT_FLOAT_EQ(made->x, 15);
  EXPECT_FLOAT_EQ(made->y, 25);
}

}  // namespace
