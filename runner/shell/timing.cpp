/*
 * Paces the frames by measuring time on a replaceable clock and sleeping out the rest of each one.
 * Times are microseconds counted from Timing_Init, which has to run again after the clock is
 * changed. For each frame Pacing_Sleep works out and waits the remaining time, then Pacing_Advance
 * moves the frame base by that plan and counts frames; both work on g_ShellProcess.pacing.
 */
#include "runner/shell/timing.h"

#include <ctime>

#include <algorithm>
#include <cerrno>

#include "runner/core/graphics_interface.h"
#include "runner/gfx/device.h"
#include "runner/shell/command_line.h"
#include "runner/shell/profiler.h"
#include "runner/shell/run_state.h"
#include "runner/shell/shell_lifetime.h"

namespace {


constexpr int64_t kMaxSleep = 3'000'000;
// The longest sleep inside the margin before the target.
constexpr int64_t kFineStepMicros = 1000;

}  // namespace


void Pacing_SetSleepEnabled(bool on) { g_ShellProcess.sleepEnabled = on; }
bool Pacing_SleepEnabled() { return g_ShellProcess.sleepEnabled; }

int64_t MonotonicClock::NowMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Seconds and nanoseconds are scaled separately: no product can overflow.
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

void MonotonicClock::SleepMicros(int64_t micros) {
  if (micros <= 0) return;
  timespec req{static_cast<time_t>(micros / 1'000'000), static_cast<long>((micros % 1'000'000) * 1000)};
  // An interrupted sleep writes the time left into req, so the loop sleeps the remainder and not
  // the full length again.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &req, &req) == EINTR) {
  }
}

void Timing_SetClock(ClockSource* clock) { g_ShellProcess.clock = clock ? clock : &g_ShellProcess.monotonic; }
void Timing_Init() { g_ShellProcess.start = g_ShellProcess.clock->NowMicros(); }
int64_t Timing_Time() { return g_ShellProcess.clock->NowMicros() - g_ShellProcess.start; }
int64_t Timing_StartCount() { return g_ShellProcess.start; }

void Timing_SetSleepMargin(int32_t ms) { g_ShellProcess.marginMs = ms; }
int32_t Timing_SleepMargin() { return g_ShellProcess.marginMs; }

// For 16666 and a margin of 10 ms this is (16666 - 10000) / 1000 = 6 ms in one sleep; WaitTo
// covers the rest in short steps.
int64_t Timing_CoarseMillis(int64_t t, int32_t marginMs) {
  int64_t ms = (t - static_cast<int64_t>(marginMs) * 1000) / 1000;
  return ms > 0 ? ms : 0;
}

namespace {

// The last part of a wait, to the target: short sleeps with the window's
// messages pumped between them. A waiting game takes next to no processor
// time, and the target is met within a step's wake-up delay.
void WaitTo(int64_t start, int64_t target) {
  for (;;) {
    ProcessMessages();
    const int64_t now = Timing_Time();
    if (now >= target || now < start) return;
    g_ShellProcess.clock->SleepMicros(std::min(target - now, kFineStepMicros));
  }
}

}  // namespace

void Timing_Sleep(int64_t t) {
  if (t <= 0) return;
  if (t > kMaxSleep) t = kMaxSleep;
  const int64_t start = Timing_Time();
  const int64_t target = start + t;
  const int64_t ms = Timing_CoarseMillis(t, g_ShellProcess.marginMs);
  if (ms > 0) g_ShellProcess.clock->SleepMicros(ms * 1000);
  WaitTo(start, target);
}

void Timing_SleepWrapper(int64_t t) { Timing_Sleep(t); }

// At speed 60 with 4000 elapsed, 16666.67 - 4000 gives 12666. A frame that overran gives 0; the
// one-second cap matters when the profiler overhead makes elapsed negative.
int64_t Pacing_ComputeSleep(int32_t speed, int64_t elapsed) {
  if (speed < 1) speed = 1;
  double s = 1'000'000.0 / speed - static_cast<double>(elapsed);
  if (s < 0) s = 0;
  int64_t sleep = static_cast<int64_t>(s);
  if (!(static_cast<float>(sleep) < 1'000'000.0f)) sleep = 1'000'000;
  return sleep;
}

void Pacing_Reset() {
  int64_t now = Timing_Time();
  g_ShellProcess.pacing = FramePacing{};
  g_ShellProcess.pacing.now = g_ShellProcess.pacing.frameBase = g_ShellProcess.pacing.fpsBase = now;
}

void Pacing_Sleep(bool hasRoom, int32_t roomSpeed, int64_t profilerOverhead) {
  FramePacing& p = g_ShellProcess.pacing;
  p.now = Timing_Time();
  // The base is a planned time and lies ahead of the clock when sleeping is off; pulling it back
  // keeps that gap out of elapsed.
  if (p.now < p.frameBase) p.frameBase = p.now;
  int32_t speed = hasRoom ? (roomSpeed < 1 ? 1 : roomSpeed) : 60;
  p.elapsed = p.now - p.frameBase;
  p.elapsed -= profilerOverhead;
  p.sleep = Pacing_ComputeSleep(speed, p.elapsed);
  if (g_ShellProcess.sleepEnabled) {
    ProfileSection section(kProfileRunner, kSectionRoomSpeedSync);
    Timing_SleepWrapper(p.sleep);
  }
}

void Pacing_Advance() {
  FramePacing& p = g_ShellProcess.pacing;
  // Using the planned wake time, not the real one, charges a late wake-up to the next frame, so
  // delays do not add up.
  p.frameBase = p.now + p.sleep;
  if (p.frameBase < p.fpsBase) p.fpsBase = p.frameBase;
  // True when the base enters a new whole second, as from 1990000 to 2006000.
  if (p.frameBase / 1'000'000 > p.fpsBase / 1'000'000) {
    p.fps = p.frameCount;
    p.frameCount = 0;
    p.fpsBase = p.frameBase;
  }
  ++p.frameCount;
}

void Display_TickCountdown() {
  // From 3, two calls apply the pending size and the third resets the device; at 0 nothing
  // happens.
  if (g_GfxGame.displayResetCountdown > 1) {
    Graphics().life.applyPendingWindowSize();
    --g_GfxGame.displayResetCountdown;
  } else if (g_GfxGame.displayResetCountdown == 1) {
    Graphics().life.resetAndRestore();
    g_GfxGame.displayResetCountdown = 0;
  }
}
