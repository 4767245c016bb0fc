// The frame's stage order and its dispatch rules, checked through the log of
// (event type, subtype, event object, self id) that every handler writes.
#include <cstdio>

#include "runner/core/graphics_interface.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/shell/services/physics.h"
#include "runner/shell/timing.h"
#include "runner/input/io.h"
#include "runner/world/frame.h"
#include "runner/world/path.h"
#include "runner/world/script_list.h"
#include "runner/world/timeline.h"
#include "runner/world/world_lifetime.h"
#include "world_fixture.h"

using namespace wt;

namespace {

constexpr int kParent = 0, kChild = 1, kPlain = 2;
constexpr int A = 100001, B = 100002;

class Frame : public WorldTest {};

// Sprite 0 as one 16 x 16 frame whose box is the whole frame.
void UseBoxSprite() {
  SpriteFacts box;
  box.frameCount = 1;
  box.width = box.height = 16;
  box.bboxRight = box.bboxBottom = 15;
  Draw_SetSpriteFacts(0, box);
}

TEST_F(Frame, TwoFramesInStageOrderWithCreationAndDestructionDuringDispatch) {
  Obj(kParent, "parent");
  Obj(kChild, "child", kParent);
  Obj(kPlain, "plain");
  On(kParent, kEventStep, kStepNormal);
  On(kChild, kEventStep, kStepBegin, [](CInstance*, CInstance*) {
    // Frame 2: B is destroyed before any later stage reaches it.
    if (g_WorldGame.frame.frameCounter == 1) Destroy(Instance_Find(B));
  });
  On(kChild, kEventStep, kStepEnd);
  On(kPlain, kEventCreate, 0, [](CInstance* self, CInstance*) { self->SetAlarm(0, 2); });
  On(kPlain, kEventDestroy, 0);
  On(kPlain, kEventStep, kStepNormal, [](CInstance* self, CInstance*) {
    // Frame 1: B makes C, which misses this Step but gets the End Step.
    if (g_WorldGame.frame.frameCounter == 0 && self->id == B) Spawn(10, 10, kPlain);
  });
  On(kPlain, kEventStep, kStepEnd);
  On(kPlain, kEventAlarm, 0);
  On(kPlain, kEventDraw, kDrawNormal);
  Room(0, {{kChild, A}, {kPlain, B}});
  Order({0});
  StartGame();
  const int C = g_WorldGame.lastInstanceId + 1;
  DoAStep();
  DoAStep();

  const std::vector<Entry> expected = {
      {kEventCreate, 0, kPlain, B},
      // frame 1
      {kEventStep, kStepBegin, kChild, A},
      {kEventStep, kStepNormal, kParent, A},  // inherited: the event object is the parent
      {kEventStep, kStepNormal, kPlain, B},
      {kEventCreate, 0, kPlain, C},
      {kEventStep, kStepEnd, kChild, A},
      {kEventStep, kStepEnd, kPlain, B},
      {kEventStep, kStepEnd, kPlain, C},
      {kEventDraw, kDrawNormal, kPlain, C},  // deepest first: equal depths, the later one first
      {kEventDraw, kDrawNormal, kPlain, B},
      // frame 2
      {kEventStep, kStepBegin, kChild, A},
      {kEventDestroy, 0, kPlain, B},
      {kEventStep, kStepNormal, kParent, A},
      {kEventStep, kStepNormal, kPlain, C},
      {kEventStep, kStepEnd, kChild, A},
      {kEventStep, kStepEnd, kPlain, C},
      {kEventDraw, kDrawNormal, kPlain, C},
  };
  EXPECT_EQ(Text(Log()), Text(expected));
  EXPECT_EQ(Instance_Find(B), nullptr) << "destroyed instances leave the room before drawing";
  EXPECT_EQ(ActiveIds(), (std::vector<int>{A, C}));
  EXPECT_EQ(Instance_Find(C)->GetAlarm(0), 1) << "C was not counted down in the frame it was made";
}

TEST_F(Frame, AlarmsCountDownOncePerFrameAndFireAtZero) {
  Obj(0, "timer");
  On(0, kEventAlarm, 3);
  Room(0, {{0, A}});
  Order({0});
  StartGame();
  Instance_Find(A)->SetAlarm(3, 3);
  std::vector<int> fired;
  for (int frame = 1; frame <= 5; ++frame) {
    size_t before = Log().size();
    DoAStep();
    if (Log().size() > before) fired.push_back(frame);
  }
  EXPECT_EQ(fired, (std::vector<int>{3}));
  EXPECT_EQ(Instance_Find(A)->GetAlarm(3), -1) << "rests at 0 for one stage, then goes to -1";
}

// The alarm stage reads the step counter once for all twelve alarms: an
// instance made by an alarm event is counted down by none of the stage's
// alarms, neither the one running nor a later one, whatever its Create set.
TEST_F(Frame, InstanceMadeDuringTheAlarmStageIsNotCountedDownInIt) {
  Obj(0, "timer");
  On(0, kEventCreate, 0, [](CInstance* self, CInstance*) {
    if (self->id == A) return;
    self->SetAlarm(0, 1);
    self->SetAlarm(5, 1);
  });
  On(0, kEventAlarm, 0, [](CInstance* self, CInstance*) {
    if (self->id == A) Spawn(0, 0, 0);
  });
  On(0, kEventAlarm, 5);
  Room(0, {{0, A}});
  Order({0});
  StartGame();
  const int made = g_WorldGame.lastInstanceId + 1;
  Instance_Find(A)->SetAlarm(0, 1);
  Log().clear();
  HandleAlarm();
  EXPECT_EQ(Text(Log()), Text({{kEventAlarm, 0, 0, A}, {kEventCreate, 0, 0, made}}));
  EXPECT_EQ(Instance_Find(made)->GetAlarm(0), 1);
  EXPECT_EQ(Instance_Find(made)->GetAlarm(5), 1);
  Log().clear();
  HandleAlarm();
  EXPECT_EQ(Text(Log()), Text({{kEventAlarm, 0, 0, made}, {kEventAlarm, 5, 0, made}}));
}

// The room change also holds back the rest of the pass it was asked in: B,
// after A in the same list, runs no Begin Step.
TEST_F(Frame, RoomChangeInBeginStepEndsTheFrameBeforeAnyLaterStage) {
  Obj(0, "mover");
  On(0, kEventStep, kStepBegin, [](CInstance*, CInstance*) { g_Run.newRoom = 1; });
  for (int sub : {kStepNormal, kStepEnd}) On(0, kEventStep, sub);
  On(0, kEventAlarm, 0);
  On(0, kEventDraw, kDrawNormal);
  Room(0, {{0, A}, {0, B}});
  Room(1, {});
  Order({0, 1});
  StartGame();
  Instance_Find(A)->SetAlarm(0, 1);
  Instance_Find(A)->hspeed = 5;
  DoAStep();
  EXPECT_EQ(Text(Log()), Text({{kEventStep, kStepBegin, 0, A}}));
  EXPECT_EQ(Instance_Find(A)->x, 0) << "no motion stage";
  EXPECT_EQ(g_WorldGame.frame.frameCounter, 0);
  EXPECT_EQ(g_Run.newRoom, 1);
}

// With the game frozen while its window is inactive, a frame measures its
// delta time and stops there: no event, no motion, no animation.
TEST_F(Frame, FrozenWhileInactiveNoEventMotionOrAnimationRuns) {
  Obj(0, "mover");
  for (int sub : {kStepBegin, kStepNormal, kStepEnd}) On(0, kEventStep, sub);
  Room(0, {{0, A}});
  Order({0});
  StartGame();
  Instance_Find(A)->hspeed = 5;
  Instance_Find(A)->image_speed = 1;
  const bool savedFreeze = g_WorldGame.frame.freezeWhenInactive;
  const auto savedActive = g_GfxProcess.windowState.appActive;
  g_WorldGame.frame.freezeWhenInactive = true;
  g_GfxProcess.windowState.appActive = 0;
  g_WorldGame.lastFrameStart = Timing_Time() - 1000000;
  DoAStep();
  EXPECT_GE(g_WorldGame.frame.deltaTime, 1000000) << "the delta time is still measured";
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(Instance_Find(A)->x, 0);
  EXPECT_EQ(Instance_Find(A)->image_index, 0);
  EXPECT_EQ(g_WorldGame.frame.frameCounter, 0);
  g_GfxProcess.windowState.appActive = 1;
  DoAStep();
  EXPECT_EQ(Log().size(), 3u) << "active again: the frame runs";
  EXPECT_EQ(Instance_Find(A)->x, 5);
  g_WorldGame.frame.freezeWhenInactive = savedFreeze;
  g_GfxProcess.windowState.appActive = savedActive;
}

// The overlay's frame timer marks the frame's parts in order, each closed;
// a frame that ends early after a stage closes the mark it had open.
TEST_F(Frame, OverlayTimerMarksTheFramesParts) {
  static std::vector<std::string> marks;
  marks.clear();
  const GraphicsInterface saved = Graphics();
  GraphicsInterface graphics = saved;
  graphics.world.timingBegin = [](uint32_t colour, const char* name) {
    char text[48];
    std::snprintf(text, sizeof text, "%s %08X", name, colour);
    marks.emplace_back(text);
  };
  graphics.world.timingEnd = [] { marks.emplace_back("end"); };
  Graphics_Install(graphics);
  Obj(0, "mover");
  On(0, kEventStep, kStepBegin, [](CInstance*, CInstance*) {
    if (g_WorldGame.frame.frameCounter == 1) g_Run.newRoom = 1;
  });
  Room(0, {{0, A}});
  Room(1, {});
  Order({0, 1});
  StartGame();
  DoAStep();
  EXPECT_EQ(marks, (std::vector<std::string>{"IO&Vexo FF00FF00", "end", "Update FF0000FF", "end", "Draw FF00FFFF",
                                             "end", "Scroll FF008080", "end"}));
  marks.clear();
  DoAStep();
  EXPECT_EQ(marks, (std::vector<std::string>{"IO&Vexo FF00FF00", "end", "Update FF0000FF", "end"}));
  Graphics_Install(saved);
}

TEST_F(Frame, DepthChangesApplyAfterTheStage) {
  Obj(0, "sorter");
  std::vector<std::vector<int>> seen;
  On(0, kEventStep, kStepNormal, [&](CInstance* self, CInstance*) {
    if (self->id == A) {
      self->depth = 50;
      Pending_QueueDepthChange(self);
    }
    seen.push_back(ActiveIds());
  });
  On(0, kEventStep, kStepEnd, [&](CInstance*, CInstance*) { seen.push_back(ActiveIds()); });
  Room(0, {{0, A}, {0, B}});
  Order({0});
  StartGame();
  DoAStep();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1], (std::vector<int>{A, B})) << "still in the old order during the Step stage";
  EXPECT_EQ(seen[2], (std::vector<int>{B, A})) << "re-sorted before End Step";
}

