// The core's state by lifetime: what one game keeps (CoreGame: the game's
// header values, score, transition, error and working folder as the built-in
// variables show them, the constants, the built-in function table, the code
// table and the globals' declaration flags;
// Core_ResetGame frees them and starts them afresh) and what the process keeps
// across games (CoreProcess: the installed host, interpreter and graphics
// tables, the code link and the list of live code objects, the variable
// names, the spare variable nodes, the generators, the start-up times, the
// value walker's stamps and the slot a failed access writes into).
//
// What stays on its own: the memory manager's counters (memory.cpp), which
// allocations made before any other object is built already count; the
// consoles (g_Console) and the run-time error state (g_ErrorState), the
// running call's state (g_Call), the code options (g_CodeOptions) and the
// last array error (g_ArrayError), each one object the whole runner reads;
// and the installed instance directory (g_InstanceDirectory) and the built-in
// variable table (g_BuiltinVariables; Core_ResetGame empties it), read inline
// on every variable access.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/core/builtin_vars.h"
#include "runner/core/code_link.h"
#include "runner/core/core_host.h"
#include "runner/core/function_table.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/interpreter.h"
#include "runner/core/numeric.h"
#include "runner/core/output_watch.h"
#include "runner/core/random.h"
#include "runner/core/startup_times.h"
#include "runner/core/value.h"
#include "runner/core/variables.h"

class VXObjectBase;

// The header values the built-in variables show (builtin_vars.cpp).
struct BuiltinGameHeader {
  uint8_t debugByte = 0;
  uint32_t gameId = 0;  // the header's unsigned 32-bit id
  std::string displayName = "Made with Kilnworks: Atelor";
  std::string projectName;
};

// A named constant (constants.cpp).
struct ConstantEntry {
  std::string name;
  RValue value;
};

struct CoreGame {
  CoreGame() = default;
  CoreGame(const CoreGame&) = delete;
  CoreGame& operator=(const CoreGame&) = delete;

  // The built-in variables' own values (builtin_vars.cpp).
  BuiltinGameHeader header;
  ScoreState score;
  int32_t transitionKind = 0;
  bool errorOccurred = false;
  std::string lastError;
  bool workingDirectorySet = false;
  std::string workingDirectory;
  // The constants (constants.cpp).
  std::vector<ConstantEntry> constants;
  // The built-in function table (function_table.cpp).
  RFunction* functions = nullptr;
  int32_t functionCount = 0;
  int32_t functionCapacity = 0;
  // The code table (code_link.cpp).
  CCode** codeTable = nullptr;
  int32_t codeTableCount = 0;
  int32_t codeTableCapacity = 0;
  // The globals' declaration flags (variables.cpp).
  uint8_t* declaredFlags = nullptr;
  int32_t declaredCount = 0;
};

struct CoreProcess {
  CoreProcess() = default;
  CoreProcess(const CoreProcess&) = delete;
  CoreProcess& operator=(const CoreProcess&) = delete;

  // What the program installed (console.cpp, interpreter.cpp,
  // graphics_interface.cpp; graphicsInstalled false: the defaults).
  CoreHostInterface host;
  InterpreterInterface interpreter;
  GraphicsInterface graphics;
  bool graphicsInstalled = false;
  // The code link (code_link.cpp): the descriptor the links were bound
  // with, where bytecode comes from, and every live code object.
  const CodeLinkDescriptor* descriptor = nullptr;
  BytecodeSource bytecodeSource = nullptr;
  CCode* codeListHead = nullptr;
  int32_t codeListCount = 0;
  // The variables (variables.cpp): the global object, the spare nodes, the
  // names by id, and the names the package's variable chunk gives.
  VXObjectBase* globalObject = nullptr;
  CVariable* nodePool = nullptr;
  int32_t nodePoolSize = 0;
  std::vector<std::string> names;
  std::unordered_map<std::string, int32_t> nameIds;
  bool hasVariChunk = false;
  std::vector<std::string> globalNames;
  std::vector<std::string> instanceNames;
  std::vector<std::string> localSlotNames;  // by local slot, the variable chunk's
  // Code entry name -> its locals' names by slot ("" where a slot has none).
  std::unordered_map<std::string, std::vector<std::string>> localNames;
  // Dates in UTC (dates.cpp), the C generator's state (numeric.cpp) and the
  // game's generator (random.cpp).
  bool utc = false;
  uint32_t cRandState = kCRandStartSeed;
  Well512 generator{0};
  // The start-up's stage times (startup_times.cpp).
  StartupTimes times;
  std::chrono::steady_clock::time_point begin;
  bool timesOpen = false;
  // The value walker's cycle stamps (value_ops.cpp).
  uint32_t walkCounter = 0;
  uint32_t walkDepth = 0;
  uint32_t walkStamp = 0;
  // Where a failed compiled-code access points (value.cpp).
  RValue discardSlot = {{0.0}, 0, KIND_UNDEFINED};
  // Sees the output console's text as it is written (console.cpp,
  // output_watch.h).
  OutputWatcher outputWatcher = nullptr;
};

extern CoreGame g_CoreGame;
extern CoreProcess g_CoreProcess;

// Frees the game's constants, built-in functions, code and built-in
// variables and starts the per-game state afresh.
void Core_ResetGame();
