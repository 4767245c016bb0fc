#include "runner/shell/run_state.h"

#include "platform/platform.h"
#include "runner/core/hook_audit.h"

int32_t New_Room = kNewRoomNone;
bool Run_Running = false;

namespace {
EventPumpFn g_pump = nullptr;
PostQuitFn g_postQuit = nullptr;
}  // namespace

RUNNER_HOOK_SETTER(Runner_SetEventPump)
void Runner_SetEventPump(EventPumpFn pump, PostQuitFn postQuit) {
  RUNNER_HOOK_INSTALLED(Runner_SetEventPump);
  g_pump = pump;
  g_postQuit = postQuit;
}

void Runner_PostQuit() {
  if (g_postQuit) {
    g_postQuit();
  } else {
    platform::PostQuit();
  }
}

void ProcessMessages() {
  bool quit = g_pump ? g_pump() : platform::PumpEvents();
  if (quit) Run_Running = false;
}