// Each event compiles as the current event (for its error texts), in type
// and subtype order; the last one compiled is still the current event after.
TEST_F(Frame, CompilingAnObjectLeavesItsLastEventCurrent) {
  Obj(0, "thing");
  On(0, kEventStep, kStepNormal);
  On(0, kEventDraw, kDrawGui);
  g_WorldGame.eventType = kEventAlarm;
  g_WorldGame.eventSubtype = 3;
  EXPECT_TRUE(Object_Find(0)->Compile());
  EXPECT_EQ(g_WorldGame.eventType, kEventDraw);
  EXPECT_EQ(g_WorldGame.eventSubtype, kDrawGui);
}

// The per-event object lists hold the subtypes the stages dispatch: Create and
// Destroy 0, Alarm 0-12, Step 0-16, Keyboard, Mouse, Other, Key Press and Key
// Release 0-128, Draw 0 alone. A handler past a type's range (a key code
// above 128, a draw subtype other than 0) lists its object nowhere; drawing
// finds its Draw handlers of every subtype in a table of its own.
TEST_F(Frame, EventListsHoldTheDispatchedSubtypesOnly) {
  Obj(0, "handlers");
  Obj(1, "inherits", 0);
  struct Range {
    int type, last;
  } ranges[] = {{kEventCreate, 0},     {kEventDestroy, 0},     {kEventAlarm, 12},  {kEventStep, 16},
                {kEventKeyboard, 128}, {kEventMouse, 128},     {kEventOther, 128}, {kEventDraw, 0},
                {kEventKeyPress, 128}, {kEventKeyRelease, 128}};
  for (const Range& r : ranges) {
    On(0, r.type, r.last);
    On(0, r.type, r.last + 1);
  }
  On(0, kEventKeyboard, 200);
  On(0, kEventDraw, kDrawGui);
  On(0, kEventDraw, kDrawPost);
  On(0, kEventCollision, 1);
  Object_Lists_Build();
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(Object_EventList(r.type, r.last), (std::vector<int32_t>{0, 1})) << "the last subtype listed";
    EXPECT_TRUE(Object_EventList(r.type, r.last + 1).empty()) << "past the range";
  }
  EXPECT_TRUE(Object_EventList(kEventKeyboard, 200).empty());
  EXPECT_TRUE(Object_EventList(kEventDraw, kDrawGui).empty());
  EXPECT_TRUE(Object_EventList(kEventCollision, 1).empty()) << "collisions go by pairs";
  EXPECT_EQ(Object_DrawHandlers(kDrawNormal), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Object_DrawHandlers(kDrawGui), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Object_DrawHandlers(kDrawPost), (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(Object_DrawHandlers(kDrawBegin).empty());
}

// An event record names a code index; the event is there only when the game
// carries code for it (bytecode, or compiled code bound to the runner). In a
// package with neither, the records give no events: an object with a Draw
// record draws as one without a Draw event, and its child inherits nothing.
TEST_F(Frame, EventRecordsOfAGameWithoutCodeGiveNoEvents) {
  package::Game game;
  package::Object parent;
  parent.name = "parent";
  parent.events[kEventStep].push_back({kStepNormal, kEventCode});
  parent.events[kEventDraw].push_back({kDrawNormal, kEventCode});
  package::Object child;
  child.name = "child";
  child.parent = 0;
  child.events[kEventCreate].push_back({0, kEventCode});
  game.objects.emplace_back(parent);
  game.objects.emplace_back(child);
  for (const bool compiled : {true, false}) {
    SCOPED_TRACE(compiled ? "compiled code bound" : "no code at all");
    if (compiled) BindTestCode();
    else Code_ClearDescriptor();
    ASSERT_TRUE(World_LoadGame(game));
    Object_Lists_Build();
    const std::vector<int32_t> both = compiled ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{};
    EXPECT_EQ(Object_Find(0)->GetEvent(kEventStep, kStepNormal) != nullptr, compiled);
    EXPECT_EQ(Object_Find(1)->HasEvent(kEventDraw, kDrawNormal), compiled);
    EXPECT_EQ(Object_Find(1)->HasDrawEvent(), compiled);
    EXPECT_EQ(Object_EventList(kEventStep, kStepNormal), both);
    EXPECT_EQ(Object_EventList(kEventCreate, 0), compiled ? std::vector<int32_t>{1} : std::vector<int32_t>{});
    EXPECT_EQ(Object_DrawHandlers(kDrawNormal), both);
  }
  BindTestCode();
}

// The preparation compiles the objects bucket by bucket of their map of 512,
// each as the current object of error texts, and leaves the last object's
// last event current: with 513 objects, 512 shares bucket 0 with object 0
// and is compiled second, so 511 is the last.
TEST_F(Frame, PreparationLeavesTheLastCompiledObjectsLastEventCurrent) {
  package::Game game;
  game.objects.resize(513);
  for (size_t i = 0; i < game.objects.size(); ++i) game.objects[i].emplace().name = "o" + std::to_string(i);
  game.objects[511]->events[kEventCreate].push_back({0, kEventCode});
  game.objects[511]->events[kEventStep].push_back({kStepEnd, kEventCode});
  game.objects[512]->events[kEventDraw].push_back({kDrawNormal, kEventCode});
  ASSERT_TRUE(World_LoadGame(game));
  EXPECT_EQ(g_WorldGame.eventObject, 511);
  EXPECT_EQ(g_WorldGame.eventType, kEventStep);
  EXPECT_EQ(g_WorldGame.eventSubtype, kStepEnd);
  // Timelines come first, from index 0 up, each moment in turn the current
  // event; in a game without objects the last moment of the last stays so.
  package::Game timed;
  timed.timelines.resize(3);
  timed.timelines[0].emplace(package::Timeline{"tl_a", {{5, -1}}});
  timed.timelines[1].emplace(package::Timeline{"tl_b", {{2, -1}, {40, -1}}});
  ASSERT_TRUE(World_LoadGame(timed));
  EXPECT_EQ(g_WorldGame.eventObject, 1);
  EXPECT_EQ(g_WorldGame.eventType, kEventTimeline);
  EXPECT_EQ(g_WorldGame.eventSubtype, 40);
}

// In a game with code every script is linked to a script function of the
// code when the game is prepared; one that names no such function (here an
// event's entry) is a compilation error that stops the start. A game without
// any code has nothing to compile and starts.
TEST_F(Frame, ScriptWithoutItsCodeStopsThePreparation) {
  package::Game game;
  game.scripts.emplace_back(package::Script{"scr_broken", kEventCode});
  ASSERT_FALSE(World_LoadGame(game));
  EXPECT_EQ(Error_LastText().rfind("COMPILATION ERROR in Script: scr_broken\ncode index 0 names", 0), 0u)
      << Error_LastText();
  EXPECT_TRUE(Error_Aborting());
  Error_ClearAborting();

  Code_ClearDescriptor();
  EXPECT_TRUE(World_LoadGame(game));
  EXPECT_EQ(Script_Find("scr_broken"), 0);
  BindTestCode();
}

TEST_F(Frame, CollisionPairsAreListedOnceInObjectOrder) {
  for (int k = 0; k < 4; ++k) Obj(k, ("o" + std::to_string(k)).c_str());
  Obj(4, "child_of_o0", 0);
  On(0, kEventCollision, 2);
  On(1, kEventCollision, 0);
  On(1, kEventCollision, 3);
  On(2, kEventCollision, 0);  // the pair 0-2 is listed already
  On(2, kEventCollision, 2);
  On(3, kEventCollision, 1);  // and 1-3
  Object_Lists_Build();
  std::vector<std::pair<int, int>> pairs;
  for (const CollisionPair& p : Object_CollisionPairs()) {
    EXPECT_EQ(p.firstObject, Object_Find(p.first));
    EXPECT_EQ(p.secondObject, Object_Find(p.second));
    pairs.emplace_back(p.first, p.second);
  }
  // The child of o0 meets o1 and o2 through their handlers for o0; its own
  // inherited handler for o2 adds nothing to the pair 2-4.
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}, {1, 3}, {1, 4}, {2, 2}, {2, 4}}));
}

