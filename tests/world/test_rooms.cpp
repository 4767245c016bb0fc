// Game and room start, end and change: the fixed order of their events,
// persistent rooms and instances, restart, and the end of a -headless run.
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/core/graphics_interface.h"
#include "runner/core/interpreter.h"
#include "runner/core/variables.h"
#include "runner/input/io.h"
#include "runner/shell/profiler.h"
#include "runner/shell/run_state.h"
#include "runner/shell/services/audio.h"
#include "runner/shell/window.h"
#include "runner/shell/shell_lifetime.h"
#include "runner/shell/timing.h"
#include "runner/world/commands.h"
#include "runner/world/world_lifetime.h"
#include "world_fixture.h"

using namespace wt;

namespace {

constexpr int kThing = 0, kKeeper = 1;
constexpr int A = 100001, B = 100002, K = 100003;

class Rooms : public WorldTest {
 protected:
  void Objects() {
    Obj(kThing, "thing");
    Obj(kKeeper, "keeper", -1, 0, kObjectVisible | kObjectPersistent);
    for (int obj : {kThing, kKeeper}) {
      On(obj, kEventCreate, 0);
      for (int sub : {kOtherGameStart, kOtherGameEnd, kOtherRoomStart, kOtherRoomEnd}) On(obj, kEventOther, sub);
    }
  }
  static std::vector<Entry> Take() {
    std::vector<Entry> out;
    out.swap(Log());
    return out;
  }
  static void Go(int room) {
    g_Run.newRoom = room;
    SwitchRoom(room);
  }
};

// The neighbours in the room order: previous searches from the second entry
// forwards, next from the second-to-last entry backwards; a room they do not
// find gives the second-to-last (previous) or the second (next) entry, and an
// order of fewer than two entries gives -1.
TEST_F(Rooms, PreviousAndNextRoomFollowTheOrdersSearches) {
  struct Case {
    std::vector<int32_t> order;
    int32_t room, previous, next;
  };
  const Case cases[] = {
      {{0, 1, 2}, 1, 0, 2},    {{0, 1, 2}, 0, 1, 1},    {{0, 1, 2}, 2, 1, 1}, {{5, 6, 7, 8}, 9, 7, 6},
      {{3, 4, 3, 5}, 3, 4, 5}, {{3, 4, 3, 5}, 5, 3, 4}, {{0}, 0, -1, -1},     {{}, 0, -1, -1},
  };
  for (const Case& c : cases) {
    Order(c.order);
    EXPECT_EQ(Room_Previous(c.room), c.previous) << "room " << c.room << " of " << c.order.size();
    EXPECT_EQ(Room_Next(c.room), c.next) << "room " << c.room << " of " << c.order.size();
  }
}

TEST_F(Rooms, GameStartRunsCreateCreationCodeGameStartRoomCodeRoomStart) {
  Objects();
  Room(0, {{kThing, A, 0, 0, true}, {kThing, B}}, false, true);
  Order({0});
  StartGame();
  EXPECT_EQ(Text(Take()), Text({
                              {kEventCreate, 0, kThing, A},
                              {kInstanceCode, 0, -1, A},
                              {kEventCreate, 0, kThing, B},
                              {kEventOther, kOtherGameStart, kThing, A},
                              {kEventOther, kOtherGameStart, kThing, B},
                              {kRoomCode, 0, -1, 0},  // a temporary instance with id 0 runs it
                              {kEventOther, kOtherRoomStart, kThing, A},
                              {kEventOther, kOtherRoomStart, kThing, B},
                          }));
  EXPECT_TRUE(Instance_Find(A)->createRun);
}

// A package with the script object model runs a room's creation code in the
// global object (so its own variables are globals), with no temporary
// instance.
TEST_F(Rooms, ObjectModelRunsTheRoomCreationCodeInTheGlobalObject) {
  Objects();
  Room(0, {{kThing, A}}, false, true);
  Order({0});
  VXObjectBase* global = VXObjectBase::Allocate(4, KIND_UNSET);
  Variable_Global_SetObject(global);
  g_WorldGame.objectModel = true;
  const void* self = nullptr;
  const void* other = nullptr;
  S().roomCode[0] = [&](CInstance* s, CInstance* o) {
    self = s;
    other = o;
  };
  StartGame();
  EXPECT_EQ(self, static_cast<const void*>(global));
  EXPECT_EQ(other, static_cast<const void*>(global));
  EXPECT_EQ(g_WorldGame.room->active.head->id, A) << "no temporary instance is left in the room";
  EXPECT_EQ(g_WorldGame.room->active.head->next, nullptr);
  g_WorldGame.objectModel = false;
  Variable_Global_SetObject(nullptr);
  VXObjectBase::Free(global);
}

TEST_F(Rooms, ChangingRoomEndsTheOldOneFirstAndRebuildsANonPersistentRoomOnReturn) {
  Objects();
  Room(0, {{kThing, A}});
  Room(1, {{kThing, B}});
  Order({0, 1});
  StartGame();
  Take();
  Go(1);
  EXPECT_EQ(Text(Take()), Text({
                              {kEventOther, kOtherRoomEnd, kThing, A},
                              {kEventCreate, 0, kThing, B},
                              {kEventOther, kOtherRoomStart, kThing, B},
                          }));
  EXPECT_EQ(Instance_Find(A), nullptr);
  Go(0);
  EXPECT_EQ(Text(Take()), Text({
                              {kEventOther, kOtherRoomEnd, kThing, B},
                              {kEventCreate, 0, kThing, A},
                              {kEventOther, kOtherRoomStart, kThing, A},
                          }));
}

TEST_F(Rooms, PersistentRoomKeepsItsInstancesAndTheirState) {
  Objects();
  Room(0, {{kThing, A}}, /*persistent=*/true);
  Room(1, {});
  Order({0, 1});
  StartGame();
  Instance_Find(A)->x = 123;
  Take();
  Go(1);
  EXPECT_EQ(Instance_Find(A), nullptr) << "the kept instances leave the id map";
  EXPECT_EQ(Object_Find(kThing)->ownInstances.count, 0);
  Go(0);
  ASSERT_NE(Instance_Find(A), nullptr);
  EXPECT_EQ(Instance_Find(A)->x, 123);
  EXPECT_EQ(Object_Find(kThing)->ownInstances.count, 1);
  EXPECT_EQ(Text(Take()), Text({
                              {kEventOther, kOtherRoomEnd, kThing, A},
                              {kEventOther, kOtherRoomStart, kThing, A},  // no Create on return
                          }));
}

TEST_F(Rooms, PersistentInstanceIsCarriedAndMergesIntoTheInstanceWithItsId) {
  Objects();
  Room(0, {{kKeeper, K}, {kThing, A}});
  Room(1, {{kThing, B}});
  Order({0, 1});
  StartGame();
  Instance_Find(K)->y = 77;
  Take();
  Go(1);
  ASSERT_NE(Instance_Find(K), nullptr);
  EXPECT_EQ(Instance_Find(K)->y, 77);
  EXPECT_EQ(ActiveIds(), (std::vector<int>{B, K}));
  EXPECT_EQ(Text(Take()), Text({
                              {kEventOther, kOtherRoomEnd, kKeeper, K},  // room list order
                              {kEventOther, kOtherRoomEnd, kThing, A},
                              {kEventCreate, 0, kThing, B},
                              {kEventOther, kOtherRoomStart, kThing, B},
                              {kEventOther, kOtherRoomStart, kKeeper, K},
                          }));
  Instance_Find(K)->y = 88;
  Go(0);
  // Room 0 is rebuilt with its own instance K; the carried one merges into it
  // and no Create runs for it.
  EXPECT_EQ(Instance_Find(K)->y, 88);
  EXPECT_EQ(Object_Find(kKeeper)->ownInstances.count, 1);
  std::vector<Entry> log = Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), Entry{kEventCreate, 0, kKeeper, K}), 0) << Text(log);
  EXPECT_EQ(std::count(log.begin(), log.end(), Entry{kEventCreate, 0, kThing, A}), 1) << Text(log);
}

