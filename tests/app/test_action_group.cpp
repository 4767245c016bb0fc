// The Action group: the relative switch, movement, alarms, comparisons, the
// lives and health events, pauses and dialogs, replacing resources from files,
// the cursor and window, and what the drawing actions put on the device.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "runner/audio/legacy_sound.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/console.h"
#include "runner/core/random.h"
#include "runner/core/variables.h"
#include "runner/draw/background.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/text.h"
#include "runner/gfx/image_decode.h"
#include "runner/app/action_group.h"
#include "runner/files/highscore.h"
#include "runner/input/io.h"
#include "runner/app/interaction_group.h"
#include "runner/core/graphics_interface.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"
#include "runner/world/world_lifetime.h"
#include "tests/draw/draw_fixture.h"
#include "tests/shell/builtin_call.h"
#include "tests/support/temp_save_area.h"
#include "tests/world/world_fixture.h"

namespace {

// Runs without the fixture, so it registers the action functions itself and frees the table at the
// end. Comparing the routine pointers rather than the ids lets each spelling keep its own table
// entry.
TEST(ActionGroupNames, SpellingsShareOneRoutine) {
  Function_Free();
  InitActionFunctions();
  int32_t a = -1, b = -1;
  Function_Find("action_sprite_color", &a);
  Function_Find("action_sprite_colour", &b);
  EXPECT_EQ(Function_Entry(a)->routine, Function_Entry(b)->routine);
  Function_Find("action_color", &a);
  Function_Find("action_colour", &b);
  EXPECT_EQ(Function_Entry(a)->routine, Function_Entry(b)->routine);
  Function_Free();
}

// Gives each test one running room holding a single instance of object 0, id 100001, at (10, 20).
// The relative expectations below are sums on that point: (5, 6) becomes (15, 26).
class ActionGroup : public wt::WorldTest {
 protected:
  // The object, the room and the room order must exist before StartRoom, and the instance can be
  // looked up only once the room has started.
  void SetUp() override {
    WorldTest::SetUp();
    Function_Free();
    InitActionFunctions();
    // The relative switch lives outside the fixture, so it is cleared on both sides of a test;
    // left on, it would turn the next test's absolute positions into offsets.
    Action_SetRelative(false);
    Obj(0, "mover");
    Room(0, {{0, 100001, 10, 20}});
    Order({0});
    StartRoom(0, true);
    self = Instance_Find(100001);
    // Drops whatever starting the room logged, so that tests can compare the whole log with the
    // events they cause themselves.
    Log().clear();
  }
  // Puts back the state kept outside the fixture, namely the switch, the score record and the
  // function table, before the world itself is taken down.
  void TearDown() override {
    Action_SetRelative(false);
    BuiltinVar_Score() = ScoreState{};
    Function_Free();
    WorldTest::TearDown();
  }
  // Calls an action the way event code would, by name through the function table, with the member
  // self as both self and other. The arguments are released after the call, so a caller must not
  // use a string it passed in again. A result of any kind but KIND_REAL comes back as -999, which
  // tests use to mean that the action returned no number.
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

// The first move is absolute and takes the instance from (10, 20) to (5, 0). The second adds the
// same (5, 0) to that and gives (10, 0).
TEST_F(ActionGroup, RelativeSwitchMovesAndAddsToAlarms) {
  Run("action_move_to", {N(5), N(0)});
  EXPECT_FLOAT_EQ(self->x, 5);
  Run("action_set_relative", {N(1)});
  Run("action_move_to", {N(5), N(0)});
  EXPECT_FLOAT_EQ(self->x, 10);
  EXPECT_FLOAT_EQ(self->y, 0);  // (5, 0) relative to (5, 0)

  // The switch is still on from above. An alarm that is not running has no count worth adding to,
  // so the first call stores 10 as it is; the second finds 10 and makes it 20.
  Run("action_set_alarm", {N(10), N(0)});  // off: set
  EXPECT_EQ(self->GetAlarm(0), 10);
  Run("action_set_alarm", {N(10), N(0)});  // running: added
  EXPECT_EQ(self->GetAlarm(0), 20);

  // Relative whole numbers wrap around at the 32-bit edge.
  self->SetAlarm(1, INT32_MAX);
  Run("action_set_alarm", {N(1), N(1)});
  EXPECT_EQ(self->GetAlarm(1), INT32_MIN);
  BuiltinVar_Score().score = INT32_MAX;
  // Two past INT32_MAX is INT32_MIN + 1, and one below INT32_MIN, as with the lives next, is
  // INT32_MAX. The sums must wrap rather than clamp.
  Run("action_set_score", {N(2)});
  EXPECT_EQ(BuiltinVar_Score().score, INT32_MIN + 1);
  BuiltinVar_Score().lives = INT32_MIN;
  Run("action_set_life", {N(-1)});
  EXPECT_EQ(BuiltinVar_Score().lives, INT32_MAX);
}

// The relative switch of action_set_relative is the one argument_relative
// reads; the code of an event performed meanwhile runs with it cleared, and
// it is on again once the event is over.
TEST_F(ActionGroup, EventCodeRunsWithTheRelativeSwitchOff) {
  // argument_relative can be found only once the built-in variables are registered, which the
  // fixture does not do; the end of the test frees them again.
  Variable_BuiltIn_Init();
  const RBuiltinVar* argumentRelative = Variable_BuiltIn_Entry(Variable_BuiltIn_Find("argument_relative"));
  ASSERT_NE(argumentRelative, nullptr);
  auto relative = [argumentRelative] {
    RValue v = MakeUndefined();
    argumentRelative->get(nullptr, 0, &v);
    return v.real;
  };
  Obj(1, "made");
  double relativeInCreate = -1;
  // Plays the part of the Create event's code. Run passes the member self to the routine, so self
  // is pointed at the new instance for the move and then put back; otherwise the checks after the
  // event would look at the wrong instance.
  On(1, kEventCreate, 0, [&](CInstance* made, CInstance*) {
    relativeInCreate = relative();
    CInstance* caller = self;
    self = made;
    Run("action_move_to", {N(5), N(0)});
    self = caller;
  });
  Object_Lists_Build();

  Run("action_set_relative", {N(1)});
  EXPECT_EQ(relative(), 1);
  // With the switch on, (100, 0) places the new instance at (110, 20). Its Create event then moves
  // it to (5, 0); had the switch stayed on during the event, it would have ended at (115, 20).
  Run("action_create_object", {N(1), N(100), N(0)});
  // The new instance is taken from the end of the room's active list, and the object_index check
  // makes sure it is not the mover.
  CInstance* made = g_WorldGame.room->active.tail;
  ASSERT_EQ(made->object_index, 1);
  EXPECT_EQ(relativeInCreate, 0);
  EXPECT_FLOAT_EQ(made->x, 5) << "the Create event's own action is not relative";
  EXPECT_FLOAT_EQ(made->y, 0);
  EXPECT_EQ(relative(), 1) << "back on after the event";
  // The mover has not moved yet, so 10 + 5 = 15 shows that the restored switch reaches the
  // routines as well as the variable.
  Run("action_move_to", {N(5), N(0)});
  EXPECT_FLOAT_EQ(self->x, 15);
  Variable_BuiltIn_Free();
  BuiltinVar_Reset();  // the default captions the variables' start made
}

// The text holds nine flags, one for each cell of a 3 by 3 grid with the bottom row first.
// Position 4 is the middle, position 5 is right (direction 0) and position 8 is up-right
// (direction 45).
TEST_F(ActionGroup, MoveNeedsNineDirections) {
  self->SetSpeed(3);
  // With no flag set there is no direction to choose, so the call leaves the motion alone: the
  // speed stays 3 although 5 was passed.
  Run("action_move", {S("000000000"), N(5)});
  EXPECT_FLOAT_EQ(self->speed, 3);
  Run("action_move", {S("000010000"), N(5)});  // the middle: stop
  EXPECT_FLOAT_EQ(self->speed, 0);
  Run("action_move", {S("000001000"), N(4)});  // right
  EXPECT_FLOAT_EQ(self->speed, 4);
  EXPECT_FLOAT_EQ(self->direction, 0);
  Run("action_move", {S("0101"), N(4)});
  EXPECT_NE(Error_LastText().find("Wrong argument to action_move()."), std::string::npos);
  // The nine are characters, not bytes: a two-byte character is one position.
  const char* nineCharacters =
      "\xC3\xA9"
      "00000001";  // ten bytes, the last one up-right (45)
  const char* nineBytes =
      "\xC3\xA9"
      "0000001";  // eight characters
  // The last error text stays until another replaces it. Writing a marker removes the message of
  // the refused "0101", so the next check sees only what the next call reports.
  Error_Show_Action("marker", false);
  Run("action_move", {S(nineCharacters), N(6)});
  EXPECT_EQ(Error_LastText().find("Wrong argument"), std::string::npos) << Error_LastText();
  EXPECT_FLOAT_EQ(self->speed, 6);
  EXPECT_FLOAT_EQ(self->direction, 45);
  // A count of bytes would accept this text, since it has nine. It is refused for its eight
  // characters, and the speed stays at 6 instead of becoming 7.
  Run("action_move", {S(nineBytes), N(7)});
  EXPECT_NE(Error_LastText().find("Wrong argument to action_move()."), std::string::npos);
  EXPECT_FLOAT_EQ(self->speed, 6);
}

// The number of tries is measured through the random generator: the same seed is replayed, and the
// next number drawn after the action tells how many it used.
TEST_F(ActionGroup, MoveRandomGivesUpAfterNinetyNineTries) {
  Draw_SetSpriteFacts(0, wt::BoxSprite(32, 32, 16, 16));
  self->SetSpriteIndex(0);
  // A 32 pixel box scaled by 40 is 1280 pixels on a side, so every position tried meets a solid
  // instance and the mover must stay at (10, 20).
  CInstance* cover = g_WorldGame.room->AddInstance(320, 240, 0);  // a solid cover over the whole room
  cover->SetSpriteIndex(0);
  cover->SetImageXScale(40);
  cover->SetImageYScale(40);
  cover->solid = true;

  Random_Seed(1234);
  std::vector<uint32_t> draws;
  // Records the sequence in advance. If the action takes 198 numbers, the next one is draws[198];
  // the list runs to 201 so that a few tries more or less would still give a clear mismatch.
  for (int k = 0; k < 201; ++k) draws.push_back(Random_Next());
  Random_Seed(1234);
  Run("action_move_random", {N(0), N(0)});
  EXPECT_FLOAT_EQ(self->x, 10);
  EXPECT_FLOAT_EQ(self->y, 20);
  EXPECT_EQ(Random_Next(), draws[198]) << "two draws for each of 99 tries";

  // With the cover out of the way the first try succeeds and uses only draws[0] and draws[1]. The
  // 16s are the grid the position is snapped to, so both coordinates must be multiples of 16.
  cover->SetPosition(-5000, -5000);
  Random_Seed(1234);
  Run("action_move_random", {N(16), N(16)});
  EXPECT_EQ(static_cast<int>(self->x) % 16, 0) << self->x;
  EXPECT_EQ(static_cast<int>(self->y) % 16, 0) << self->y;
  EXPECT_EQ(Random_Next(), draws[2]);
  Draw_ClearResourceFacts();
}

// Objects 0 asks about solid instances only for action_if_empty and about
// every instance for action_if_collision; any other value the other way round.
TEST_F(ActionGroup, EmptyAndCollisionTestsSolidOrEveryInstance) {
  Draw_SetSpriteFacts(0, wt::BoxSprite(16, 16, 0, 0));
  self->SetSpriteIndex(0);
  CInstance* solid = g_WorldGame.room->AddInstance(100, 100, 0);
  solid->SetSpriteIndex(0);
  solid->solid = true;
  CInstance* plain = g_WorldGame.room->AddInstance(200, 100, 0);
  plain->SetSpriteIndex(0);
  // The solid instance stands at x 100, the plain one at x 200, and nothing at x 400. At 200 with
  // objects 0, action_if_empty gives 1 because the plain instance does not count; with objects 1
  // it does count and the answer is 0.
  struct Case {
    const char* name;
    double x, objects, expected;
  } cases[] = {{"action_if_empty", 100, 0, 0},     {"action_if_empty", 200, 0, 1},
               {"action_if_empty", 100, 1, 0},     {"action_if_empty", 200, 1, 0},
               {"action_if_empty", 400, 1, 1},     {"action_if_collision", 100, 0, 1},
               {"action_if_collision", 200, 0, 1}, {"action_if_collision", 100, 1, 1},
               {"action_if_collision", 200, 1, 0}, {"action_if_collision", 400, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.name, {N(c.x), N(100), N(c.objects)}), c.expected) << c.name << " " << c.x << " " << c.objects;
  }
  Action_SetRelative(true);  // self stands at (10, 20): the point is (100, 100)
  // (10 + 90, 20 + 80) is the solid instance's place. Objects 1 makes this action look at solid
  // instances only, and it still finds one.
  EXPECT_EQ(Run("action_if_collision", {N(90), N(80), N(1)}), 1);
  Draw_ClearResourceFacts();
}

TEST_F(ActionGroup, ComparisonsAndDice) {
  // The operator is applied with a on the left. Operator 3 holds for 2 against 2 but not for 3
  // against 2, so equality satisfies it.
  struct Case {
    double a, b, op, expected;
  } cases[] = {{1, 2, 1, 1}, {1, 2, 2, 0}, {2, 2, 0, 1}, {2, 2, 3, 1}, {3, 2, 4, 1}, {3, 2, 3, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run("action_if_variable", {N(c.a), N(c.b), N(c.op)}), c.expected) << c.a << " " << c.op << " " << c.b;
  }
  EXPECT_EQ(Run("action_if_variable", {S("abc"), S("abc"), N(0)}), 1);
  // Texts are ordered as well as matched: "abc" comes before "abd", so operator 1 holds for them
  // as it does for 1 and 2.
  EXPECT_EQ(Run("action_if_variable", {S("abc"), S("abd"), N(1)}), 1);
  // The text "1" is not converted to a number. The answer is 0 and an error is raised, so a script
  // cannot mistake this for a plain unequal result.
  EXPECT_EQ(Run("action_if_variable", {N(1), S("1"), N(0)}), 0);
  EXPECT_NE(Error_LastText().find("Cannot compare arguments."), std::string::npos);
  // Any two kinds that differ are not compared, numbers of other kinds included.
  const std::vector<std::pair<RValue, RValue>> mixed = {
      {N(0), MakeUndefined()}, {N(1), MakeBool(true)}, {MakeInt64(2), N(2)}, {MakeInt32(3), MakeInt64(3)}};
  for (const auto& [a, b] : mixed) {
    Run("action_move", {S("1"), N(0)});  // another error text in between
    EXPECT_EQ(Run("action_if_variable", {a, b, N(0)}), 0) << a.Kind() << " against " << b.Kind();
    EXPECT_NE(Error_LastText().find("Cannot compare arguments."), std::string::npos) << a.Kind();
  }
  EXPECT_EQ(Run("action_if_variable", {MakeInt64(2), MakeInt64(2), N(0)}), 1) << "one kind: compared";
  // One side, or fewer than one, leaves nothing to chance, so these two calls need no seed to give
  // a fixed answer.
  EXPECT_EQ(Run("action_if_dice", {N(1)}), 1);
  EXPECT_EQ(Run("action_if_dice", {N(0.5)}), 1);
  // The mover is the only instance of object 0, and operator 0 asks whether the count equals the 1
  // passed.
  EXPECT_EQ(Run("action_if_number", {N(0), N(1), N(0)}), 1);
}

// The event belongs to the step from above 0 to 0 or below. Lives go 1, 0, -1 and health goes 10,
// 0, -10; the second step of each starts with nothing left to lose and so raises nothing. Both
// values still go below zero, as they are not clamped.
TEST_F(ActionGroup, LosingTheLastLifeOrHealthRaisesItsEventOnce) {
  On(0, kEventOther, kOtherNoMoreLives);
  On(0, kEventOther, kOtherNoMoreHealth);
  BuiltinVar_Score().lives = 1;
  Run("action_set_life", {N(0)});
  Run("action_set_life", {N(-1)});
  BuiltinVar_Score().health = 10;
  // The lives above were set outright with the switch off; from here on the health arguments are
  // added, so -10 takes away ten points.
  Run("action_set_relative", {N(1)});
  Run("action_set_health", {N(-10)});
  Run("action_set_health", {N(-10)});
  EXPECT_EQ(BuiltinVar_Score().health, -10);
  EXPECT_EQ(Log(), (std::vector<wt::Entry>{{kEventOther, kOtherNoMoreLives, 0, 100001},
                                           {kEventOther, kOtherNoMoreHealth, 0, 100001}}));
}

TEST_F(ActionGroup, SetCaptionTakesTheFlagsAndCopiesTheTexts) {
  ScoreState& score = BuiltinVar_Score();
  // The arguments come in pairs, a show flag and then its caption, for score, lives and health in
  // that order.
  Run("action_set_caption", {N(0), S("Points: "), N(1), S("Lives: "), N(1), S("HP: ")});
  EXPECT_TRUE(score.scoreCaptionChanged);
  EXPECT_FALSE(score.showScore);
  EXPECT_TRUE(score.showLives);
  EXPECT_TRUE(score.showHealth);
  ASSERT_TRUE(score.captionScore && score.captionLives && score.captionHealth);
  EXPECT_STREQ(score.captionScore->text, "Points: ");
  EXPECT_STREQ(score.captionLives->text, "Lives: ");
  EXPECT_STREQ(score.captionHealth->text, "HP: ");

  // A caption of the wrong kind is reported at its own position.
  const RuntimeErrorState outer = g_ErrorState;
  // While capture is set, the error text is gathered in capturedText, where the test can read it.
  // The whole error state is saved before and put back after, so neither the mode nor the text
  // carries over into later checks.
  g_ErrorState.capture = true;
  g_ErrorState.capturedText.clear();
  // The 7 is the lives caption, the fourth argument counted from 1, and the 0 in the message is
  // the kind of the number passed there.
  Run("action_set_caption", {N(1), S("Points: "), N(1), N(7), N(1), S("HP: ")});
  const std::string text = g_ErrorState.capturedText;
  g_ErrorState = outer;
  EXPECT_NE(text.find("argument 4 incorrect type (0) expecting a String (VXGS)"), std::string::npos) << text;

  // The show flags are read before the captions: a wrong flag is the first error even after a wrong caption.
  g_ErrorState.capture = true;
  g_ErrorState.capturedText.clear();
  Run("action_set_caption", {N(1), N(7), S("yes"), S("Lives: "), N(1), S("HP: ")});
  const std::string first = g_ErrorState.capturedText;
  g_ErrorState = outer;
  EXPECT_NE(first.find("argument 3 incorrect type"), std::string::npos) << first;
  // The captions are counted strings behind raw pointers. They are released and set to null here,
  // before TearDown assigns a fresh ScoreState over them and the pointers are lost.
  for (RefString** caption : {&score.captionScore, &score.captionLives, &score.captionHealth}) {
    if (*caption) RefString_Release(*caption);
    *caption = nullptr;
  }
}

TEST_F(ActionGroup, WebpageOpensWebAddressesOnly) {
  // The list covers local files, schemes other than the web's, and a web scheme with nothing after
  // it; each has to be refused with the same message.
  for (const char* address :
       {"file:///etc/passwd", "/bin/sh", "javascript:alert(1)", "ftp://example.invalid/", "http://", ""}) {
    Error_Show_Action("marker", false);  // so that each refusal must report afresh
    Run("action_webpage", {S(address)});
    EXPECT_NE(Error_LastText().find("Failed to open the webpage."), std::string::npos) << address;
  }
}

TEST_F(ActionGroup, CreatingNeedsAnExistingObject) {
  Run("action_create_object", {N(7), N(0), N(0)});
  EXPECT_NE(Error_LastText().find("Creating instance for non-existing object: 7"), std::string::npos);
  // Logging the Create event shows that exactly one instance was made, and the entry's self gives
  // its id. The position is the caller's plus the arguments: (10 + 5, 20 + 5).
  On(0, kEventCreate, 0);
  Run("action_set_relative", {N(1)});
  Run("action_create_object", {N(0), N(5), N(5)});
  ASSERT_EQ(Log().size(), 1u);
  CInstance* made = Instance_Find(Log()[0].self);
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->x, 15);
  EXPECT_FLOAT_EQ(made->y, 25);
}

