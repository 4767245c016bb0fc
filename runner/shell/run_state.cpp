/*
 * Holds the run state and the operations that end the main loop, pass on the next game, switch
 * argument checking and end the process. A quit takes two stages: Runner_PostQuit posts it, and
 * ProcessMessages clears g_Run.running when the pump reports it. A launch request waits in
 * g_ShellProcess until it is taken.
 */
#include "runner/shell/run_state.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "runner/core/core_host.h"
#include "runner/core/hook_audit.h"
#include "runner/core/id_pool.h"
#include "runner/data/ds_builtins.h"
#include "runner/gfx/vertex_buffer.h"
#include "runner/shell/profiler.h"
#include "runner/shell/shell_lifetime.h"

RunState g_Run;
ShellGame g_ShellGame;
ShellProcess g_ShellProcess;

void Shell_ResetGame() {
  g_Profiler.Free();
  // Rebuilt in place, so g_ShellGame keeps its address while its members start afresh.
  std::destroy_at(&g_ShellGame);
  std::construct_at(&g_ShellGame);
}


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
  g_ShellProcess.request.requested = true;
  g_ShellProcess.request.gamePath = gamePath;
  g_ShellProcess.request.saveFolder = saveFolder;
  g_ShellProcess.request.returnPath = returnPath;
}

bool Runner_GameRequested() { return g_ShellProcess.request.requested; }

GameRequest Runner_TakeGameRequest() {
  GameRequest taken = g_ShellProcess.request;
  // Cleared after the copy, so a second take returns an empty request.
  g_ShellProcess.request = GameRequest{};
  return taken;
}

bool Runner_FirstRun() { return g_ShellProcess.firstRun; }
void Runner_EndFirstRun() { g_ShellProcess.firstRun = false; }

void Runner_SetArgumentChecking(bool on) {
  g_ShellProcess.argumentChecking = on;
  SetCheckedMode(on);
  InitVertexWriterFunctions(on);
}

bool Runner_ArgumentChecking() { return g_ShellProcess.argumentChecking; }

RUNNER_HOOK_SETTER(Runner_AddExitFlush)
void Runner_AddExitFlush(void (*fn)()) {
  RUNNER_HOOK_INSTALLED(Runner_AddExitFlush);
  // Null is dropped here because Runner_ExitProcess calls each entry without a test.
  if (fn) g_ShellProcess.exitFlushes.push_back(fn);
}

void Runner_ExitProcess(int code) {
  // Flushes run newest first and each runs once even if one raises again.
  std::vector<void (*)()> flushes;
  // The swap empties the shared list before the first call, so a flush that ends up here again
  // does not repeat the others.
  flushes.swap(g_ShellProcess.exitFlushes);
  for (auto it = flushes.rbegin(); it != flushes.rend(); ++it) (*it)();
  std::fflush(nullptr);
  // The pools of sprites and sounds go after the texture table and the
  // devices their objects would free: they leave them to the process.
  id_pool::LeaveObjectsAtExit();
  // Runs the destructors of static objects, so the pools must be told beforehand.
  std::exit(code);
}
