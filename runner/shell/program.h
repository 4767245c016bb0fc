// The program boundary: what the runner's life cycle asks of the program
// built above it. The life cycle (start-up, the main loop, shutdown and
// teardown) lives in this library, under the libraries whose routines it
// runs, so the program hands them over in one table at start-up
// (Runner_InstallProgram). Every entry may be null: a step without a
// routine does nothing, a group without a registrar registers nothing, and
// without a loader start-up says there is no game package.
#pragma once

#include <array>
#include <cstddef>

#include "runner/shell/error_report.h"
#include "runner/shell/game_loader.h"
#include "runner/shell/run_state.h"
#include "runner/shell/startup.h"

struct ProgramInterface {
  // Steps of initialisation, start-up, shutdown and teardown.
  std::array<void (*)(), static_cast<size_t>(RunnerHook::Count)> steps{};
  // The built-in groups' registrars, run in registration order.
  std::array<void (*)(), static_cast<size_t>(KscGroup::Count)> groups{};
  // Reads the game package and prepares the game.
  const GameLoaderTable* loader = nullptr;
  // The world's main loop.
  const RunLoopTable* runLoop = nullptr;
  // The event running when an error is raised (for the error text).
  ErrorEventSourceFn runningEvent = nullptr;
  // The window's event pump (true on a quit request) and the quit poster;
  // null uses the platform's own.
  EventPumpFn pumpEvents = nullptr;
  PostQuitFn postQuit = nullptr;

  void SetStep(RunnerHook step, void (*fn)()) {
    if (step < RunnerHook::Count) steps[static_cast<size_t>(step)] = fn;
  }
  void SetGroup(KscGroup group, void (*fn)()) {
    if (group < KscGroup::Count) groups[static_cast<size_t>(group)] = fn;
  }
};

// Replaces the whole table (a copy is kept); ProgramInterface{} removes it.
void Runner_InstallProgram(const ProgramInterface& program);
const ProgramInterface& Program();