// Dialogs that remember what they were asked and give a set answer.
class FakeDialogs : public platform::Dialogs {
 public:
  std::vector<std::string> shown;
  bool answer = true;
  void Message(const std::string&, const std::string& text) override { shown.push_back(text); }
  bool Question(const std::string&, const std::string& text) override {
    shown.push_back(text);
    return answer;
  }
  bool Input(const std::string&, const std::string&, const std::string&, std::string&) override { return false; }
  bool Login(const std::string&, const std::string&, std::string&, std::string&) override { return false; }
  bool OpenFile(const std::string&, const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
  bool SaveFile(const std::string&, const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
};

TEST_F(ActionGroup, DialogsShowTheTextAndClearTheInput) {
  FakeDialogs dialogs;
  // The platform layer is handed a pointer to a local object, so the test has to take it back
  // before returning.
  platform::SetDialogs(&dialogs);
  IO_Reset();
  IO_Init({});
  IO_Update();
  const struct {
    const char* name;
    double expected;  // -999: no result
    bool answer;
  } cases[] = {{"action_message", -999, true},
               {"action_if_question", 1, true},
               {"action_if_question", 0, false},
               {"action_show_info", -999, true},
               {"action_show_video", -999, true}};
  for (const auto& c : cases) {
    dialogs.answer = c.answer;
    // The button is pressed afresh for each case, because the action before it cleared the input.
    // IO_Update turns the press into state, and the assertion makes sure there is something to
    // clear.
    IO_OnMouseButtonDown(1, 0, 0);
    IO_Update();
    ASSERT_TRUE(IO_ButtonDown(1, 0));
    std::vector<RValue> args;
    // action_show_info is called without arguments; the others get the text and two fillers. Three
    // of the five cases open a dialog, which is why the same text is expected three times.
    if (std::strcmp(c.name, "action_show_info") != 0) args = {S("one#two\\#three"), N(0), N(0)};
    EXPECT_EQ(Run(c.name, std::move(args)), c.expected) << c.name;
    EXPECT_FALSE(IO_ButtonDown(1, 0)) << c.name << " leaves the input state";
  }
  // Only the message and the questions open a dialog; '#' breaks the line, "\#" is kept.
  EXPECT_EQ(dialogs.shown, (std::vector<std::string>(3, "one\rtwo#three")));
  platform::SetDialogs(nullptr);
  IO_Reset();
}

TEST_F(ActionGroup, SleepWaitsAndCanShowTheRoomFirst) {
  TestClock clock(1);
  // The test clock records the sleeps asked of it. With the margin at 0 nothing is held back from
  // a wait, so 25 milliseconds must arrive as exactly 25000 microseconds.
  Timing_SetClock(&clock);
  Timing_Init();
  Timing_SetSleepMargin(0);
  // The hooks below are lambdas without captures, so the list they write to has to be static. It
  // outlives the test body and is therefore emptied first.
  static std::vector<std::string> calls;
  calls.clear();
  const GraphicsInterface saved = Graphics();
  GraphicsInterface graphics = saved;
  graphics.life = {};
  graphics.life.startFrame = [] {
    calls.emplace_back("start");
    return true;
  };
  graphics.life.endFrame = [](bool present) { calls.emplace_back(present ? "end+present" : "end"); };
  graphics.world.drawRoom = [] { calls.emplace_back("draw"); };
  Graphics_Install(graphics);

  // The second argument is a flag read with a threshold at one half: 0.4 counts as false and draws
  // nothing, while 0.5 counts as true.
  Run("action_sleep", {N(25), N(0.4)});
  EXPECT_EQ(clock.lastSleep(), 25000);
  EXPECT_TRUE(calls.empty());
  Run("action_sleep", {N(40), N(0.5)});
  EXPECT_EQ(clock.lastSleep(), 40000);
  // The drawn room must be presented to become visible, which ends the current frame. A new frame
  // is then started so that the event code that follows can go on drawing.
  EXPECT_EQ(calls, (std::vector<std::string>{"draw", "end+present", "start"}));
  // A wait that is no number, or too long for the microsecond count, waits not at all.
  clock.ClearSleeps();
  const int64_t before = clock.Peek();
  Run("action_sleep", {N(std::nan("")), N(0)});
  Run("action_sleep", {N(1e300), N(0)});
  EXPECT_EQ(clock.sleeps(), 0);
  EXPECT_LT(clock.Peek() - before, 100) << "only the clock's own reads";

  // The hooks and the clock belong to this test. The clock is detached before timing starts again,
  // so that Timing_Init no longer reads the local object.
  Graphics_Install(saved);
  Timing_SetSleepMargin(10);
  Timing_SetClock(nullptr);
  Timing_Init();
}

TEST_F(ActionGroup, ReplacingNeedsTheResourceAndAFileTheLoadersMayRead) {
  TempSaveArea area("vm_action_replace");
  // Thirty by five pixels at four bytes each. Read as a strip of three frames, the image gives
  // frames 10 pixels wide.
  std::vector<uint8_t> pixels(30 * 5 * 4, 0xFF);
  ASSERT_TRUE(write_png_file("strip.png", pixels.data(), 30, 5));
  // The name, the flags and the origin are set to values a new sprite would be unlikely to have,
  // so the end of the test can tell whether they survive the replacement.
  auto* sprite = new CSprite();
  sprite->name = "spr_hero";
  sprite->precise = true;
  sprite->transparent = true;
  sprite->xOrigin = 4;
  sprite->yOrigin = 2;
  Sprite_Set(0, sprite);

  const struct {
    double sprite;
    const char* file;
    const char* error;
  } refusals[] = {
      {7, "strip.png", "Trying to replace non-existing resource."},
      {0, "missing.png", "File does not exist."},
      {0, "/etc/hostname", "File does not exist."},  // outside the game folder and the save area
      {0, "../save/strip.png", "File does not exist."},
  };
  for (const auto& r : refusals) {
    Error_Show_Action("marker", false);
    Run("action_replace_sprite", {N(r.sprite), S(r.file), N(3)});
    EXPECT_NE(Error_LastText().find(r.error), std::string::npos) << r.file;
  }
  EXPECT_EQ(Sprite_Data(0)->frameCount, 0);  // untouched by the refusals
  // The file exists, but neither a sound nor a background 0 does, so the error has to name the
  // resource and not the file.
  for (const char* name : {"action_replace_sound", "action_replace_background"}) {
    Error_Show_Action("marker", false);
    Run(name, {N(0), S("strip.png")});
    EXPECT_NE(Error_LastText().find("Trying to replace non-existing resource."), std::string::npos) << name;
  }

  Error_Show_Action("marker", false);
  Run("action_replace_sprite", {N(0), S("strip.png"), N(3)});
  // A successful call writes no error, so the marker must still be the last text.
  EXPECT_NE(Error_LastText().find("marker"), std::string::npos) << "no error: " << Error_LastText();
  const CSprite* replaced = Sprite_Data(0);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->frameCount, 3);
  EXPECT_EQ(replaced->width, 10);
  EXPECT_EQ(replaced->name, "spr_hero");
  EXPECT_EQ(replaced->xOrigin, 4);
  EXPECT_EQ(replaced->yOrigin, 2);
  EXPECT_TRUE(replaced->precise);
  EXPECT_TRUE(replaced->transparent);
  Sprite_FreeAll();
}

TEST_F(ActionGroup, CursorFullScreenAndCd) {
  // The second argument controls the window's own cursor beside the sprite: 0 hides it, seen as
  // -1, and 1 brings back the default, seen as 0. A sprite of -1 means none.
  Run("action_set_cursor", {N(3), N(0)});
  EXPECT_EQ(g_DrawGame.room.cursorSprite, 3);
  EXPECT_EQ(Window_GetCursor(), -1);
  Run("action_set_cursor", {N(-1), N(1)});
  EXPECT_EQ(g_DrawGame.room.cursorSprite, -1);
  EXPECT_EQ(Window_GetCursor(), 0);

  Window_SetFullscreen(false);
  // Kind 2 turns full screen on and kind 1 turns it off, and repeating either changes nothing.
  // Other values toggle: 0 goes from on to off, and 7 from off to on.
  const struct {
    double kind;
    bool after;
  } steps[] = {{2, true}, {2, true}, {0, false}, {7, true}, {1, false}, {1, false}};
  for (const auto& step : steps) {
    Run("action_fullscreen", {N(step.kind)});
    EXPECT_EQ(Window_GetFullscreen(), step.after) << step.kind;
  }
  g_GfxGame.displayResetCountdown = 0;

  // There is no CD drive to play from.
  EXPECT_EQ(Run("action_cd_present", {}), 0);
  EXPECT_EQ(Run("action_cd_playing", {}), 0);
}

// The actions that draw, on the recording device; the instance stands at
// (10, 20) in a 640 x 480 room.
class ActionDrawing : public ActionGroup {
 protected:
  // The device has to exist before a frame can begin, and the frame before the view is set. The
  // closing Drawn() throws away anything recorded so far, so a test's first read holds only its
  // own draws.
  void SetUp() override {
    ActionGroup::SetUp();
    g_WorldGame.room->width = 640;
    g_WorldGame.room->height = 480;
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    device = iface.LastDevice();
    ASSERT_TRUE(Start_Frame());
    GR_D3D_SetView(0, 0, 640, 480, 0);
    GR_D3D_MarkViewBoundsDirty();
    Draw_ResetState();
    Draw_ResetTextState();
    Drawn();
  }
  // Sprites, backgrounds and text are freed while the device and the frame are still there. The
  // quad routines are put back because some tests swap in recording ones.
  void TearDown() override {
    Sprite_FreeAll();
    Background_FreeAll();
    Text_Shutdown();
    g_DrawProcess.quads = TextureQuads_Default();
    End_Frame(false);
    ActionGroup::TearDown();
  }
  // Draws are batched, so they are flushed before the device's list is read. Clearing the list
  // afterwards makes each call return only what was drawn since the one before.
  std::vector<platform::gfx::DrawRecord> Drawn() {
    GraphicsFlush();
    std::vector<platform::gfx::DrawRecord> out = device->Draws();
    device->ClearDraws();
    return out;
  }
  // A sprite of one frame per page entry.
  void AddSprite(int32_t index, int32_t width, int32_t frames) {
    // The sprite keeps pointers into pages, so the vector must not be resized while a sprite uses
    // it; add no more than one sprite in a test. TearDown frees the sprite before this member is
    // destroyed.
    pages.resize(static_cast<size_t>(frames));
    auto* s = new CSprite();
    s->width = width;
    s->height = 16;
    s->frameCount = frames;
    for (TPageEntry& e : pages) s->entries.push_back(&e);
    s->ComputeCullRadius();
    Sprite_Set(index, s);
  }