TEST_F(Frame, CollisionEventsFollowTheOtherObjectsParents) {
  UseBoxSprite();
  constexpr int kShooter = 0, kSolidBase = 1, kWall = 2;
  Obj(kShooter, "shooter")->spriteIndex = 0;
  Obj(kSolidBase, "solid_base");
  Obj(kWall, "wall", kSolidBase)->spriteIndex = 0;
  On(kShooter, kEventCollision, kSolidBase);
  Room(0, {{kShooter, A, 0, 0}, {kWall, B, 8, 8}, {kWall, B + 1, 100, 100}});
  Order({0});
  StartGame();
  Object_Lists_Build();
  int owner = -1;
  EXPECT_NE(FindEventHandler(kShooter, kEventCollision, kWall, &owner), nullptr);
  EXPECT_EQ(owner, kShooter);
  Log().clear();
  HandleCollision();
  EXPECT_EQ(Text(Log()), Text({{kEventCollision, kWall, kShooter, A}}))
      << "the handler for the parent runs with the subtype of the object met";
  Draw_ClearResourceFacts();
}

// A collision handler is looked for along this object's chain against the
// object met, then along the same chain against each of the met object's
// ancestors in turn: a parent's handler for the object itself wins over the
// object's own handler for the met object's parent, and a parent's handler
// for the met object's parent wins over one for its grandparent.
TEST_F(Frame, CollisionHandlerSearchTriesThisChainAgainstEachAncestorOfTheOther) {
  constexpr int kSelf = 0, kSelfParent = 1, kOther = 2, kOtherParent = 3, kOtherGrand = 4;
  Obj(kSelfParent, "self_parent");
  Obj(kSelf, "self", kSelfParent);
  Obj(kOtherGrand, "other_grand");
  Obj(kOtherParent, "other_parent", kOtherGrand);
  Obj(kOther, "other", kOtherParent);
  Object_LinkParents();
  struct Step {
    int object, subtype;  // the handler added before the search
    int owner, found;     // the handler found: its object and subtype
  } steps[] = {
      {kSelf, kOtherGrand, kSelf, kOtherGrand},
      {kSelf, kOtherParent, kSelf, kOtherParent},
      {kSelfParent, kOtherParent, kSelf, kOtherParent},
      {kSelfParent, kOther, kSelfParent, kOther},
  };
  for (const Step& s : steps) {
    On(s.object, kEventCollision, s.subtype);
    int owner = -1;
    EXPECT_EQ(FindEventHandler(kSelf, kEventCollision, kOther, &owner),
              Object_Find(s.owner)->GetEvent(kEventCollision, s.found))
        << "after adding " << s.object << " vs " << s.subtype;
    EXPECT_EQ(owner, s.owner);
  }
  // Without its own handler for the parent, self takes its parent's for it
  // before its own for the grandparent.
  Object_Find(kSelf)->SetEvent(kEventCollision, kOtherParent, nullptr);
  Object_Find(kSelfParent)->SetEvent(kEventCollision, kOther, nullptr);
  int owner = -1;
  EXPECT_EQ(FindEventHandler(kSelf, kEventCollision, kOther, &owner),
            Object_Find(kSelfParent)->GetEvent(kEventCollision, kOtherParent));
  EXPECT_EQ(owner, kSelfParent);
}

