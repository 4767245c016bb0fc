#include <gtest/gtest.h>

#include <string>

#include "runner/shell/profiler.h"
#include "runner/shell/run_state.h"
#include "runner/core/graphics_interface.h"
#include "runner/gfx/device.h"
#include "runner/gfx/window.h"
#include "runner/shell/shell_lifetime.h"
#include "runner/shell/timing.h"
#include "runner/core/core_host.h"

namespace {

int g_pumps = 0;
bool CountPump() {
  ++g_pumps;
  return false;
}
void NoPost() {}

class PacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreHostInterface host = savedHost;
    host.pumpEvents = CountPump;
    host.postQuit = NoPost;
    Core_InstallHost(host);
    g_pumps = 0;
    Timing_SetClock(&clock);
    Timing_Init();
    Timing_SetSleepMargin(10);
    Pacing_SetSleepEnabled(false);
    Pacing_Reset();
  }
  void TearDown() override {
    Timing_SetClock(nullptr);
    Core_InstallHost(savedHost);
    Pacing_SetSleepEnabled(true);
  }
  // One tick whose work took `work` microseconds after the frame's target.
  void Frame(int32_t speed, int64_t work) {
    clock.Set(g_ShellProcess.pacing.frameBase + work);
    Pacing_Sleep(true, speed, 0);
    Pacing_Advance();
  }
  TestClock clock{0};
  const CoreHostInterface savedHost = CoreHost();
};

TEST(PacingSleep, RestOfTheFrameBudget) {
  struct Case {
    int32_t speed;
    int64_t elapsed;
    int64_t sleep;
  };
  const Case cases[] = {
      {60, 4000, 12666},                            // 16,666.67 - 4,000, truncated
      {30, 0, 33333},       {60, 20000, 0},         // late: no sleep
      {0, 0, 1000000},                              // speed forced to at least 1
      {-5, 250000, 750000}, {1, -500000, 1000000},  // never more than one second
  };
  for (const Case& c : cases)
    EXPECT_EQ(Pacing_ComputeSleep(c.speed, c.elapsed), c.sleep) << c.speed << " " << c.elapsed;
}

TEST(PacingSleep, CoarsePartLeavesTheMargin) {
  EXPECT_EQ(Timing_CoarseMillis(12666, 10), 2);
  EXPECT_EQ(Timing_CoarseMillis(33333, 10), 23);
  EXPECT_EQ(Timing_CoarseMillis(9999, 10), 0);
  EXPECT_EQ(Timing_CoarseMillis(33333, 0), 33);
}

TEST_F(PacingTest, FramesStartAtEvenlySpacedTargets) {
  Frame(60, 4000);
  EXPECT_EQ(g_ShellProcess.pacing.sleep, 12666);
  EXPECT_EQ(g_ShellProcess.pacing.frameBase, 16666);  // target time, not the end of the work
  Frame(60, 4000);
  EXPECT_EQ(g_ShellProcess.pacing.elapsed, 4000);
  EXPECT_EQ(g_ShellProcess.pacing.frameBase, 33332);
  // A late frame sleeps 0 and the next frame measures from its own start.
  Frame(60, 20000);
  EXPECT_EQ(g_ShellProcess.pacing.sleep, 0);
  EXPECT_EQ(g_ShellProcess.pacing.frameBase, 33332 + 20000);
  Frame(60, 1000);
  EXPECT_EQ(g_ShellProcess.pacing.sleep, 15666);
}

// After a reset the first tick sleeps what is left of its budget since the
// reset; a start-up longer than the budget sleeps nothing and the frames
// after it are paced from the time it ended.
TEST_F(PacingTest, FirstTickAfterAResetIsPacedFromTheReset) {
  Pacing_Reset();
  clock.Set(clock.Peek() + 1000);
  Pacing_Sleep(true, 30, 0);
  EXPECT_EQ(g_ShellProcess.pacing.sleep, 33333 - 1000);
  Pacing_Advance();
  EXPECT_EQ(g_ShellProcess.pacing.frameBase, 33333);

  Pacing_Reset();
  const int64_t reset = g_ShellProcess.pacing.frameBase;
  clock.Set(reset + 250000);  // a quarter of a second since the reset
  Pacing_Sleep(true, 30, 0);
  EXPECT_EQ(g_ShellProcess.pacing.sleep, 0);
  Pacing_Advance();
  EXPECT_EQ(g_ShellProcess.pacing.frameBase, reset + 250000);
  Frame(30, 5000);
  EXPECT_EQ(g_ShellProcess.pacing.sleep, 33333 - 5000);
  EXPECT_EQ(g_ShellProcess.pacing.frameBase, reset + 250000 + 33333);
}