  platform::gfx::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
  platform::gfx::RecordingDevice* device = nullptr;
  std::vector<TPageEntry> pages;
};

TEST_F(ActionDrawing, LifeImagesOnePerLifeASpriteWidthApart) {
  drawtest::RecordQuads();
  AddSprite(0, 16, 2);
  Run("action_set_relative", {N(1)});
  // The first image stands at (10 + 5, 20 + 6) and each further one a sprite width of 16 to the
  // right: 15, 31, 47. Zero and negative lives draw nothing.
  const struct {
    int32_t lives;
    std::vector<float> xs;
  } cases[] = {{3, {15, 31, 47}}, {1, {15}}, {0, {}}, {-2, {}}};
  for (const auto& c : cases) {
    BuiltinVar_Score().lives = c.lives;
    drawtest::g_quads.clear();
    Run("action_draw_life_images", {N(5), N(6), N(0)});
    std::vector<float> xs;
    for (const auto& q : drawtest::g_quads) {
      EXPECT_EQ(q.entry, pages.data()) << "always the first frame";
      xs.push_back(q.args[2]);
      EXPECT_EQ(q.args[3], 26);
    }
    EXPECT_EQ(xs, c.xs) << c.lives << " lives";
  }
  drawtest::g_quads.clear();
  BuiltinVar_Score().lives = 3;
  Run("action_draw_life_images", {N(5), N(6), N(9)});  // no such sprite: nothing, and no error
  EXPECT_TRUE(drawtest::g_quads.empty());
}

struct TextAt {
  float x, y;
  std::string text;
  bool operator==(const TextAt&) const = default;
};
// Lies outside the test because the drawText hook is a lambda without captures and can reach only
// static storage.
std::vector<TextAt> g_texts;

TEST_F(ActionDrawing, HighscoreTableFillsTheSquareInTheMiddleOfTheRoom) {
  const GraphicsInterface saved = Graphics();
  GraphicsInterface graphics = saved;
  graphics.life.drawText = [](float x, float y, const char* t) { g_texts.push_back({x, y, t}); };
  graphics.life.textWidth = [](const char* t) { return 10.0f * static_cast<float>(std::strlen(t)); };
  Graphics_Install(graphics);
  Highscores().Clear();
  Highscores().Add("ann", 700);
  // The square runs 100 pixels each way from the centre (320, 240), so from (220, 140) to (420,
  // 340). For 641 by 481 the halves are cut to the same whole numbers, so the odd size must give
  // identical positions.
  for (const auto& room : {std::pair{640, 480}, std::pair{641, 481}}) {
    g_WorldGame.room->width = room.first;
    g_WorldGame.room->height = room.second;
    g_texts.clear();
    Run("action_highscore_show", std::vector<RValue>(11, N(5)));
    // Ten rows with a name and a score each, the empty places included. Scores are right-aligned:
    // "700" is 30 wide under the fake textWidth and so starts at 420 - 30 = 390. The last name is
    // at 140 + 9 * 20 = 320.
    ASSERT_EQ(g_texts.size(), 20u);
    EXPECT_EQ(g_texts[0], (TextAt{220, 140, "ann"}));
    EXPECT_EQ(g_texts[1], (TextAt{390, 140, "700"}));  // ends at x 420
    EXPECT_EQ(g_texts[18].x, 220);
    EXPECT_EQ(g_texts[18].y, 320);  // ten rows of 20 down to 340
  }
  Graphics_Install(saved);
  Highscores().Clear();
}

TEST_F(ActionDrawing, TextActionsDrawTheirTextAtTheRelativePoint) {
  BuiltinVar_Score().score = 42;
  BuiltinVar_Score().lives = 3;
  Run("action_set_relative", {N(1)});
  // The text or value comes first in the first two actions, while the other two take the caption
  // last, so the arguments are kept as plain values in call order. A fractional number is shown
  // with two decimals.
  const struct {
    const char* name;
    RValue a, b, c;
    const char* text;
  } cases[] = {
      {"action_draw_text", S("top#bottom"), N(5), N(6), "top#bottom"},
      {"action_draw_variable", N(2.5), N(5), N(6), "2.50"},
      {"action_draw_score", N(5), N(6), S("Score: "), "Score: 42"},
      {"action_draw_life", N(5), N(6), S("Lives: "), "Lives: 3"},
  };
  for (const auto& c : cases) {
    // The expected vertices come from drawing the finished text directly at (10 + 5, 20 + 6). The
    // comparison therefore holds whatever the font's metrics are.
    Draw_TextExt(15, 26, c.text, -1, -1);
    const auto expected = Drawn();
    ASSERT_FALSE(expected.empty()) << c.text;
    Run(c.name, {c.a, c.b, c.c});
    const auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), expected.size()) << c.name;
    for (size_t k = 0; k < drawn.size(); ++k) EXPECT_EQ(drawn[k].vertices, expected[k].vertices) << c.name;
  }
}

