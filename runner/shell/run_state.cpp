#include "runner/shell/run_state.h"

#include "platform/platform.h"
#include "runner/shell/program.h"

int32_t New_Room = kNewRoomNone;
bool Run_Running = false;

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
  if (quit) Run_Running = false;
}
