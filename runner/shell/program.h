// The program boundary: what the runner's life cycle asks of the program
// built above it. The life cycle (start-up, the main loop, shutdown and
// teardown, startup.h) lives in this library, under the libraries whose
// routines it runs, so the program hands them over in one table at start-up
// (Runner_InstallProgram). Every entry may be null: a step without a
// routine does nothing, a group without a registrar registers nothing, and
// without a loader start-up says there is no game package.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runner/shell/error_report.h"

// Steps of initialisation, start-up, shutdown and teardown that belong to
// the libraries above the shell. A step with no routine does nothing.
enum class RunnerHook {
  // Runner_Init
  CrcTable, TempFolderPrepare, DrawStateInit, ConstantsRegister, ViewMappingClear, ParticlesInit,
  RunStateReset, BuiltinVariablesRegister, PathsReset, HighScoreDefaults, PendingListsReset,
  // Runner_Startup and DoTheWork
  InputInit, ParticleTexturesCreate, DebuggerInit, VmInit, GlobalVariableFlags, StartupAudit,
  // Runner_Shutdown
  InputShutdown,
  // Runner_Teardown (in teardown order)
  FreeNetworking, HighScoreSave, FreeConstants, FreeFunctionTable, FreeCompiledCode, FreeVariableNames,
  FreeGrids, FreeRooms, FreeInstances, FreeCarriedInstances, FreeEventLists, FreeObjects, ObjectShutdown,
  FreeParticles, FreeSpriteModule, FreeSprites, RemoveTempFolder, FreeVertexFormats, OverlayDump,
  FreeBackgrounds, FreeScripts, FreeBuiltinVariables, FreeFonts, FreeTextDrawing, FreeStringTable,
  FreeOpenFiles, FreeTimelines, FreePackage, StringTableHook, FreeVm,
  Count
};

// The built-in groups in registration order (their order fixes the indices of
// the built-in function table).
enum class KscGroup {
  HighScore, Game, Math, Graphic, Action, File, Resource, Interaction, ThreeD, Particle, Misc, DataStructures,
  Sound, Physics, Gamepad, Buffers, Networking, Shaders, Vexo, Count
};

// What the package header pass tells start-up.
struct GameHeaderInfo {
  int windowWidth = 800;
  int windowHeight = 480;
  uint32_t infoFlags = 2;
  std::string displayName;  // window caption
  std::string gameName;     // save-folder name
  bool roamingSaveArea = false;  // header flag 0x2000
};

// What start-up needs from the game package reader and the game itself.
struct GameLoaderTable {
  // Finds and reads the package named by the game path (or stored in the
  // program); false when there is none (it has reported why).
  bool (*load)(const std::string& gamePath);
  // The header pass; it registers the built-in groups (InitKSCFunctions).
  bool (*readHeader)(GameHeaderInfo* header);
  // The full chunk pass and the game's preparation.
  bool (*loadGameData)();
  bool (*prepareGame)();
  // Frees the run's game state (captions, game path, queued load, globals).
  void (*freeGameState)();
};

// The main loop of the world: one tick, the start of the run, and the end of
// the game.
struct RunLoopTable {
  void (*runStart)();  // starts pacing and the profiler, enters the first room
  void (*tick)();
  void (*endGame)();
};

// The window's event pump (returns true on a quit request) and the quit
// poster; without them the platform's.
using EventPumpFn = bool (*)();
using PostQuitFn = void (*)();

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
  // The window's event pump and the quit poster; null uses the platform's own.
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