TEST_F(ActionDrawing, ShapesTakeRelativeCornersAndTheirColours) {
  using drawtest::Vertices;
  Run("action_set_relative", {N(1)});
  // Draw colours keep red in the lowest byte, vertex colours in the third with alpha on top, so
  // 0x0000FF has to arrive as 0xFFFF0000.
  Run("action_draw_gradient_hor", {N(0), N(0), N(10), N(10), N(0x0000FF), N(0x00FF00)});
  Run("action_draw_gradient_vert", {N(0), N(0), N(10), N(10), N(0x0000FF), N(0x00FF00)});
  auto d = Drawn();
  ASSERT_EQ(d.size(), 2u);
  const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
  // The far corner is 10 + 10 + 1.01 = 21.01 across and 20 + 10 + 1.01 = 31.01 down. The
  // horizontal gradient changes colour between left and right, the vertical one between top and
  // bottom.
  const struct {
    float x, y;
    uint32_t horizontal, vertical;
  } corners[] = {
      {10, 20, red, red}, {21.01f, 20, green, red}, {21.01f, 31.01f, green, green}, {10, 31.01f, red, green}};
  const auto h = Vertices<VertexColourTex>(d[0]), v = Vertices<VertexColourTex>(d[1]);
  ASSERT_EQ(h.size(), 5u);
  ASSERT_EQ(v.size(), 5u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(h[k].x, corners[k].x) << k;
    EXPECT_EQ(h[k].y, corners[k].y) << k;
    EXPECT_EQ(h[k].colour, corners[k].horizontal) << k;
    EXPECT_EQ(v[k].colour, corners[k].vertical) << k;
  }
  // The rectangle's fifth argument above 0 draws the outline only.
  Run("action_draw_rectangle", {N(0), N(0), N(10), N(10), N(0.2)});
  d = Drawn();
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0].type, platform::gfx::PT_LINESTRIP);
  Run("action_draw_rectangle", {N(0), N(0), N(10), N(10), N(0)});
  d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].type, platform::gfx::PT_TRIANGLELIST);
  EXPECT_EQ(Vertices<VertexColourTex>(d[0])[0].x, 10);
  // Lines and arrows: both points relative.
  Draw_Line(10, 20, 40, 20);
  Draw_Arrow(10, 20, 40, 20, 8);
  const auto expected = Drawn();
  ASSERT_FALSE(expected.empty());
  // Both end points move by (10, 20), so (30, 0) becomes (40, 20) as in the direct calls above.
  // The arrow's size of 8 is a length and must not be shifted.
  Run("action_draw_line", {N(0), N(0), N(30), N(0)});
  Run("action_draw_arrow", {N(0), N(0), N(30), N(0), N(8)});
  d = Drawn();
  ASSERT_EQ(d.size(), expected.size());
  for (size_t k = 0; k < d.size(); ++k) EXPECT_EQ(d[k].vertices, expected[k].vertices) << k;
  // action_color sets the draw colour the shapes use.
  Run("action_color", {N(0x00FF00)});
  // The top byte is masked off, as only the three colour bytes are under test.
  EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, 0x00FF00u);
}

