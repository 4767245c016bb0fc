// The shell's state by lifetime: what one game keeps (ShellGame: the game
// folder found for the run and the profiler's measurements, started afresh by
// Shell_ResetGame when a run ends) and what the process keeps across games
// (ShellProcess: the command line's parameters, the program's own path and
// the save folder a restart hands on, the error form and the error text last
// shown, the game asked for next, the clock and the frame pacing, the
// window's caption, size, cursor and view mappings, the services installed).
//
// Three objects of the shell stay on their own, each one thing already: the
// run's options (g_Options, parsed again for each run), the run flags the
// whole runner reads (g_Run) and the profiler (g_Profiler, whose Free is part
// of Shell_ResetGame).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/error_event.h"
#include "runner/shell/error_report.h"
#include "runner/shell/profiler.h"
#include "runner/shell/run_state.h"
#include "runner/shell/services/audio.h"
#include "runner/shell/services/integrations.h"
#include "runner/shell/services/physics.h"
#include "runner/shell/timing.h"
#include "runner/shell/window.h"

struct ShellGame {
  ShellGame() = default;
  ShellGame(const ShellGame&) = delete;
  ShellGame& operator=(const ShellGame&) = delete;

  // The game's folder, found once per run (command_line.cpp).
  std::string gameDirectory;
  bool gameDirectoryKnown = false;
};

struct ShellProcess {
  ShellProcess() = default;
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;

  // The command line (command_line.cpp): the parameters of this run, the
  // program's path and the save folder, which a restart sets for the next run.
  std::vector<std::string> parameters;
  std::string exePath;
  bool exePathKnown = false;
  std::string savePrePend;
  // Error reporting (error_report.cpp): the form that shows an error (null:
  // the platform's message box), whether every error aborts, an abort on its
  // way, the last text shown, and a shader's error standing in for the
  // running event while it is reported.
  ErrorFormRunnerFn formRunner = nullptr;
  ErrorFormBoxFn formBox = nullptr;
  bool abortOnEveryError = false;
  bool aborting = false;
  std::string lastText;
  const ErrorEvent* shaderContext = nullptr;
  // Where the profiler's names come from (profiler.cpp; null: the built-in
  // function table).
  const ProfilerNameSource* profilerNames = nullptr;
  // The run (run_state.cpp): the game asked for next, the first run of the
  // process, argument checking, what is flushed at exit.
  GameRequest request;
  bool firstRun = true;
  bool argumentChecking = true;
  std::vector<void (*)()> exitFlushes;
  // The clock (timing.cpp): the monotonic clock or a test's, the start of the
  // count, the sleep margin, sleeping on or off, and the frame pacing.
  MonotonicClock monotonic;
  ClockSource* clock = &monotonic;
  int64_t start = 0;
  int32_t marginMs = 10;
  bool sleepEnabled = true;
  FramePacing pacing;
  // The window (window.cpp).
  std::string caption;
  int32_t cursor = 0;
  bool showCursor = true;
  uint32_t colour = 0xFF000000u;
  WindowLimits limits;
  int32_t wantedWidth = 0, wantedHeight = 0;
  int32_t baseWidth = kDefaultWindowWidth, baseHeight = kDefaultWindowHeight;
  float gameWidth = 0, gameHeight = 0;
  bool keepAspect = false;
  float portScaleX = 1, portScaleY = 1;
  std::array<ViewMapping, kViewMappingCount> views;
  // The services the program installed (services/services.cpp; a null table:
  // none, no sound hardware, no integrations).
  const AudioServiceTable* audioServices = nullptr;
  PhysicsInterface physicsServices;
  const IntegrationServiceTable* integrationServices = nullptr;
};

extern ShellGame g_ShellGame;
extern ShellProcess g_ShellProcess;

// Starts the shell's per-game state afresh: the game folder is looked up
// again and the profiler's measurements go.
void Shell_ResetGame();