TEST_F(Frame, SolidCollisionsPutBothBackToTheirPreviousPositions) {
  UseBoxSprite();
  Obj(0, "ball", -1, 0, kObjectVisible | kObjectSolid)->spriteIndex = 0;
  On(0, kEventCollision, 0);
  Room(0, {{0, A, 0, 0}, {0, B, 40, 0}});
  Order({0});
  StartGame();
  Instance_Find(A)->ChangeHspeed(15);
  Instance_Find(B)->ChangeHspeed(-15);
  DoAStep();
  // A meets B: both get the event and go back, so B no longer meets A.
  EXPECT_EQ(Text(Log()), Text({{kEventCollision, 0, 0, A}, {kEventCollision, 0, 0, B}}));
  EXPECT_EQ(Instance_Find(A)->x, 0);
  EXPECT_EQ(Instance_Find(B)->x, 40);
  Draw_ClearResourceFacts();
}

// Whether the pair is put back before the events and whether it moves on
// after them are two separate questions, each asked of the solid flags as
// they stand then: a collision event that changes a flag decides the second.
TEST_F(Frame, SolidFlagsSetByTheCollisionEventDecideTheMoveAfterIt) {
  UseBoxSprite();
  constexpr int kBall = 0, kWall = 1;
  Obj(kBall, "ball")->spriteIndex = 0;
  Obj(kWall, "wall")->spriteIndex = 0;
  struct Case {
    bool ballSolid;
    bool setTo;            // the ball's solid flag after its collision event
    float wallSpeedAfter;  // and the wall's speed
    float ballX, wallX;
  };
  const Case cases[] = {
      // Neither solid before: not put back; made solid, both move on by their
      // speeds and, meeting no more, stay there.
      {false, true, -15, 30, 10},
      // Solid before: put back; made not solid, they do not move on (moving
      // on, the wall would have left the ball behind at 15 and 55).
      {true, false, 15, 0, 40},
  };
  static bool setTo;
  static float wallSpeedAfter;
  On(kBall, kEventCollision, kWall, [](CInstance* self, CInstance* other) {
    self->solid = setTo ? 1 : 0;
    other->ChangeHspeed(wallSpeedAfter);
  });
  Room(0, {{kBall, A}, {kWall, B}});
  Order({0});
  StartGame();
  CInstance* ball = Instance_Find(A);
  CInstance* wall = Instance_Find(B);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ballSolid);
    setTo = k.setTo;
    wallSpeedAfter = k.wallSpeedAfter;
    ball->solid = k.ballSolid ? 1 : 0;
    ball->SetPosition(0, 0);
    wall->SetPosition(40, 0);
    ball->ChangeHspeed(15);
    wall->ChangeHspeed(-15);
    Log().clear();
    DoAStep();  // moved to 15 and 25: the boxes overlap
    EXPECT_EQ(Text(Log()), Text({{kEventCollision, kWall, kBall, A}}));
    EXPECT_EQ(ball->x, k.ballX);
    EXPECT_EQ(wall->x, k.wallX);
  }
  Draw_ClearResourceFacts();
}