TEST_F(Rooms, RoomEndRunsEvenWithTheChangeAlreadyPendingAndGameEndFollows) {
  Objects();
  Room(0, {{kThing, A}});
  Order({0});
  StartGame();
  Take();
  g_Run.newRoom = kNewRoomRestart;
  EndGame();
  EXPECT_EQ(Text(Take()), Text({
                              {kEventOther, kOtherRoomEnd, kThing, A},
                              {kEventOther, kOtherGameEnd, kThing, A},
                          }));
  EXPECT_EQ(g_WorldGame.room, nullptr);
}

// Every stop of a sound the game's end makes.
int g_soundStops = 0;
const AudioServiceTable kCountedStops = {.available = true,
                                         .tick = [] {},
                                         .stopAll = [] { ++g_soundStops; },
                                         .drawDebugView = nullptr,
                                         .drawSyncGroupView = nullptr};

// The game starts with the cursor its options ask for; a room left lets go
// of the virtual buttons; the game's end stops every sound and brings the
// default cursor back.
TEST_F(Rooms, GameAndRoomEndsLetGoOfButtonsSoundsAndTheCursor) {
  Objects();
  Room(0, {{kThing, A}});
  Room(1, {{kThing, B}});
  Order({0, 1});
  const AudioServiceTable& audio = AudioServices();
  Audio_InstallServices(&kCountedStops);
  g_soundStops = 0;
  Window_SetShowCursor(false);
  StartGame();
  EXPECT_EQ(Window_GetCursor(), -1) << "no cursor for a game whose options hide it";
  IOVirtualButton* button = IO_VirtualButton(5);
  ASSERT_NE(button, nullptr);
  button->flags = 3;
  Go(1);
  EXPECT_EQ(button->flags, 0);
  EXPECT_EQ(g_soundStops, 0) << "a room change keeps the sounds";
  EndGame();
  EXPECT_EQ(g_soundStops, 1);
  EXPECT_EQ(Window_GetCursor(), 0);
  Window_SetShowCursor(true);
  Audio_InstallServices(&audio);
}

