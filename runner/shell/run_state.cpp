#include "runner/shell/run_state.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "runner/core/core_host.h"
#include "runner/core/hook_audit.h"
#include "runner/core/id_pool.h"
#include "runner/data/ds_builtins.h"
#include "runner/gfx/vertex_buffer.h"

RunState g_Run;

namespace {

GameRequest g_request;
bool g_firstRun = true;
bool g_argumentChecking = true;
std::vector<void (*)()> g_exitFlushes;

}  // namespace

void Runner_PostQuit() {
  if (PostQuitFn post = CoreHost().postQuit) {
    post();
  } else {
    platform::PostQuit();
  }
}

void ProcessMessages() {
  EventPumpFn pump = CoreHost().pumpEvents;
  bool quit = pump ? pump() : platform::PumpEvents();
  if (quit) g_Run.running = false;
}

void Runner_RequestGame(const std::string& gamePath, const std::string& saveFolder, const std::string& returnPath) {
  g_request.requested = true;
  g_request.gamePath = gamePath;
  g_request.saveFolder = saveFolder;
  g_request.returnPath = returnPath;
}

bool Runner_GameRequested() { return g_request.requested; }

GameRequest Runner_TakeGameRequest() {
  GameRequest taken = g_request;
  g_request = GameRequest{};
  return taken;
}

bool Runner_FirstRun() { return g_firstRun; }
void Runner_EndFirstRun() { g_firstRun = false; }

void Runner_SetArgumentChecking(bool on) {
  g_argumentChecking = on;
  SetCheckedMode(on);
  InitVertexWriterFunctions(on);
}

bool Runner_ArgumentChecking() { return g_argumentChecking; }

RUNNER_HOOK_SETTER(Runner_AddExitFlush)
void Runner_AddExitFlush(void (*fn)()) {
  RUNNER_HOOK_INSTALLED(Runner_AddExitFlush);
  if (fn) g_exitFlushes.push_back(fn);
}

void Runner_ExitProcess(int code) {
  // Flushes run newest first and each runs once even if one raises again.
  std::vector<void (*)()> flushes;
  flushes.swap(g_exitFlushes);
  for (auto it = flushes.rbegin(); it != flushes.rend(); ++it) (*it)();
  std::fflush(nullptr);
  // The pools of sprites and sounds go after the texture table and the
  // devices their objects would free: they leave them to the process.
  id_pool::LeaveObjectsAtExit();
  std::exit(code);
}