// An instance of the pair's first object is taken or passed over once, when
// its turn comes: one its own collision event deactivates goes on to meet the
// rest of the other object's instances in that stage. The other side is
// looked at per meeting, so a wall deactivated by an event is met no more.
TEST_F(Frame, AnInstanceDeactivatedInItsCollisionEventMeetsTheRestOfThePair) {
  UseBoxSprite();
  constexpr int kBall = 0, kWall = 1;
  constexpr int C = 100003, D = 100004;
  Obj(kBall, "ball")->spriteIndex = 0;
  Obj(kWall, "wall")->spriteIndex = 0;
  On(kBall, kEventCollision, kWall, [](CInstance* self, CInstance*) {
    CInstance* off = Instance_Find(self->id == A ? A : C);  // A leaves itself, D the wall it meets next
    off->deactivated = 1;
    Pending_QueueActivation(off);
  });
  // A and D each overlap the walls B and C.
  Room(0, {{kBall, A, 0, 0}, {kWall, B, 8, 0}, {kWall, C, 0, 8}, {kBall, D, 8, 8}});
  Order({0});
  StartGame();
  Log().clear();
  HandleCollision();
  EXPECT_EQ(Text(Log()), Text({{kEventCollision, kWall, kBall, A},
                               {kEventCollision, kWall, kBall, A},
                               {kEventCollision, kWall, kBall, D}}));
  Draw_ClearResourceFacts();
}

// A room whose physics world steps in the motion stage raises its own
// collision events: the frame's collision stage does not run at all then.
TEST_F(Frame, APhysicsWorldLeavesOutTheCollisionStage) {
  UseBoxSprite();
  Obj(0, "ball")->spriteIndex = 0;
  On(0, kEventCollision, 0);
  Room(0, {{0, A, 0, 0}, {0, B, 8, 0}});
  Order({0});
  StartGame();
  static bool stepped = false;
  stepped = false;
  PhysicsInterface physics;
  physics.motionStage = [](bool) { return stepped = true; };
  Physics_InstallServices(physics);
  DoAStep();
  EXPECT_TRUE(stepped);
  EXPECT_TRUE(Log().empty()) << Text(Log());
  // Without the world the two meet, each from its own side.
  Physics_InstallServices(PhysicsInterface{});
  DoAStep();
  EXPECT_EQ(Text(Log()), Text({{kEventCollision, 0, 0, A},
                               {kEventCollision, 0, 0, B},
                               {kEventCollision, 0, 0, B},
                               {kEventCollision, 0, 0, A}}));
  Draw_ClearResourceFacts();
}

TEST_F(Frame, NestedEventsStopAtTheLimit) {
  Obj(0, "recurse");
  On(0, kEventOther, kOtherUser0,
     [](CInstance* self, CInstance* other) { PerformEvent(self, other, 0, kEventOther, kOtherUser0); });
  Room(0, {{0, A}});
  Order({0});
  StartGame();
  CInstance* a = Instance_Find(A);
  PerformEvent(a, a, 0, kEventOther, kOtherUser0);
  EXPECT_EQ(Log().size(), static_cast<size_t>(kEventNestingLimit));
  EXPECT_EQ(Event_NestingDepth(), 0);
  EXPECT_NE(Error_LastText().find("PerformEvent recursion depth failure"), std::string::npos);
}

// A pass finds each object's handler once, yet follows what a handler changes
// during the pass: an instance whose object changed runs its new object's
// handler, and once the object's own handler is gone and a parent gives one,
// the later instances run the parent's.
TEST_F(Frame, PassFollowsHandlersAndObjectsChangedDuringIt) {
  constexpr int C = 100003;
  Obj(0, "changing");
  Obj(1, "other");
  On(0, kEventStep, kStepNormal, [](CInstance* self, CInstance*) {
    if (self->id != A) return;
    Instance_Find(B)->ChangeObject(1);
    CObject* o = Object_Find(0);
    o->SetEvent(kEventStep, kStepNormal, nullptr);
    o->parentIndex = 1;
    Object_LinkParents();
    Object_Lists_Build();
  });
  On(1, kEventStep, kStepNormal);
  Room(0, {{0, A}, {0, B}, {0, C}});
  Order({0});
  StartGame();
  Log().clear();
  HandleStep(kStepNormal);
  EXPECT_EQ(Text(Log()), Text({{kEventStep, 0, 0, A}, {kEventStep, 0, 1, B}, {kEventStep, 0, 1, C}}));
}

// The pre-step pass reads a sprite's frame count once for instances showing
// it, but again after an Animation End event ran (its code may change the
// sprite).
TEST_F(Frame, AnimationEndCodeChangingTheSpriteIsSeenByTheNextInstance) {
  SpriteFacts one;
  one.frameCount = 1;
  Draw_SetSpriteFacts(0, one);
  Obj(0, "anim")->spriteIndex = 0;
  On(0, kEventOther, kOtherAnimationEnd, [](CInstance*, CInstance*) {
    SpriteFacts three;
    three.frameCount = 3;
    Draw_SetSpriteFacts(0, three);
  });
  Room(0, {{0, A}, {0, B}});
  Order({0});
  StartGame();
  Log().clear();
  DoAStep();
  EXPECT_EQ(Text(Log()), Text({{kEventOther, kOtherAnimationEnd, 0, A}}));
  EXPECT_EQ(Instance_Find(A)->image_index, 0);
  EXPECT_EQ(Instance_Find(B)->image_index, 1) << "three frames by the time B's index moved";
  Draw_ClearResourceFacts();
}

