// The thread record's stop protocol as the debugger's keep-alive thread uses
// it: one unit of work, then the quit flag read under the termination mutex.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/core/thread.h"

namespace {

std::atomic<int> g_units{0};
std::atomic<bool> g_go{true};

int KeepAlive(CThread* thread) {
  while (!g_go.load()) Thread_Sleep(1);
  for (;;) {
    ++g_units;  // one unit of work
    thread->TermMutex().Lock();
    const bool quit = thread->QuitRequested();
    thread->TermMutex().Unlock();
    if (quit) return 7;
    Thread_Sleep(1);
  }
}

TEST(ThreadRecord, ANewRecordIsIdle) {
  CThread record;
  EXPECT_FALSE(record.Running());
  EXPECT_FALSE(record.QuitRequested());
  EXPECT_EQ(record.LastError(), 0u);
  EXPECT_STREQ(record.TermMutex().Name(), "TermMutex");
}

TEST(ThreadRecord, QuitAskedBeforeTheFirstCheckStopsAfterOneUnit) {
  g_units = 0;
  g_go = false;  // the routine waits before its first unit
  CThread record;
  ASSERT_TRUE(record.Start(KeepAlive, nullptr, 1));
  {
    std::lock_guard<CMutex> lock(record.TermMutex());
    record.RequestQuit();
  }
  g_go = true;
  record.WaitForExit();
  EXPECT_EQ(g_units.load(), 1);
  EXPECT_FALSE(record.Running());
  EXPECT_EQ(record.ExitCode(), 7);
}

// Start leaves the quit flag as the owner set it: a flag set before the
// start is seen at the first check. The routine gives up after 200 units
// (exit code 9) so that a flag lost at the start shows as a failure.
int BoundedKeepAlive(CThread* thread) {
  for (int unit = 0; unit < 200; ++unit) {
    ++g_units;
    thread->TermMutex().Lock();
    const bool quit = thread->QuitRequested();
    thread->TermMutex().Unlock();
    if (quit) return 7;
    Thread_Sleep(1);
  }
  return 9;
}

TEST(ThreadRecord, QuitSetBeforeTheStartStopsAfterOneUnit) {
  g_units = 0;
  CThread record;
  {
    std::lock_guard<CMutex> lock(record.TermMutex());
    record.RequestQuit();
  }
  ASSERT_TRUE(record.Start(BoundedKeepAlive, nullptr, 1));
  record.WaitForExit();
  EXPECT_EQ(record.ExitCode(), 7);
  EXPECT_EQ(g_units.load(), 1);
  EXPECT_FALSE(record.Running());
}

TEST(ThreadRecord, QuitAskedWhileRunningEndsTheRoutine) {
  g_units = 0;
  CThread record;
  ASSERT_TRUE(record.Start(KeepAlive, nullptr, 1));
  while (g_units.load() < 3) Thread_Sleep(1);
  {
    std::lock_guard<CMutex> lock(record.TermMutex());
    record.RequestQuit();
  }
  record.WaitForExit();
  EXPECT_FALSE(record.Running());
  EXPECT_GE(g_units.load(), 3);
}

// A record dropped while its routine runs asks the routine to quit as an
// owner does, under the termination mutex: the flag never changes while the
// routine holds the mutex. The routine holds it across a pause after telling
// that it has it, so a flag set without the mutex lands inside the hold.
std::atomic<bool> g_holding{false};
std::atomic<bool> g_changedWhileHeld{false};

int HoldsTheMutex(CThread* thread) {
  for (bool first = true;; first = false) {
    thread->TermMutex().Lock();
    const bool before = thread->QuitRequested();
    if (first) {
      g_holding = true;
      Thread_Sleep(50);
    }
    const bool after = thread->QuitRequested();
    thread->TermMutex().Unlock();
    if (before != after) g_changedWhileHeld = true;
    if (after) return 0;
    Thread_Sleep(1);
  }
}

TEST(ThreadRecord, DroppingARunningRecordAsksItToQuitUnderTheMutex) {
  g_holding = false;
  g_changedWhileHeld = false;
  {
    CThread record;
    ASSERT_TRUE(record.Start(HoldsTheMutex, nullptr, 1));
    while (!g_holding.load()) Thread_Sleep(1);
  }
  EXPECT_FALSE(g_changedWhileHeld.load());
}

int ReturnsFive(CThread*) { return 5; }

// The address space of this process now, in bytes.
rlim_t AddressSpaceInUse() {
  unsigned long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
  std::fclose(statm);
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// A start that cannot create its thread (here: no address space left for
// the thread's stack) keeps the system's error code, leaves the running flag
// clear, and leaves the record as reusable as a new one. Run in a child
// process, whose address-space limit is its own.
TEST(ThreadRecordDeathTest, AFailedStartKeepsTheErrorAndLeavesTheRecordReusable) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's own mappings need more address space than the limit leaves";
#endif
  EXPECT_EXIT(
      {
        rlimit old{};
        getrlimit(RLIMIT_AS, &old);
        const rlim_t inUse = AddressSpaceInUse();
        rlimit tight = old;
        tight.rlim_cur = inUse + 256 * 1024;  // less than any thread stack
        if (inUse == 0 || setrlimit(RLIMIT_AS, &tight) != 0) std::_Exit(2);
        CThread record;
        const bool started = record.Start(ReturnsFive, nullptr, 1);
        const bool failedCleanly = !started && record.LastError() != 0 && !record.Running();
        setrlimit(RLIMIT_AS, &old);
        if (!failedCleanly) std::_Exit(3);
        if (!record.Start(ReturnsFive, nullptr, 1)) std::_Exit(4);
        record.WaitForExit();
        std::_Exit(record.ExitCode() == 5 && !record.Running() ? 0 : 5);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