TEST_F(ActionDrawing, HealthBarColourCodes) {
  using drawtest::Vertices;
  BuiltinVar_Score().health = 100;
  // The two code lists are offset by one, since the bar has two gradients at 0 and 1 where the
  // back has only "none" at 0: aqua is 16 for the back and 17 for the bar. Full health makes the
  // gradient bars show their end colours, green and white.
  const struct {
    double back, bar;
    bool backShown;
    uint32_t backColour, barColour;  // as vertex colours
  } cases[] = {
      {3, 0, true, 0xFFC0C0C0u, 0xFF00FF00u},    // silver back, red-yellow-green bar at full health
      {0, 1, false, 0, 0xFFFFFFFFu},             // no back, black-grey-white bar
      {11, 17, true, 0xFFFF0000u, 0xFF00FFFFu},  // red back, aqua bar
      {16, 2, true, 0xFF00FFFFu, 0xFF000000u},   // aqua back, black bar
      {42, 99, false, 0, 0xFF00FF00u},           // unknown codes: no back, the default bar
  };
  for (const auto& c : cases) {
    Run("action_draw_health", {N(0), N(0), N(100), N(10), N(c.back), N(c.bar)});
    std::vector<uint32_t> fills;
    for (const auto& record : Drawn()) {
      // Only the triangle fans are the filled areas; other records are passed over. The back is
      // drawn before the bar, so the bar is the last fill, and the only one when there is no back.
      if (record.type == platform::gfx::PT_TRIANGLEFAN) fills.push_back(Vertices<VertexColourTex>(record)[0].colour);
    }
    ASSERT_EQ(fills.size(), c.backShown ? 2u : 1u) << c.back << "/" << c.bar;
    if (c.backShown) {
      EXPECT_EQ(fills.front(), c.backColour) << c.back;
    }
    EXPECT_EQ(fills.back(), c.barColour) << c.bar;
  }
}