TEST_F(PacingTest, NoRoomMeansSixtyAndProfilerOverheadIsNotWork) {
  clock.Set(2000);
  Pacing_Sleep(false, 5, 0);
  EXPECT_EQ(g_ShellProcess.pacing.sleep, 16666 - 2000);

  Pacing_Reset();
  clock.Set(clock.Peek() + 3000);
  Pacing_Sleep(true, 60, 1000);
  EXPECT_EQ(g_ShellProcess.pacing.elapsed, 2000);
}

TEST_F(PacingTest, FpsChangesOncePerWholeSecond) {
  for (int i = 0; i < 60; ++i) Frame(60, 1000);
  EXPECT_EQ(g_ShellProcess.pacing.fps, 0);  // the first second is not complete yet
  Frame(60, 1000);                          // frame base passes 1,000,000
  EXPECT_EQ(g_ShellProcess.pacing.fps, 60);
  // The window now starts at 1,016,626; at speed 30 the 30th frame's target
  // passes 2,000,000 and the window held the frame above and 29 of these.
  for (int i = 0; i < 29; ++i) Frame(30, 1000);
  EXPECT_EQ(g_ShellProcess.pacing.fps, 60);
  Frame(30, 1000);
  EXPECT_EQ(g_ShellProcess.pacing.fps, 30);
}

// The wait sleeps to the margin in one go, then to the target in sleeps of
// at most a millisecond, pumping messages between them; it never spins.
TEST_F(PacingTest, SleepUsesTimerThenShortSleepsToTheTarget) {
  TestClock stepping(50);
  Timing_SetClock(&stepping);
  Timing_Init();
  int64_t start = Timing_Time();
  g_pumps = 0;
  Timing_Sleep(33333);
  EXPECT_EQ(stepping.firstSleep(), 23000);
  EXPECT_LE(stepping.lastSleep(), 1000);
  const int64_t end = Timing_Time();
  EXPECT_GE(end, start + 33333);
  EXPECT_LT(end, start + 33333 + 200) << "the target is met, not overslept";
  // Ten milliseconds of margin in steps of a millisecond: about ten sleeps
  // and a pump before each, where a spin would pump for every clock read.
  EXPECT_GE(stepping.sleeps(), 11);
  EXPECT_LE(stepping.sleeps(), 14);
  EXPECT_EQ(g_pumps, stepping.sleeps());

  stepping.ClearSleeps();
  Timing_Sleep(10'000'000);  // cut to three seconds
  EXPECT_EQ(stepping.firstSleep(), 2'990'000);

  stepping.ClearSleeps();
  Timing_Sleep(0);
  Timing_Sleep(-5);
  EXPECT_EQ(stepping.sleeps(), 0);
  Timing_Sleep(5000);  // all inside the margin: short sleeps only
  EXPECT_GE(stepping.sleeps(), 5);
  EXPECT_LE(stepping.firstSleep(), 1000);
}

TEST_F(PacingTest, SleepingCanBeSwitchedOff) {
  Pacing_SetSleepEnabled(false);
  clock.Set(g_ShellProcess.pacing.frameBase);
  Pacing_Sleep(true, 30, 0);
  EXPECT_EQ(clock.totalSleep(), 0);
  EXPECT_EQ(g_ShellProcess.pacing.sleep, 33333);
}

TEST(MonotonicClock, CountsMicrosecondsForward) {
  MonotonicClock c;
  int64_t a = c.NowMicros();
  c.SleepMicros(2000);
  int64_t b = c.NowMicros();
  EXPECT_GE(b - a, 2000);
  EXPECT_LT(b - a, 2'000'000);
}

int g_applies = 0, g_resets = 0;
bool CountApply() {
  ++g_applies;
  return true;
}
bool CountReset() {
  ++g_resets;
  return true;
}

TEST(DisplayReset, CountdownAppliesSizeThenResets) {
  const GraphicsInterface saved = Graphics();
  GraphicsInterface table = saved;
  table.life = {};
  table.life.applyPendingWindowSize = CountApply;
  table.life.resetAndRestore = CountReset;
  Graphics_Install(table);
  g_GfxGame.displayResetCountdown = 0;
  Display_RequestResize();
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 10);
  for (int i = 0; i < 12; ++i) Display_TickCountdown();
  EXPECT_EQ(g_applies, 9);
  EXPECT_EQ(g_resets, 1);
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 0);

  Display_RequestReset();
  Display_RequestResize();  // a pending reset is not turned into a resize
  EXPECT_EQ(g_GfxGame.displayResetCountdown, 1);
  Display_TickCountdown();
  EXPECT_EQ(g_resets, 2);
  Graphics_Install(saved);
}

}  // namespace
