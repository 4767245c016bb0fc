/*
 * Runs one routine at a time on a std::thread; CThread_Main clears the running flag when the
 * routine returns, and a later Start or WaitForExit joins the thread.
 */
#include "runner/core/thread.h"

#include <chrono>
#include <system_error>

CThread::~CThread() {
  {
    // The quit flag is only written with the termination mutex held, as the
    // routines read it.
    std::lock_guard<CMutex> lock(termMutex_);
    RequestQuit();
  }
  // Waits with the mutex released, since the routine may need it to read the flag and end.
  WaitForExit();
}

bool CThread::Start(Routine routine, void* argument, uintptr_t) {
  if (Running()) return false;
  if (handle_.joinable()) handle_.join();  // the previous run has ended: reap it
  routine_ = routine;
  argument_ = argument;
  // Set before the thread exists; set afterwards, it could overwrite a quick routine's false and
  // leave Running() true.
  running_.store(true, std::memory_order_release);
  try {
    handle_ = std::thread(CThread_Main, this);
  } catch (const std::system_error& e) {
    lastError_ = static_cast<uint32_t>(e.code().value());
    running_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void CThread::WaitForExit() {
  if (handle_.joinable() && handle_.get_id() != std::this_thread::get_id()) handle_.join();
}

int CThread_Main(CThread* thread) {
  int result = thread->routine_ ? thread->routine_(thread) : 0;
  // Stored before the flag is cleared, so whoever sees Running() false reads this run's result.
  thread->exitCode_.store(result, std::memory_order_release);
  thread->running_.store(false, std::memory_order_release);
  return result;
}

void Thread_Sleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