TEST_F(Rooms, RoomGotoDuringRoomStartIsHonouredAtGameStart) {
  Objects();
  Room(0, {{kThing, A}});
  Room(1, {{kThing, B}});
  Attach(kThing, kEventCreate, 0, [](CInstance* self, CInstance*) {
    if (self->id == A) g_Run.newRoom = 1;
  });
  Order({0, 1});
  StartGame();
  EXPECT_EQ(g_WorldGame.roomIndex, 1);
  EXPECT_EQ(g_Run.newRoom, kNewRoomNone);
  std::vector<Entry> log = Take();
  // While the change is pending, Game Start and Room Start of room 0 do not run.
  EXPECT_EQ(Text(log), Text({
                           {kEventCreate, 0, kThing, A},
                           {kEventOther, kOtherRoomEnd, kThing, A},
                           {kEventCreate, 0, kThing, B},
                           {kEventOther, kOtherRoomStart, kThing, B},
                       }));
}

class TickLoop : public Rooms {
 protected:
  void SetUp() override {
    Rooms::SetUp();
    Timing_SetClock(&clock);
    Timing_Init();
  }
  void TearDown() override {
    Timing_SetClock(nullptr);
    Timing_Init();
    Rooms::TearDown();
  }
  TestClock clock{1};
};

TEST_F(TickLoop, TickActsOnTheNewRoomCodes) {
  Objects();
  On(kThing, kEventStep, kStepNormal);
  Room(0, {{kThing, A}});
  Room(1, {{kThing, B}});
  Order({0, 1});
  StartGame();
  Take();

  g_Run.newRoom = 1;  // a room index: change after the frame
  EXPECT_EQ(MainLoopTick(), 30);
  EXPECT_EQ(g_WorldGame.roomIndex, 1);

  g_Run.newRoom = kNewRoomRestart;
  MainLoopTick();
  EXPECT_EQ(g_WorldGame.roomIndex, 0) << "restart starts the first room again";
  EXPECT_NE(Instance_Find(A), nullptr);

  g_WorldGame.room->speed = 0;
  EXPECT_EQ(MainLoopTick(), 1) << "a speed below 1 is stored back as 1";
  EXPECT_EQ(g_WorldGame.room->speed, 1);

  g_Run.newRoom = -7;  // no such code: ignored, the room stays
  MainLoopTick();
  EXPECT_EQ(g_WorldGame.roomIndex, 0);
  EXPECT_EQ(g_Run.newRoom, kNewRoomNone);

  // Every tick ends polling the debugger, but the two quitting codes return
  // at once, without it.
  static int debuggerTicks = 0;
  debuggerTicks = 0;
  InterpreterInterface interpreter;
  interpreter.debuggerTick = [] { ++debuggerTicks; };
  Interpreter_Install(interpreter);
  g_Run.newRoom = kNewRoomLoad;  // nothing queued: the code is cleared
  MainLoopTick();
  EXPECT_EQ(g_Run.newRoom, kNewRoomNone);
  EXPECT_EQ(debuggerTicks, 1);
  g_Run.newRoom = kNewRoomEndGame;
  EXPECT_EQ(MainLoopTick(), 60);
  EXPECT_FALSE(g_Run.running);
  EXPECT_EQ(debuggerTicks, 1) << "no debugger tick after game_end";
  g_Run.running = true;
  g_Run.newRoom = kNewRoomQuit;
  EXPECT_EQ(MainLoopTick(), 60);
  EXPECT_FALSE(g_Run.running);
  EXPECT_EQ(debuggerTicks, 1) << "nor after a quit";
  Interpreter_Install({});
}

