/*
 * Runs small routines on CThread records and checks what the owner sees: exit code, running state,
 * refusal of a second start, and a join on destruction. Each routine gets its data through
 * Argument(), a pointer to a local of the test, so that local has to outlive the thread. The last
 * test has two threads contend for one CMutex around a plain counter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "runner/core/thread.h"

namespace {

int ReturnsAtOnce(CThread* t) { return *static_cast<int*>(t->Argument()) * 2; }

int LoopsUntilQuit(CThread* t) {
  auto* spins = static_cast<std::atomic<int>*>(t->Argument());
  while (!t->QuitRequested()) {
    spins->fetch_add(1);
    Thread_Sleep(1);
  }
  return 7;
}

}  // namespace

TEST(CThread, ARoutineThatReturnsAtOnceLeavesTheRecordIdle) {
  CThread thread;
  int argument = 21;
  ASSERT_TRUE(thread.Start(ReturnsAtOnce, &argument));
  thread.WaitForExit();
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(thread.ExitCode(), 42);
  EXPECT_STREQ(thread.TermMutex().Name(), "TermMutex");

  // The record can run again once its thread has ended.
  argument = 5;
  ASSERT_TRUE(thread.Start(ReturnsAtOnce, &argument));
  thread.WaitForExit();
  EXPECT_EQ(thread.ExitCode(), 10);
}

TEST(CThread, QuitFlagStopsTheRoutineAndASecondStartIsRefused) {
  // Declared before the record, so it is destroyed after it: a failed assertion that leaves early
  // still ends the thread before its counter goes.
  std::atomic<int> spins{0};
  CThread thread;
  ASSERT_TRUE(thread.Start(LoopsUntilQuit, &spins));
  while (spins.load() == 0) Thread_Sleep(0);
  EXPECT_TRUE(thread.Running());
  EXPECT_FALSE(thread.Start(LoopsUntilQuit, &spins));  // still running
  thread.RequestQuit();
  thread.WaitForExit();
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(thread.ExitCode(), 7);
}

TEST(CThread, DestroyingARunningRecordStopsItsThread) {
  std::atomic<int> spins{0};
  {
    CThread thread;
    ASSERT_TRUE(thread.Start(LoopsUntilQuit, &spins));
    while (spins.load() == 0) Thread_Sleep(0);
  }  // asks the routine to quit and joins it; no thread outlives the record
  // Read after the join, so the count is final; a thread still looping would raise it during the 5
  // ms sleep.
  int after = spins.load();
  Thread_Sleep(5);
  EXPECT_EQ(spins.load(), after);
}

TEST(CThread, WaitForExitWithoutAThreadReturns) {
  CThread thread;
  thread.WaitForExit();
  EXPECT_FALSE(thread.Running());
}

namespace {

struct Shared {
  CMutex mutex{"TestMutex"};
  int counter = 0;             // guarded by mutex; lost updates show without it
  std::atomic<int> inside{0};  // how many threads are in the locked section
  std::atomic<bool> overlap{false};
};

int Increment(CThread* t) {
  auto* shared = static_cast<Shared*>(t->Argument());
  for (int i = 0; i < 20000; ++i) {
    EXPECT_TRUE(shared->mutex.Lock());
    // fetch_add returns the earlier count, so nonzero means the other thread is inside too.
    if (shared->inside.fetch_add(1) != 0) shared->overlap = true;
    int value = shared->counter;
    // Yielding between the read and the write widens the window in which a broken lock would lose
    // an update.
    if (i % 1000 == 0) Thread_Sleep(0);
    shared->counter = value + 1;
    shared->inside.fetch_sub(1);
    shared->mutex.Unlock();
  }
  return 0;
}

}  // namespace

TEST(CMutex, TwoThreadsNeverShareTheLockedSection) {
  Shared shared;
  CThread a, b;
  ASSERT_TRUE(a.Start(Increment, &shared));
  ASSERT_TRUE(b.Start(Increment, &shared));
  a.WaitForExit();
  b.WaitForExit();
  EXPECT_FALSE(shared.overlap.load());
  // Two threads of 20000 increments each; one lost update would leave 39999.
  EXPECT_EQ(shared.counter, 40000);

  std::lock_guard<CMutex> guard(shared.mutex);  // usable as a standard lock
  EXPECT_STREQ(shared.mutex.Name(), "TestMutex");
}
