// The runner's microsecond clock, its sleep, and the pacing of the main loop
// to the room speed.
#pragma once

#include <cstdint>

// Where time comes from. The real source is the monotonic clock; tests put a
// TestClock in its place so pacing runs deterministically.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // Microseconds on an arbitrary monotonic scale.
  virtual int64_t NowMicros() = 0;
  // Blocks for about `micros` microseconds (the coarse part of a sleep).
  virtual void SleepMicros(int64_t micros) = 0;
};

class MonotonicClock final : public ClockSource {
 public:
  int64_t NowMicros() override;
  void SleepMicros(int64_t micros) override;
};

// A clock that moves only when told: every read advances it by `step`
// microseconds, and a sleep advances it by the time asked for. It remembers
// the sleeps it was asked for: the first, the last, their number and sum.
class TestClock final : public ClockSource {
 public:
  explicit TestClock(int64_t step = 1) : m_step(step) {}
  int64_t NowMicros() override {
    int64_t t = m_now;
    m_now += m_step;
    return t;
  }
  void SleepMicros(int64_t micros) override {
    if (m_sleeps++ == 0) m_firstSleep = micros;
    m_lastSleep = micros;
    m_totalSleep += micros;
    m_now += micros;
  }
  void Advance(int64_t micros) { m_now += micros; }
  void Set(int64_t micros) { m_now = micros; }
  int64_t Peek() const { return m_now; }
  int64_t firstSleep() const { return m_firstSleep; }
  int64_t lastSleep() const { return m_lastSleep; }
  int64_t totalSleep() const { return m_totalSleep; }
  int sleeps() const { return m_sleeps; }
  void ClearSleeps() {
    m_firstSleep = m_lastSleep = m_totalSleep = 0;
    m_sleeps = 0;
  }

 private:
  int64_t m_now = 0;
  int64_t m_step;
  int64_t m_firstSleep = 0;
  int64_t m_lastSleep = 0;
  int64_t m_totalSleep = 0;
  int m_sleeps = 0;
};

// Installs a clock (null puts the monotonic clock back). Call Timing_Init after.
void Timing_SetClock(ClockSource* clock);
// Starts the clock: Timing_Time counts from here.
void Timing_Init();
// Microseconds since Timing_Init. Safe from any thread with the real clock.
int64_t Timing_Time();
// The raw clock reading taken by Timing_Init (the seed source of randomize).
int64_t Timing_StartCount();

// Sleep margin in milliseconds left to the fine wait (default 10).
void Timing_SetSleepMargin(int32_t ms);
int32_t Timing_SleepMargin();

// Sleeps t microseconds (capped at three seconds): the bulk in one sleep of
// the clock, the last margin in sleeps of at most a millisecond with the
// window's messages pumped between them.
void Timing_Sleep(int64_t t);
void Timing_SleepWrapper(int64_t t);
// The coarse part of a sleep of t microseconds, in milliseconds.
int64_t Timing_CoarseMillis(int64_t t, int32_t marginMs);

// The pacing half of a main-loop tick.
struct FramePacing {
  int64_t now = 0;
  int64_t frameBase = 0;
  int64_t elapsed = 0;
  int64_t sleep = 0;
  int64_t fpsBase = 0;
  int32_t frameCount = 0;
  int32_t fps = 0;
};
// Whether a tick sleeps to the room speed (on by default; a debugger turns it off).
void Pacing_SetSleepEnabled(bool on);
bool Pacing_SleepEnabled();

// Sleep for a frame whose work took `elapsed` microseconds at room speed
// `speed`: the rest of 1,000,000 / speed, 0 when late, at most one second.
int64_t Pacing_ComputeSleep(int32_t speed, int64_t elapsed);
// Resets the pacing state to the current time (start of a run).
void Pacing_Reset();
// Measures the frame and sleeps the rest of its budget. `roomSpeed` <= 0 is
// taken as 1; pass `hasRoom` false for no room (speed 60).
// `profilerOverhead` is the profiler's own time in the last frame (0 when it
// is not running), which is not the game's work.
void Pacing_Sleep(bool hasRoom, int32_t roomSpeed, int64_t profilerOverhead);
// Moves the frame base to this frame's target time and counts the frame.
// The tick skips it when the run flag was cleared during the sleep.
void Pacing_Advance();


// Serves the display-reset countdown (runner/gfx/window.h): 2..10 apply the
// pending window size and count down, 1 resets the graphics device.
void Display_TickCountdown();