TEST_F(Frame, PendingRoomChangeLetsOnlyCreateAndDestroyOfPersistentInstancesRun) {
  Obj(0, "plain");
  Obj(1, "keeper", -1, 0, kObjectVisible | kObjectPersistent);
  for (int obj : {0, 1}) {
    On(obj, kEventDestroy, 0);
    On(obj, kEventOther, kOtherUser0);
  }
  Room(0, {{0, A}, {1, B}});
  Order({0});
  StartGame();
  g_Run.newRoom = 1;
  for (int id : {A, B}) {
    PerformEventOnInstance(Instance_Find(id), Instance_Find(id), kEventOther, kOtherUser0);
    PerformEventOnInstance(Instance_Find(id), Instance_Find(id), kEventDestroy, 0);
  }
  EXPECT_EQ(Text(Log()), Text({{kEventDestroy, 0, 1, B}}));
  g_Run.newRoom = kNewRoomNone;
}

// An event for the whole room walks the active list in order: an instance a
// handler destroyed or deactivated on the way is passed over, and once a
// handler asks for another room the rest run nothing, a persistent one
// included (only its Create and Destroy would). With the change pending from
// the start nothing runs at all, Destroy included.
TEST_F(Frame, EventForTheWholeRoomPassesOverRemovedInstancesAndStopsAtARoomChange) {
  constexpr int C = 100003, D = 100004, E = 100005;
  Obj(0, "plain");
  Obj(1, "keeper", -1, 0, kObjectVisible | kObjectPersistent);
  for (int obj : {0, 1}) {
    On(obj, kEventDestroy, 0);
    On(obj, kEventOther, kOtherUser0, [](CInstance* self, CInstance*) {
      if (self->id == A) {
        Destroy(Instance_Find(B));
        Instance_Find(C)->deactivated = 1;
        Pending_QueueActivation(Instance_Find(C));
      }
      if (self->id == D) g_Run.newRoom = 0;
    });
  }
  Room(0, {{0, A}, {0, B}, {0, C}, {0, D}, {1, E}});
  Order({0});
  StartGame();
  Log().clear();
  PerformEventAll(kEventOther, kOtherUser0);
  EXPECT_EQ(Text(Log()),
            Text({{kEventOther, kOtherUser0, 0, A}, {kEventDestroy, 0, 0, B}, {kEventOther, kOtherUser0, 0, D}}));
  Log().clear();
  PerformEventAll(kEventDestroy, 0);
  EXPECT_TRUE(Log().empty()) << Text(Log());
  g_Run.newRoom = kNewRoomNone;
}

TEST_F(Frame, AnimationWrapsAndRaisesAnimationEnd) {
  SpriteFacts three;
  three.frameCount = 3;
  Draw_SetSpriteFacts(0, three);
  Obj(0, "anim")->spriteIndex = 0;
  Obj(1, "nosprite");
  On(0, kEventOther, kOtherAnimationEnd);
  On(1, kEventOther, kOtherAnimationEnd);
  Room(0, {{0, A}, {1, B}});
  Order({0});
  StartGame();
  std::vector<float> shown;
  for (int f = 0; f < 3; ++f) {
    DoAStep();
    shown.push_back(Instance_Find(A)->image_index);
  }
  EXPECT_EQ(shown, (std::vector<float>{1, 2, 0}));
  int ends = 0, spriteless = 0;
  for (const Entry& e : Log()) (e.self == A ? ends : spriteless) += 1;
  EXPECT_EQ(ends, 1) << "on the frame the index wraps to 0";
  EXPECT_EQ(spriteless, 3) << "no sprite: image count 0, so every frame";
  EXPECT_EQ(Instance_Find(B)->image_index, 3);
  Draw_ClearResourceFacts();
}

// A pass takes each instance's next link before visiting it: an instance made
// during the pass is reached when it lands after that link, and not when it
// lands between the visited instance and its next one.
TEST_F(Frame, InstancesMadeDuringAPassAreReachedAsTheListWouldReachThem) {
  constexpr int kSpawner = 0, kDeep = 1, kMiddle = 2, kLast = 3;
  Obj(kSpawner, "spawner", -1, 0);
  Obj(kDeep, "deep", -1, 10);
  Obj(kMiddle, "middle", -1, 5);
  Obj(kLast, "last", -1, 20);
  // No sprite: an image count of 0, so the animation ends on every frame.
  On(kSpawner, kEventOther, kOtherAnimationEnd, [](CInstance*, CInstance*) {
    if (g_WorldGame.frame.frameCounter == 0) {
      Spawn(0, 0, kMiddle);
      Spawn(0, 0, kLast);
    }
  });
  Room(0, {{kSpawner, A}, {kDeep, B}});
  Order({0});
  StartGame();
  DoAStep();
  const std::vector<int> ids = ActiveIds();
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], A);
  EXPECT_EQ(ids[2], B);
  EXPECT_EQ(Instance_Find(ids[1])->image_index, 0) << "made between A and the next instance taken";
  EXPECT_EQ(Instance_Find(ids[3])->image_index, 1) << "made after the next instance taken";
}

TEST_F(Frame, OutsideRoomFiresOncePerExcursion) {
  Obj(0, "walker");
  On(0, kEventOther, kOtherOutsideRoom);
  Room(0, {{0, A, 630, 10}});
  Order({0});
  StartGame();
  Instance_Find(A)->ChangeHspeed(8);
  for (int f = 0; f < 4; ++f) DoAStep();  // leaves at x = 646 and stays out
  Instance_Find(A)->ChangeHspeed(-40);
  DoAStep();  // back in
  Instance_Find(A)->ChangeHspeed(40);
  DoAStep();  // out again
  EXPECT_EQ(Log().size(), 2u);
}

