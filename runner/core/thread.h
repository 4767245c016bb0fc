// Worker threads and the lock that guards what they share with the main
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// A named lock; the name is for diagnostics only. Not re-entrant: a thread
// must not lock it again while holding it. Also usable with std::lock_guard.
class CMutex {
 public:
  explicit CMutex(const char* name) : name_(name ? name : "") {}
  ~CMutex() = default;
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  // Blocks until the lock is held; true then.
  bool Lock() {
    mutex_.lock();
    return true;
  }
  void Unlock() { mutex_.unlock(); }
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  const char* Name() const { return name_; }

 private:
  std::mutex mutex_;
  const char* name_;
};

// A worker thread record. The owner starts it with a routine that polls
// QuitRequested() and returns; to stop it the owner calls RequestQuit() and
// then WaitForExit().
class CThread {
 public:
  using Routine = int (*)(CThread* thread);

  CThread() = default;
  // A thread still running is asked to quit and waited for: the handle is a
  // std::thread, which must not be destroyed while its thread runs.
  ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Stores the routine and argument, sets the running flag and starts a new
  // thread that runs CThread_Main on this record. False when the thread
  // cannot be created (the error code is kept in LastError) or when this
  // record's thread is still running: the record holds one thread, and a
  // second would leave the first one's routine reading a record taken over.
  // The quit flag is left as the owner set it. The third word is not used.
  bool Start(Routine routine, void* argument, uintptr_t unused = 0);
  // Blocks, without a time-out, until the thread has ended; returns at once
  // when no thread was started.
  void WaitForExit();

  bool Running() const { return running_.load(std::memory_order_acquire); }
  bool QuitRequested() const { return quit_.load(std::memory_order_acquire); }
  void RequestQuit() { quit_.store(true, std::memory_order_release); }
  void* Argument() const { return argument_; }
  uint32_t LastError() const { return lastError_; }
  // The routine's result once the thread has ended.
  int ExitCode() const { return exitCode_.load(std::memory_order_acquire); }
  CMutex& TermMutex() { return termMutex_; }

 private:
  friend int CThread_Main(CThread* thread);

  std::thread handle_;
  uint32_t lastError_ = 0;
  std::atomic<bool> quit_{false};
  std::atomic<bool> running_{false};
  std::atomic<int> exitCode_{0};
  void* argument_ = nullptr;
  Routine routine_ = nullptr;
  CMutex termMutex_{"TermMutex"};
};

// The body of every worker thread: runs the record's routine, then clears the
// running flag; returns the routine's result.
int CThread_Main(CThread* thread);

// Suspends the calling thread; 0 returns at once.
void Thread_Sleep(int milliseconds);