TEST_F(ActionDrawing, SpritesAndBackgroundsMustExist) {
  drawtest::RecordQuads();
  AddSprite(0, 16, 3);
  Run("action_draw_sprite", {N(4), N(0), N(0), N(0)});
  EXPECT_NE(Error_LastText().find("Trying to draw a non-existing sprite."), std::string::npos);
  Run("action_draw_background", {N(4), N(0), N(0), N(0)});
  EXPECT_NE(Error_LastText().find("Trying to draw a non-existing background."), std::string::npos);
  // Both refusals must happen before anything reaches the quad routines.
  EXPECT_TRUE(drawtest::g_quads.empty());

  // A negative subimage is the instance's own image, truncated.
  self->image_index = 2.7f;
  Run("action_set_relative", {N(1)});
  // The image index 2.7 is cut to 2, so the third page entry is expected, at (10 + 5, 20 + 6).
  Run("action_draw_sprite", {N(0), N(5), N(6), N(-1)});
  ASSERT_EQ(drawtest::g_quads.size(), 1u);
  EXPECT_EQ(drawtest::g_quads[0].entry, &pages[2]);
  EXPECT_EQ(drawtest::g_quads[0].args[2], 15);
  EXPECT_EQ(drawtest::g_quads[0].args[3], 26);

  auto* b = new CBackground();
  TPageEntry entry{};
  b->entry = &entry;
  b->width = b->height = 32;
  Background_Set(0, b);
  // Tiled or not, the background goes through the same routine; the argument only sets the two
  // tiling flags, which follow the position and the scales of 1.
  for (double tiled : {0.0, 1.0}) {
    drawtest::g_quads.clear();
    Run("action_draw_background", {N(0), N(5), N(6), N(tiled)});
    ASSERT_EQ(drawtest::g_quads.size(), 1u);
    const auto& q = drawtest::g_quads[0];
    EXPECT_EQ(q.member, "tpeDrawTiled");
    EXPECT_EQ((std::vector<float>(q.args.begin() + 2, q.args.begin() + 8)),
              (std::vector<float>{15, 26, 1, 1, float(tiled), float(tiled)}));
    EXPECT_EQ(q.args[10], 640);  // tiles cover the room
    EXPECT_EQ(q.args[11], 480);
  }
}

}  // namespace