// The boundary events of the room (640 x 480) and of view 1, whose edges
// 100.5 and 200.5 are taken halves to even (100 and 200). A point instance
// is judged by its position, a shaped one (a 16 x 16 box at its position) by
// its box: Outside fires unless the box overlaps, Boundary unless it lies
// wholly inside. View 0, not visible, raises nothing.
TEST_F(Frame, BoundaryEventsOfTheRoomAndTheViews) {
  UseBoxSprite();
  constexpr int kDot = 0, kBox = 1;
  Obj(kDot, "dot");
  Obj(kBox, "box")->spriteIndex = 0;
  const int subtypes[] = {kOtherOutsideRoom,   kOtherBoundary,         kOtherOutsideView0,
                          kOtherBoundaryView0, kOtherOutsideView0 + 1, kOtherBoundaryView0 + 1};
  for (int obj : {kDot, kBox}) {
    for (int sub : subtypes) On(obj, kEventOther, sub);
  }
  struct Case {
    int object;
    float x, y;
    std::vector<int> fired;
  };
  const std::vector<Case> cases = {
      {kDot, 100, 50, {}},              // on the rounded left edge of the view
      {kDot, 200.25f, 50, {41, 51}},    // past the rounded right edge
      {kDot, 150, 100.25f, {41, 51}},   // below it
      {kDot, -1, 10, {0, 1, 41, 51}},   // left of the room
      {kDot, 640, 480, {41, 51}},       // on the room's corner
      {kBox, 120, 20, {}},              // wholly inside both
      {kBox, 90, 50, {51}},             // across the view's left edge
      {kBox, 84, 50, {41, 51}},         // right edge 99, left of the view
      {kBox, 85, 50, {51}},             // right edge 100, touching it
      {kBox, 630, 10, {1, 41, 51}},     // across the room's right edge
      {kBox, 641, 10, {0, 1, 41, 51}},  // wholly right of the room
      {kBox, -10, 10, {1, 41, 51}},     // across the room's left edge
  };
  std::vector<Placed> placed;
  for (size_t k = 0; k < cases.size(); ++k) placed.push_back({cases[k].object, A + static_cast<int>(k)});
  Room(0, placed);
  Order({0});
  StartGame();
  CRoom* room = g_WorldGame.room;
  room->viewsEnabled = true;
  room->views[0]->visible = false;
  RoomView& view = *room->views[1];
  view.visible = true;
  view.xview = 100.5f;
  view.yview = 0;
  view.wview = 100;
  view.hview = 100;
  for (size_t k = 0; k < cases.size(); ++k) Instance_Find(A + static_cast<int>(k))->SetPosition(cases[k].x, cases[k].y);
  Log().clear();
  HandleOther();
  for (size_t k = 0; k < cases.size(); ++k) {
    std::vector<int> fired;
    for (const Entry& e : Log()) {
      if (e.self == A + static_cast<int>(k)) fired.push_back(e.subtype);
    }
    EXPECT_EQ(fired, cases[k].fired) << "case " << k << " at " << cases[k].x << "," << cases[k].y;
  }
  Draw_ClearResourceFacts();
}

}  // namespace

namespace {

class Timelines : public WorldTest {
 protected:
  void Build(std::vector<int> times) {
    auto* t = new CTimeline();
    for (int time : times) t->moments.push_back({time, new CCode(kEventCode, false)});
    Timeline_Set(0, t);
    Obj(0, "runner");
    Room(0, {{0, A}});
    Order({0});
    StartGame();
  }
  // The frames (1-based) on which each moment ran, as (frame, time).
  std::vector<std::pair<int, int>> Run(int frames) {
    std::vector<std::pair<int, int>> ran;
    for (int f = 1; f <= frames; ++f) {
      size_t before = Log().size();
      DoAStep();
      for (size_t k = before; k < Log().size(); ++k) {
        EXPECT_EQ(Log()[k].type, kEventTimeline);
        ran.emplace_back(f, Log()[k].subtype);
      }
    }
    return ran;
  }
};

TEST_F(Timelines, BackwardsFromTheEndRunsEachMomentAsThePositionPassesIt) {
  Build({0, 5, 10});
  CInstance* a = Instance_Find(A);
  a->timeline_index = 0;
  a->timeline_running = 1;
  a->timeline_speed = -1;
  a->timeline_position = 10;
  EXPECT_EQ(Run(12), (std::vector<std::pair<int, int>>{{1, 10}, {6, 5}, {11, 0}}));
}

// An error raised by a moment names the moment's time and its timeline, not
// an object: a moment runs with the timeline's index as its event object.
TEST_F(Timelines, AnErrorInAMomentNamesTheTimeAndTheTimeline) {
  Build({0, 5});
  Timeline_Find(0)->name = "tl_intro";
  const CoreHostInterface saved = CoreHost();
  EditCoreHost([](CoreHostInterface& h) { h.runningEvent = World_RunningEvent; });
  std::string text;
  Attach(0, kEventTimeline, 5, [&text](CInstance*, CInstance*) { text = Error_ComposeText("oops", false); });
  CInstance* a = Instance_Find(A);
  a->timeline_index = 0;
  a->timeline_running = 1;
  a->timeline_position = 5;
  DoAStep();
  EXPECT_NE(text.find("\nERROR in\naction number 1\nat time step5\nof time line tl_intro:\n\n\noops\n"),
            std::string::npos)
      << text;

  // A moment of a timeline that is gone by the time of the error.
  Timeline_Set(0, nullptr);
  g_WorldGame.eventObject = 0;
  g_WorldGame.eventType = kEventTimeline;
  g_WorldGame.eventSubtype = 7;
  EXPECT_NE(Error_ComposeText("m", false).find("at time step7\nof time line <undefined>:"), std::string::npos);
  g_WorldGame.eventType = -1;
  Core_InstallHost(saved);
}

// Moment times are compared with the position as doubles: times above 2^24
// that a float cannot hold (16777217 and 16777219 would read as 16777216 and
// 16777220) are not rounded onto the bounds of the step.
TEST_F(Timelines, LargeMomentTimesAreComparedExactly) {
  Build({16777217, 16777219});
  CInstance* a = Instance_Find(A);
  a->timeline_index = 0;
  a->timeline_running = 1;
  a->timeline_speed = 4;
  a->timeline_position = 16777216;  // the step runs the moments in [16777216, 16777220)
  EXPECT_EQ(Run(1), (std::vector<std::pair<int, int>>{{1, 16777217}, {1, 16777219}}));
  ASSERT_EQ(a->timeline_position, 16777220);
  a->timeline_speed = -4;  // and back over (16777216, 16777220]
  EXPECT_EQ(Run(1), (std::vector<std::pair<int, int>>{{1, 16777219}, {1, 16777217}}));
}

TEST_F(Timelines, LoopingForwardStartsAgainAfterTheLastMoment) {
  Build({0, 2});
  CInstance* a = Instance_Find(A);
  a->timeline_index = 0;
  a->timeline_running = 1;
  a->timeline_loop = 1;
  EXPECT_EQ(Run(7), (std::vector<std::pair<int, int>>{{1, 0}, {3, 2}, {4, 0}, {6, 2}, {7, 0}}));
}

}  // namespace

