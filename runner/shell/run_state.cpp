#include "runner/shell/run_state.h"

#include "platform/platform.h"
#include "runner/shell/program.h"

RunState g_Run;

void Runner_PostQuit() {
  if (PostQuitFn post = Program().postQuit) {
    post();
  } else {
    platform::PostQuit();
  }
}

void ProcessMessages() {
  EventPumpFn pump = Program().pumpEvents;
  bool quit = pump ? pump() : platform::PumpEvents();
  if (quit) g_Run.running = false;
}