// A frame is presented only when it stays in its room and draws: a room_goto
// in Begin Step ends the frame unshown (no later stage, no drawing) and the
// room changes within the same tick; with draw events off nothing is shown.
TEST_F(TickLoop, FrameIsPresentedOnlyWhenItStaysInTheRoomAndDraws) {
  Objects();
  On(kThing, kEventStep, kStepBegin, [](CInstance*, CInstance*) {
    if (g_WorldGame.roomIndex == 0) Command_RoomGoto(1);
  });
  On(kThing, kEventStep, kStepNormal);
  On(kThing, kEventDraw, kDrawNormal);
  Room(0, {{kThing, A}});
  Room(1, {{kThing, B}});
  Order({0, 1});
  StartGame();
  Take();
  static std::vector<bool> presented;
  presented.clear();
  const GraphicsInterface saved = Graphics();
  GraphicsInterface graphics = saved;
  graphics.life.endFrame = [](bool present) { presented.push_back(present); };
  Graphics_Install(graphics);

  MainLoopTick();
  EXPECT_EQ(presented, (std::vector<bool>{false})) << "a pending room index ends the frame unshown";
  EXPECT_EQ(Text(Take()), Text({{kEventStep, kStepBegin, kThing, A},
                                {kEventOther, kOtherRoomEnd, kThing, A},
                                {kEventCreate, 0, kThing, B},
                                {kEventOther, kOtherRoomStart, kThing, B}}))
      << "no Step and no drawing after the change; the room changes before the next frame";
  EXPECT_EQ(g_WorldGame.roomIndex, 1);

  MainLoopTick();
  EXPECT_EQ(presented, (std::vector<bool>{false, true}));
  g_WorldGame.frame.drawEventsEnabled = false;
  MainLoopTick();
  EXPECT_EQ(presented, (std::vector<bool>{false, true, false})) << "draw events off: not presented";
  g_WorldGame.frame.drawEventsEnabled = true;
  Graphics_Install(saved);
}

// A restart starts the game with its draw events on, whatever the game
// before it switched off.
TEST_F(TickLoop, RestartSwitchesDrawEventsBackOn) {
  Objects();
  Room(0, {{kThing, A}});
  Order({0});
  StartGame();
  g_WorldGame.frame.drawEventsEnabled = false;
  g_Run.newRoom = kNewRoomRestart;
  MainLoopTick();
  EXPECT_EQ(g_WorldGame.roomIndex, 0);
  EXPECT_TRUE(g_WorldGame.frame.drawEventsEnabled);
}

// The time the profiler spent in the last frame is taken off the frame's work
// before the rest of the budget is slept.
TEST_F(TickLoop, PacingLeavesOutTheProfilersOwnTime) {
  Objects();
  On(kThing, kEventStep, kStepNormal);
  Room(0, {{kThing, A}});
  Order({0});
  StartGame();
  Take();
  const std::string dump = ::testing::TempDir() + "/pacing_profile.txt";
  g_Profiler.Start(dump.c_str(), 0, Timing_Time);  // every clock read costs a microsecond: sections cost time
  MainLoopTick();
  const int64_t base = g_ShellProcess.pacing.frameBase;
  MainLoopTick();
  const int64_t overhead = static_cast<int64_t>(g_Profiler.lastFrameOverhead());
  EXPECT_GT(overhead, 0);
  EXPECT_EQ(g_ShellProcess.pacing.elapsed, g_ShellProcess.pacing.now - base - overhead);
  g_Profiler.Free();
  std::remove(dump.c_str());
}