namespace {

class Keys : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    IO_Reset();
  }
  void TearDown() override {
    IO_Reset();
    WorldTest::TearDown();
  }
};

TEST_F(Keys, HeldKeyGivesKeyboardEveryStepAndKeyPressOnlyOnTheFirst) {
  constexpr int kA = 'A';
  Obj(0, "reader");
  for (int type : {kEventKeyboard, kEventKeyPress, kEventKeyRelease}) {
    for (int sub : {0, 1, kA}) On(0, type, sub);
  }
  Room(0, {{0, A}});
  Order({0});
  StartGame();
  auto frame = [&] {
    Log().clear();
    DoAStep();
    std::vector<std::pair<int, int>> got;
    for (const Entry& e : Log()) got.emplace_back(e.type, e.subtype);
    return got;
  };
  using Got = std::vector<std::pair<int, int>>;
  EXPECT_EQ(frame(), (Got{{kEventKeyboard, 0}, {kEventKeyPress, 0}, {kEventKeyRelease, 0}}));
  IO_OnKeyDown(kA, false);
  EXPECT_EQ(frame(), (Got{{kEventKeyboard, kA},
                          {kEventKeyPress, kA},
                          {kEventKeyboard, 1},
                          {kEventKeyPress, 1},
                          {kEventKeyRelease, 0}}));
  EXPECT_EQ(frame(), (Got{{kEventKeyboard, kA}, {kEventKeyboard, 1}, {kEventKeyPress, 0}, {kEventKeyRelease, 0}}));
  IO_OnKeyUp(kA);
  EXPECT_EQ(frame(), (Got{{kEventKeyRelease, kA}, {kEventKeyboard, 0}, {kEventKeyPress, 0}, {kEventKeyRelease, 1}}));
}

TEST_F(Keys, KeyCodesAboveTheListedRangeNeverFire) {
  Obj(0, "reader");
  On(0, kEventKeyboard, 200);
  Room(0, {{0, A}});
  Order({0});
  StartGame();
  IO_OnKeyDown(200, false);
  DoAStep();
  EXPECT_TRUE(Log().empty());
}

}  // namespace

namespace {

using Mouse = Keys;

TEST_F(Mouse, EnterAndLeaveFireOnTheStepsTheMouseCrossesTheShape) {
  UseBoxSprite();
  Obj(0, "button")->spriteIndex = 0;
  On(0, kEventMouse, 10);
  On(0, kEventMouse, 11);
  On(0, kEventMouse, 0);  // left button over the instance
  Room(0, {{0, A, 100, 100}});
  Order({0});
  StartGame();
  auto frame = [&](int mx, int my) {
    IO_OnMouseMove(mx, my);
    Log().clear();
    DoAStep();
    std::vector<int> subs;
    for (const Entry& e : Log()) subs.push_back(e.subtype);
    return subs;
  };
  EXPECT_EQ(frame(10, 10), (std::vector<int>{}));
  EXPECT_EQ(frame(105, 105), (std::vector<int>{10}));
  EXPECT_EQ(frame(110, 110), (std::vector<int>{}));
  IO_OnMouseButtonDown(1, 110, 110);
  EXPECT_EQ(frame(110, 110), (std::vector<int>{0}));
  IO_OnMouseButtonUp(1, 110, 110);
  EXPECT_EQ(frame(116, 110), (std::vector<int>{11})) << "x = 116 is past the right pixel 115";
  Draw_ClearResourceFacts();
}

}  // namespace

namespace {

TEST_F(Frame, AsynchronousEventsRunOnTheirObjectsAndNetworkingOnlyAtOnce) {
  Obj(0, "listener");
  for (int sub : {62, 68}) On(0, kEventOther, sub);
  Room(0, {{0, A}});
  Order({0});
  StartGame();
  DispatchAsyncEvent(62);
  DispatchAsyncEvent(68);  // networking events are raised by the networking itself
  RunAsyncEventNow(68, true);
  g_Run.newRoom = 0;
  RunAsyncEventNow(68, true);   // a room change is pending: a connect event runs nothing
  RunAsyncEventNow(68, false);  // a data event runs all the same
  g_Run.newRoom = kNewRoomNone;
  EXPECT_EQ(Text(Log()), Text({{kEventOther, 62, 0, A}, {kEventOther, 68, 0, A}, {kEventOther, 68, 0, A}}));
}

// A connect event whose handler on A asks for a room change runs on no later
// instance (B); a data event runs on both all the same.
TEST_F(Frame, RoomChangeAskedInAConnectEventHoldsBackTheRestOfItsPass) {
  Obj(0, "listener");
  On(0, kEventOther, 68, [](CInstance* self, CInstance*) {
    if (self->id == A) g_Run.newRoom = 0;
  });
  Room(0, {{0, A}, {0, B}});
  Order({0});
  StartGame();
  RunAsyncEventNow(68, true);
  EXPECT_EQ(Text(Log()), Text({{kEventOther, 68, 0, A}}));
  g_Run.newRoom = kNewRoomNone;
  Log().clear();
  RunAsyncEventNow(68, false);
  g_Run.newRoom = kNewRoomNone;
  EXPECT_EQ(Text(Log()), Text({{kEventOther, 68, 0, A}, {kEventOther, 68, 0, B}}));
}

}  // namespace

namespace {

TEST_F(Frame, PathEndReportedByThePathModuleRaisesEndOfPath) {
  Obj(0, "walker");
  On(0, kEventOther, kOtherEndOfPath);
  Room(0, {{0, A}, {0, B}});
  Order({0});
  StartGame();
  auto* line = new CPath();
  line->SetClosed(false);
  line->AddPoint(0, 0, 100);
  line->AddPoint(100, 0, 100);
  Path_Set(0, line);
  // A walks a tenth of the line per step; B is one step from its end.
  Instance_StartPath(Instance_Find(A), 0, 10, 1, 0, true, 0);
  Instance_StartPath(Instance_Find(B), 0, 10, 1, 0, true, 0);
  Instance_Find(B)->path_position = 0.95f;
  DoAStep();
  EXPECT_EQ(Text(Log()), Text({{kEventOther, kOtherEndOfPath, 0, B}}));
  EXPECT_EQ(Instance_Find(B)->path_index, -1);
  EXPECT_EQ(Instance_Find(A)->path_index, 0);
  Path_FreeAll();
}

}  // namespace
