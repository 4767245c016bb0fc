// The core's boundary: what the runtime core, at the bottom of the runner,
// asks of the program above it. The program installs one table at start-up
// (Core_InstallHost); every entry may be null and then has the fallback
// named beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/builtin_vars.h"
#include "runner/core/console.h"
#include "runner/core/constants.h"
#include "runner/core/error_event.h"
#include "runner/core/function_table.h"
#include "runner/core/instance_directory.h"
#include "runner/core/random.h"

// The window's event pump (true on a quit request) and the quit poster.
using EventPumpFn = bool (*)();
using PostQuitFn = void (*)();

struct CoreHostInterface {
  // Shows a runtime error (with the script stack and the running event) and
  // logs it. Null: the text goes to the output console only.
  ErrorShowActionFn reportError = nullptr;
  // Ends a child game after its fatal error (it returns to the game that
  // started it). Null: a child game's fatal error ends the process too.
  GameEndFn endChildGame = nullptr;
  // Ends the process after a fatal runtime error, once the files the game
  // wrote are flushed. Null: std::exit.
  ProcessExitFn exitProcess = nullptr;
  // The clock randomize reads: the runner clock in microseconds plus the raw
  // counter recorded when the clock started. Null: a monotonic microsecond
  // reading.
  RandomClockFn randomClock = nullptr;
  // Name searches of the scripts, the extensions and the interpreter.
  FunctionFindHooks find{};
  // The world's instances and objects as the variable stores and the
  // with-statement see them (instance_directory.h). Null: there are none,
  // and every lookup finds nothing.
  InstanceDirectory* instances = nullptr;
  // What the built-in variables read from the subsystems that own them
  // (builtin_vars.h); an entry left null reads as 0 and refuses writes.
  BuiltinVarHooks builtinVars{};
  // The operating-system constants and the resource search of the constant
  // table (constants.h); each is optional.
  ConstantHooks constants{};
  // The event running when an error is raised, named in the error text.
  // Null: none is running.
  ErrorEventSourceFn runningEvent = nullptr;
  // Reads a file the game names: from the save area when it is there, else
  // from the game's folder, by the file layer's rules (streams load through
  // it). False when neither holds it. Null: the name is opened as it is.
  bool (*readGameFile)(const char* name, std::vector<uint8_t>* bytes) = nullptr;
  // The window's event pump and the quit poster, for the run state
  // (run_state.h) and the blocking waits. Null: the platform's own.
  EventPumpFn pumpEvents = nullptr;
  PostQuitFn postQuit = nullptr;
};

const CoreHostInterface& CoreHost();
// Replaces the whole table (a copy is kept); Core_InstallHost({}) removes it.
void Core_InstallHost(const CoreHostInterface& host);