// A tick the profiler does not profile makes it forget the last frame start:
// the time while profiling was off is not time between profiled frames.
TEST_F(TickLoop, ProfilerCountsNoTimeBetweenFramesAcrossAPause) {
  Objects();
  On(kThing, kEventStep, kStepNormal);
  Room(0, {{kThing, A}});
  Order({0});
  StartGame();
  Take();
  g_Profiler.Start(nullptr, 0, Timing_Time);  // the debugger's mode
  g_Profiler.SetEnabled(true);
  MainLoopTick();
  g_Profiler.SetEnabled(false);
  MainLoopTick();
  g_Profiler.SetEnabled(true);
  MainLoopTick();
  std::vector<uint8_t> report;
  g_Profiler.WriteReport(report);
  g_Profiler.Free();
  ASSERT_GE(report.size(), 16u);
  int32_t frames;
  float betweenStartsMs;
  std::memcpy(&frames, report.data(), 4);
  std::memcpy(&betweenStartsMs, report.data() + 12, 4);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(betweenStartsMs, 0.0f);
}

// The run's start resets the frame clocks: the first tick after it is paced
// as every other, sleeping what is left of its budget since the start, and its
// target time is one frame after the start.
TEST_F(TickLoop, FirstTickAfterTheRunStartSleepsTheRestOfItsFrame) {
  Objects();
  On(kThing, kEventStep, kStepNormal);
  Room(0, {{kThing, A}});
  Order({0});
  StartGame();
  Run_Start();
  Take();
  ASSERT_NE(g_WorldGame.room, nullptr);
  const int64_t budget = 1'000'000 / g_WorldGame.room->speed;
  const int64_t start = g_ShellProcess.pacing.frameBase;
  clock.Advance(5000);  // the first frame's work
  MainLoopTick();
  EXPECT_GT(g_ShellProcess.pacing.sleep, budget - 5000 - 100);
  EXPECT_EQ(g_ShellProcess.pacing.sleep + g_ShellProcess.pacing.elapsed, budget);
  EXPECT_EQ(g_ShellProcess.pacing.frameBase, start + budget);
}

TEST_F(TickLoop, RequestedGameEndsThisOneAfterTheFrame) {
  Objects();
  On(kThing, kEventStep, kStepNormal);
  Room(0, {{kThing, A}});
  Order({0});
  StartGame();
  Take();

  EXPECT_EQ(MainLoopTick(), 30);
  EXPECT_TRUE(g_Run.running) << "nothing requested: the game goes on";
  Take();
  Runner_RequestGame("/games/other.win", "", "");
  EXPECT_EQ(MainLoopTick(), 60);
  EXPECT_EQ(Text(Take()), Text({{kEventStep, kStepNormal, kThing, A}})) << "the frame itself still runs";
  EXPECT_EQ(g_Run.newRoom, kNewRoomQuit);
  EXPECT_FALSE(g_Run.running);
  // The request waits for the life cycle, which starts the other game.
  EXPECT_TRUE(Runner_GameRequested());
  EXPECT_EQ(Runner_TakeGameRequest().gamePath, "/games/other.win");
  EXPECT_FALSE(Runner_GameRequested());
}

using RoomsDeathTest = Rooms;


TEST_F(RoomsDeathTest, HeadlessRunEndsAtTheFirstFreshRoomWithCreationCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child ends with the whole game still allocated, as any exit does; a
  // leak checker in it must not turn that into a failure code.
  const char* old = std::getenv("ASAN_OPTIONS");
  const std::string saved = old ? old : "";
  setenv("ASAN_OPTIONS", (saved.empty() ? "detect_leaks=0" : saved + ":detect_leaks=0").c_str(), 1);
  Objects();
  Room(0, {{kThing, A}});
  Room(1, {{kThing, B}}, false, true);
  Order({0, 1});
  EXPECT_EXIT(
      {
        g_Options.exitAtFirstRoom = true;
        S().roomCode[1] = [](CInstance*, CInstance*) { std::fprintf(stderr, "creation code of room 1\n"); };
        Attach(kThing, kEventOther, kOtherRoomStart, [](CInstance*, CInstance*) {
          if (g_WorldGame.roomIndex == 1) std::fprintf(stderr, "room start of room 1\n");
        });
        StartGame();  // room 0 has no creation code: the run goes on
        Go(1);
        std::fprintf(stderr, "still running\n");
      },
      ::testing::ExitedWithCode(0), "^creation code of room 1\n$");
  if (old) {
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
}

}  // namespace
