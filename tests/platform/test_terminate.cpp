// Terminate requests (SIGTERM): a quit through the event pump when the program
// can take one, the end of the process at once while it waits on the user in
// a modal box, on a second request, or when it does not end in time. Each
// case runs in a child process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace {

// Runs `body` in a child with the terminate handler installed; its wait status.
template <class Body>
int InChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    platform::InstallTerminateHandler();
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

bool EndedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

}  // namespace

TEST(PlatformTerminate, ARequestIsAQuitForTheEventPump) {
  const int status = InChild([] {
    if (platform::TerminateRequested() || platform::PumpEvents()) return 10;
    raise(SIGTERM);
    if (!platform::TerminateRequested()) return 11;
    if (!platform::PumpEvents() || !platform::PumpEvents()) return 12;  // and stays one
    platform::DrainQuit();
    return platform::PumpEvents() ? 0 : 13;
  });
  EXPECT_TRUE(EndedWith(status, 0)) << "status " << status;
}

TEST(PlatformTerminate, EndsAtOnceDuringAModalWait) {
  const int status = InChild([] {
    platform::ModalWait modal;
    if (modal.pending()) return 10;
    raise(SIGTERM);
    return 11;  // reached if the request were only queued as a quit
  });
  EXPECT_TRUE(EndedWith(status, 128 + SIGTERM)) << "status " << status;

  // A wait begun after a request sees it and is skipped.
  const int after = InChild([] {
    raise(SIGTERM);
    platform::ModalWait modal;
    return modal.pending() ? 0 : 10;
  });
  EXPECT_TRUE(EndedWith(after, 0)) << "status " << after;
}

TEST(PlatformTerminate, ASecondRequestOrNoEndInTimeEndsTheProcess) {
  EXPECT_TRUE(EndedWith(InChild([] {
                          raise(SIGTERM);
                          raise(SIGINT);
                          return 10;
                        }),
                        128 + SIGINT));
  // A program that never pumps events again is ended after the grace time.
  const int stuck = InChild([] {
    raise(SIGTERM);
    for (int i = 0; i < 300; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 10;
  });
  EXPECT_TRUE(EndedWith(stuck, 128 + SIGTERM)) << "status " << stuck;
}
